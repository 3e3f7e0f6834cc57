#include "rhai/packages/packages.hpp"
#include "rhai/text.hpp"

namespace rhai::packages {
namespace {

Value concat(CallContext&, Args args) {
    std::string out = to_string(*args[0]);
    append_string(out, *args[1]);
    return Value::string(std::move(out));
}

Value len(CallContext&, Args args) { return Value::integer(static_cast<Int>(utf8_length(args[0]->as_string()))); }

Value contains(CallContext&, Args args) {
    std::string needle;
    append_string(needle, *args[1]);
    return Value::boolean(args[0]->as_string().find(needle) != std::string::npos);
}

}  // namespace

void register_more_string(Engine& engine) {
    engine.register_fn("+", {kString, kAny}, concat);
    engine.register_fn("+", {kAny, kString}, concat);
    engine.register_fn("len", {kString}, len);
    engine.register_getter("len", kString, len);
    engine.register_fn("contains", {kString, kString | kChar}, contains);
}

}  // namespace rhai::packages
