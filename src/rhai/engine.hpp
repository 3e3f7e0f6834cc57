#pragma once

// The embedded script interpreter: compile a source into a Script, run it,
// call its functions.
//
// Native functions: how packages add functions
// --------------------------------------------
// A native function is a plain function
//
//     Value f(CallContext& ctx, Args args);
//
// registered under a name with one type mask per parameter:
//
//     engine.register_fn("push", {kArray, kAny}, array_push, FnFlags::Mutating);
//     engine.register_fn("len", {kString}, string_len);
//     engine.register_getter("len", kString, string_len);     // `s.len`
//     engine.register_setter("x", kMyKind, kInt, set_x);      // `v.x = 1`
//
// * Overloads: one name may have several overloads of any arity. A call picks,
//   among those of its argument count, the first whose masks accept the
//   arguments' kinds; overloads with fewer `kAny` parameters are tried first,
//   otherwise in registration order. Registering the same masks again
//   replaces the earlier function.
// * Every function is callable as `f(x, y)` and as a method `x.f(y)`; the
//   receiver is `args[0]`. Script functions of the same name and arity win.
// * `FnFlags::Mutating` (Rhai's "by reference" first parameter): `args[0]`
//   then points at the caller's own storage when the call is a method call on
//   a variable, element or property, or a function call whose first argument
//   is a plain variable; otherwise at a temporary. Write through
//   `args[0]->array_mut()` etc. (copy-on-write). Such a call on a constant is
//   refused before the function runs. Other functions must treat every
//   argument as read-only; each argument is a value of the call's own (a
//   shared reference, not a deep copy), so closures the function calls
//   cannot change it underneath. For a mutating function the script storage
//   behind `args[0]` is locked while it runs: a closure touching that
//   variable fails with a data-race error.
// * Arguments never hold shared cells (closure captures are resolved first).
// * Operators are functions named by their symbol ("+", "==", "!", ...): the
//   evaluator's built-in operators for the standard kinds run first, then the
//   registered ones. `x in c` calls "contains"(c, x). Property getters and
//   setters are functions named "get$<name>" and "set$<name>".
// * Errors: throw ScriptError, e.g. `throw_error(ErrorKind::Arithmetic, text)`;
//   the evaluator adds the call's position.
// * After the call the evaluator checks the data-size limits on the result
//   and, for mutating functions, on `args[0]`. A function that builds large
//   values step by step should call `ctx.check_data_size` itself.
// * CallContext gives natives the engine services: calling function pointers
//   and closures (operations counted, call depth and sizes limited), calling
//   any function by name, size checks and operation counting.

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "rhai/error.hpp"
#include "rhai/limits.hpp"
#include "rhai/script.hpp"
#include "rhai/value.hpp"

namespace rhai {

class Engine;
class SlotStack;

using TypeMask = std::uint32_t;
constexpr TypeMask mask_of(Type t) { return TypeMask{1} << static_cast<unsigned>(t); }
inline constexpr TypeMask kUnit = mask_of(Type::Unit);
inline constexpr TypeMask kBool = mask_of(Type::Bool);
inline constexpr TypeMask kInt = mask_of(Type::Int);
inline constexpr TypeMask kFloat = mask_of(Type::Float);
inline constexpr TypeMask kChar = mask_of(Type::Char);
inline constexpr TypeMask kString = mask_of(Type::String);
inline constexpr TypeMask kArray = mask_of(Type::Array);
inline constexpr TypeMask kMap = mask_of(Type::Map);
inline constexpr TypeMask kRange = mask_of(Type::Range);
inline constexpr TypeMask kRangeInclusive = mask_of(Type::RangeInclusive);
inline constexpr TypeMask kFnPtr = mask_of(Type::FnPtr);
inline constexpr TypeMask kBlob = mask_of(Type::Blob);
inline constexpr TypeMask kIterator = mask_of(Type::Iterator);
inline constexpr TypeMask kAny = ~TypeMask{0};

using Args = std::span<Value* const>;

// What a native function can ask of the running evaluator.
class CallContext {
public:
    virtual const Engine& engine() const = 0;
    virtual const Limits& limits() const = 0;
    // The position of the call in the script.
    virtual Position position() const = 0;
    // Calls `fn` with its curried arguments followed by `args` (moved from);
    // `this_value`, when given, is bound to `this` by reference.
    virtual Value call(const FnPtr& fn, std::span<Value> args, Value* this_value = nullptr) = 0;
    // Whether `fn` names a function taking its curried arguments plus `arg_count`.
    virtual bool can_call(const FnPtr& fn, std::size_t arg_count) const = 0;
    // Calls a function by name as a script call would.
    virtual Value call_function(std::string_view name, std::span<Value> args) = 0;
    // Refuses a value beyond the string, array or map size limits.
    virtual void check_data_size(const Value& value) const = 0;
    // Counts one operation (for natives that loop a lot on their own).
    virtual void count_operation() = 0;

protected:
    ~CallContext() = default;
};

using NativeFn = Value (*)(CallContext& ctx, Args args);

// The form of a native returning a fresh array for a for loop that only walks
// that array: an iterator over the same elements, with `listed` set to the
// aggregate size the array would have, which is held to the same limits.
// Spares building an array (and each element) that the loop drops anyway.
struct DataSize;
using NativeItemsFn = Value (*)(CallContext& ctx, Args args, DataSize& listed);

enum class FnFlags : std::uint8_t { None = 0, Mutating = 1 };

struct NativeOverload {
    std::vector<TypeMask> params;
    NativeFn fn = nullptr;
    NativeItemsFn items = nullptr;
    bool mutating = false;
    std::size_t any_count = 0;
};

// All native overloads registered under one name.
class FnGroup {
public:
    const NativeOverload* match(const Value* const* args, std::size_t count) const;
    const NativeOverload* match_kinds(const Type* kinds, std::size_t count) const;
    bool has_arity(std::size_t count) const;
    std::vector<NativeOverload> overloads;
};

class Engine {
public:
    using PrintCallback = std::function<void(std::string_view text)>;
    using DebugCallback = std::function<void(std::string_view text, std::string_view source, Position position)>;
    // Called on every operation with the run's count; a value stops the run
    // with the termination error carrying it.
    using ProgressCallback = std::function<std::optional<Value>(std::uint64_t operations)>;

    // A raw engine: the language's own operators, no package functions.
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    Limits& limits() { return limits_; }
    const Limits& limits() const { return limits_; }
    // A disabled keyword (or reserved function name) fails to compile.
    void disable_keyword(std::string keyword);
    void on_print(PrintCallback callback) { print_ = std::move(callback); }
    void on_debug(DebugCallback callback) { debug_ = std::move(callback); }
    void on_progress(ProgressCallback callback) { progress_ = std::move(callback); }
    // An operation allowance shared by every run: each operation takes one
    // from it, and an operation that leaves it below zero ends the run as
    // "Script terminated", as a progress callback returning unit would. Far
    // cheaper than a callback per operation. Runs drawing on one allowance
    // take turns on one thread.
    void share_allowance(std::shared_ptr<std::atomic<std::int64_t>> allowance) { allowance_ = std::move(allowance); }

    // Compile errors are ScriptErrors of kind Parse with the position.
    Script compile(std::string_view source) const;
    // Runs the top-level statements; the value of the last one (or of a
    // top-level `return`).
    Value eval(const Script& script) const;
    // Runs the top-level statements in a new empty scope, then calls the
    // function `name` taking exactly `args.size()` parameters (private ones
    // included) at call level 0 and returns its value.
    Value call_fn(const Script& script, std::string_view name, std::vector<Value> args) const;

    void register_fn(std::string name, std::vector<TypeMask> params, NativeFn fn, FnFlags flags = FnFlags::None);
    // A function that returns a fresh array, with its form for for loops.
    void register_fn(std::string name, std::vector<TypeMask> params, NativeFn fn, NativeItemsFn items);
    void register_getter(std::string_view property, TypeMask receiver, NativeFn fn);
    void register_setter(std::string_view property, TypeMask receiver, TypeMask value, NativeFn fn);
    const FnGroup* find_function(std::string_view name) const;
    // Changes whenever a function is registered (call sites cache look-ups).
    std::uint64_t generation() const { return generation_; }

    const PrintCallback& print_callback() const { return print_; }
    const DebugCallback& debug_callback() const { return debug_; }
    const ProgressCallback& progress_callback() const { return progress_; }
    std::atomic<std::int64_t>* allowance() const { return allowance_.get(); }

private:
    Limits limits_;
    std::vector<std::string> disabled_;
    PrintCallback print_;
    DebugCallback debug_;
    ProgressCallback progress_;
    std::shared_ptr<std::atomic<std::int64_t>> allowance_;
    std::unordered_map<std::string, FnGroup, StringHash, std::equal_to<>> functions_;
    std::uint64_t generation_ = 1;

    friend class Interp;
    // The variable slots of the last run, kept for the next one so that a run
    // starts without allocating (runs of one engine take turns on one thread).
    mutable std::unique_ptr<SlotStack> spare_slots_;
};

// "Function not found: name (i64, &str | ImmutableString | String)".
std::string function_signature(std::string_view name, const Value* const* args, std::size_t count);

}  // namespace rhai
