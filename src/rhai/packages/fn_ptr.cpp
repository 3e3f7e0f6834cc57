#include "rhai/packages/packages.hpp"

// Function pointer properties; calling and currying are the evaluator's.
namespace rhai::packages {
namespace {

Value name(CallContext&, Args args) { return Value::string(args[0]->as_fn_ptr().name); }

// Closures are pointers to their generated functions.
Value is_anonymous(CallContext&, Args args) { return Value::boolean(args[0]->as_fn_ptr().name.starts_with("anon$")); }

}  // namespace

void register_fn_ptr(Engine& engine) {
    register_method_property(engine, "name", kFnPtr, name);
    register_method_property(engine, "is_anonymous", kFnPtr, is_anonymous);
}

}  // namespace rhai::packages
