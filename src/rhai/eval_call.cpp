/*
 * Resolves and runs calls: script functions from the script body, native overloads registered with
 * the engine, function pointers with curried values, and the special call forms that
 * `eval_special` handles. `eval_call` is the entry for a call expression. A known script function
 * gets its arguments evaluated straight into a fresh frame. Anything else is matched against a
 * native group and run through `call_native`, which ticks the operation count, applies data-size
 * limits and fills in missing error positions. Lookups are cached per call site in a `CallCache`,
 * which is valid only while the engine pointer and its generation match. `call_pos_` and `level_`
 * are set around each native call and restored afterwards, so natives that call back through
 * `call` or `call_function` report the position of the native call.
 */
#include <algorithm>

#include <fmt/format.h>

#include "rhai/interp.hpp"
#include "rhai/lexer.hpp"
#include "rhai/value_ops.hpp"
#include "rhai/text.hpp"

namespace rhai {

// A cache filled for another engine, or before the engine's generation changed, is refilled by
// name, and its cached overload is cleared with it. A valid cache returns its stored group without
// any lookup.
const FnGroup* Interp::group(std::string_view name, CallCache& cache) const {
    if (cache.engine != &engine_ || cache.generation != engine_.generation()) {
        cache.engine = &engine_;
        cache.generation = engine_.generation();
        cache.group = engine_.find_function(name);
        cache.overload = nullptr;
    }
    return cache.group;
}

// Builds the signature from the name and the argument values, then raises a FunctionNotFound error
// at `pos`.
void Interp::function_not_found(std::string_view name, const Value* const* args, std::size_t count, Position pos) const {
    throw_function_not_found(function_signature(name, args, count), pos);
}

// The frame holds `frame_size` slots on `stack_` for as long as `hold` lives. Argument `i` goes to
// `arg_slots[i]`, or to slot `i` when there is no slot map. The caller's `args` are left
// moved-from.
Value Interp::call_script(const FnDef& fn, Value* this_ptr, Value* args, std::size_t count, Position pos,
                          CallerScope* caller_scope) {
    FrameHold hold(stack_, fn.code->frame_size);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t slot = fn.arg_slots.empty() ? i : static_cast<std::size_t>(fn.arg_slots[i]);
        hold.frame[slot] = std::move(args[i]);
    }
    return run_frame(fn, hold.frame, this_ptr, pos, caller_scope);
}

// `Restore` undoes the level and position changes whether the native returns or throws. A native
// with an `items` form that runs on a walked chain reports its own sizes for `check_limits`. Any
// other native has its whole result measured.
Value Interp::call_native(const NativeOverload& fn, Value* const* args, std::size_t count, Position pos, bool walked) {
    tick(pos);
    const Position saved = call_pos_;
    call_pos_ = pos;
    ++level_;
    struct Restore {
        Interp& in;
        Position pos;
        ~Restore() {
            --in.level_;
            in.call_pos_ = pos;
        }
    } restore{*this, saved};
    Value result;
    try {
        if (walked && fn.items != nullptr) {
            DataSize listed;
            result = fn.items(*this, Args(args, count), listed);
            check_limits(listed, pos);
        } else {
            result = fn.fn(*this, Args(args, count));
            check_size(result, pos);
        }
        // A mutating native may have grown its first argument, so that argument is measured as
        // well.
        if (fn.mutating && count > 0) check_size(*args[0], pos);
    } catch (ScriptError& error) {
        // Only errors with no position of their own get the call's position; the rethrow keeps the
        // same error object.
        if (!error.position().known()) error.set_position(pos);
        throw;
    }
    return result;
}

// The lookup by name is stored in the pointer's own fields and reused while `body_` is unchanged.
// Among the functions with that name, the first one with no `this` type and exactly `arity`
// parameters is chosen; otherwise the result is null.
const FnDef* Interp::script_fn_of(const FnPtr& fp, std::size_t arity) const {
    if (fp.resolved_in != &body_) {
        const auto it = body_.by_name.find(fp.name);
        fp.resolved = it == body_.by_name.end() ? nullptr : &it->second;
        fp.resolved_in = &body_;
    }
    if (fp.resolved == nullptr) return nullptr;
    for (const FnDef* fn : *static_cast<const std::vector<const FnDef*>*>(fp.resolved)) {
        if (fn->this_type.empty() && fn->params.size() == arity) return fn;
    }
    return nullptr;
}

// Curried values come first, copied from the pointer, and the call's arguments follow, moved. For
// example, one curried value plus two arguments looks for a script function with three parameters.
Value Interp::call_fn_ptr(const FnPtr& fp, Value* this_ptr, Value* args, std::size_t count, Position pos,
                          CallerScope* caller_scope) {
    const std::size_t total = fp.curry.size() + count;
    ValueBuffer all(total);
    for (std::size_t i = 0; i < fp.curry.size(); ++i) all[i] = fp.curry[i];
    for (std::size_t i = 0; i < count; ++i) all[fp.curry.size() + i] = std::move(args[i]);
    if (const FnDef* fn = script_fn_of(fp, total)) {
        // A closure's captured variable that is lent out (bound as `this`
        // to this very call, say) is a data race of the call itself, raised
        // before the body runs, so it reaches the caller as itself rather
        // than wrapped as an error inside the closure.
        for (std::size_t i = 0; i < fp.curry.size(); ++i) {
            if (fp.curry[i].is_shared() && fp.curry[i].shared_borrows() != 0) throw_data_race(fn->params[i], pos);
        }
        // The caller scope gets one binding per free name of the target function.
        if (caller_scope != nullptr) caller_scope->bindings.resize(fn->free_names.size());
        return call_script(*fn, this_ptr, all.data(), total, pos, caller_scope);
    }
    // When no script function fits, curried values are flattened before the native lookup sees
    // them.
    for (std::size_t i = 0; i < fp.curry.size(); ++i) all[i] = all[i].flatten();
    return call_native_by_name(fp.name, all.data(), total, pos, nullptr);
}

// When no registered overload matches, a two-argument call whose name is an operator's name is
// evaluated as that built-in operator. For example, "+" applied to two integers with nothing
// registered under "+" falls back to `BinOp::Add`. Anything else raises FunctionNotFound, which
// does not return, so `o` is non-null at the final call.
Value Interp::call_native_by_name(std::string_view name, Value* args, std::size_t count, Position pos, CallCache* cache) {
    CallCache local;
    PointerBuffer pointers(count);
    for (std::size_t i = 0; i < count; ++i) pointers[i] = &args[i];
    const FnGroup* g = group(name, cache != nullptr ? *cache : local);
    const NativeOverload* o = g != nullptr ? g->match(pointers.data(), count) : nullptr;
    if (o == nullptr) {
        // Operators fall back to the built-in ones.
        if (count == 2) {
            static constexpr BinOp kOps[] = {BinOp::Add, BinOp::Sub, BinOp::Mul, BinOp::Div, BinOp::Mod, BinOp::Pow,
                                             BinOp::Shl, BinOp::Shr, BinOp::BitAnd, BinOp::BitOr, BinOp::BitXor,
                                             BinOp::Eq, BinOp::Ne, BinOp::Lt, BinOp::Le, BinOp::Gt, BinOp::Ge};
            for (BinOp op : kOps) {
                if (binop_name(op) == name) return binary_op(op, args[0], args[1], pos, local);
            }
        }
        function_not_found(name, pointers.data(), count, pos);
    }
    return call_native(*o, pointers.data(), count, pos);
}

Value Interp::call_by_name(std::string_view name, Value* args, std::size_t count, Position pos, CallCache* cache) {
    // A script function with the same name and argument count takes precedence over any native.
    if (const FnDef* fn = body_.find(name, count)) return call_script(*fn, nullptr, args, count, pos);
    return call_native_by_name(name, args, count, pos, cache);
}

Value Interp::call(const FnPtr& fn, std::span<Value> args, Value* this_value) {
    // Native code calls back at the position of the native call currently running, which
    // `call_native` stored.
    return call_fn_ptr(fn, this_value, args.data(), args.size(), call_pos_);
}

// Uses the same total-arity rule as `call_fn_ptr`. For natives it only asks whether the group has
// that arity, without matching argument types, and it bypasses the call-site cache.
bool Interp::can_call(const FnPtr& fn, std::size_t arg_count) const {
    const std::size_t total = fn.curry.size() + arg_count;
    if (script_fn_of(fn, total) != nullptr) return true;
    const FnGroup* g = engine_.find_function(fn.name);
    return g != nullptr && g->has_arity(total);
}

Value Interp::call_function(std::string_view name, std::span<Value> args) {
    return call_by_name(name, args.data(), args.size(), call_pos_, nullptr);
}

// Names must be non-empty ASCII letters, digits, `_` or `$`, and must not start with a digit:
// "foo1" passes and "1foo" raises FunctionNotFound. Keywords are rejected first, as Parse errors.
// Whether a function with that name exists is not checked; that is settled when the pointer is
// called.
Value Interp::make_fn_ptr(const Value& name, Position pos) const {
    if (!name.is_string()) data_type_error(name, "string", pos);
    const std::string& text = name.as_string();
    const bool proper = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
    }) && !(text[0] >= '0' && text[0] <= '9');
    if (is_reserved_word(text) || is_keyword(text)) throw_error(ErrorKind::Parse, fmt::format("'{}' is a reserved keyword", text), pos);
    if (!proper) throw_function_not_found(text, pos);
    FnPtr fp;
    fp.name = text;
    return Value::fn_ptr(std::move(fp));
}

// Curried values are appended to a copy of the pointer and are moved from `args`. The grown
// pointer is measured because the curried values count toward the size limits.
Value Interp::curry(const Value& fp, Value* args, std::size_t count, Position pos) const {
    if (!fp.is_fn_ptr()) data_type_error(fp, "Fn", pos);
    Value result = fp;
    for (std::size_t i = 0; i < count; ++i) result.push_curried(std::move(args[i]));
    check_size(result, pos);
    return result;
}

Value Interp::eval_special(const CallExpr& e) {
    const std::size_t n = e.args.size();
    switch (e.special) {
    case Special::TypeOf: {
        const Value v = eval(*e.args[0]);
        return Value::string(std::string(type_name(v)));
    }
    case Special::Fn: return make_fn_ptr(eval(*e.args[0]), e.pos);
    // A variable with storage reports whether its slot is shared, without reading through it. Any
    // other argument is still evaluated, for its effects, and yields false.
    case Special::IsShared: {
        const Expr& arg = *e.args[0];
        if (arg.kind == ExprKind::Variable) {
            const auto& v = static_cast<const VariableExpr&>(arg);
            bool is_const = false;
            if (const Value* slot = storage(v, is_const)) return Value::boolean(slot->is_shared());
        }
        (void)eval(arg);
        return Value::boolean(false);
    }
    case Special::IsDefVar: {
        const Value name = eval(*e.args[0]);
        if (!name.is_string()) data_type_error(name, "string", e.pos);
        std::size_t walked = 0;
        // Walks the declarations visible at this call from `visible_head` back through `previous`
        // links; a negative index ends the chain. Every 64 steps one operation is ticked.
        for (std::int32_t at = e.visible_head; at >= 0; at = body_.declarations[static_cast<std::size_t>(at)].previous) {
            if (body_.declarations[static_cast<std::size_t>(at)].name == name.as_string()) return Value::boolean(true);
            if (++walked % 64 == 0) tick(e.pos);  // long scopes cost their length
        }
        return Value::boolean(false);
    }
    // The last argument is the arity; the others must be strings. Only script functions are looked
    // up, never natives. A negative arity is simply false.
    case Special::IsDefFn: {
        ValueBuffer args(n);
        for (std::size_t i = 0; i < n; ++i) args[i] = eval(*e.args[i]);
        const Value& arity = args[n - 1];
        if (!arity.is_int()) data_type_error(arity, "i64", e.pos);
        for (std::size_t i = 0; i + 1 < n; ++i) {
            if (!args[i].is_string()) data_type_error(args[i], "string", e.pos);
        }
        if (arity.as_int() < 0) return Value::boolean(false);
        const auto count = static_cast<std::size_t>(arity.as_int());
        // The two-argument form is (name, arity). The three-argument form is (type, name, arity),
        // where "int" and "float" are accepted for the type names "i64" and "f64".
        if (n == 2) return Value::boolean(body_.find(args[0].as_string(), count) != nullptr);
        std::string type = args[0].as_string();
        if (type == "int") type = "i64";
        if (type == "float") type = "f64";
        const FnDef* fn = body_.find_method(args[1].as_string(), count, type);
        // The method found must be bound to exactly the requested type.
        return Value::boolean(fn != nullptr && fn->this_type == type);
    }
    case Special::Print:
    case Special::Debug: {
        // With no argument, the unit value is printed. Both callbacks are optional.
        const Value v = n == 0 ? Value() : eval(*e.args[0]);
        if (e.special == Special::Print) {
            std::string text = to_string(v);
            if (engine_.print_callback()) engine_.print_callback()(text);
        } else {
            std::string text = to_debug(v);
            if (engine_.debug_callback()) engine_.debug_callback()(text, script_.source_name(), e.pos);
        }
        return Value();
    }
    case Special::Call:
    case Special::Curry: {
        ValueBuffer args(n);
        // All arguments are evaluated before the first one is checked to be a function pointer.
        for (std::size_t i = 0; i < n; ++i) args[i] = eval(*e.args[i]);
        if (e.special == Special::Curry) return curry(args[0], args.data() + 1, n - 1, e.pos);
        if (!args[0].is_fn_ptr()) data_type_error(args[0], "Fn", e.pos);
        const Value fp = std::move(args[0]);
        if (!e.caller_scope) return call_fn_ptr(fp.as_fn_ptr(), nullptr, args.data() + 1, n - 1, e.pos);
        // `call!(f, ...)`: a script function runs in the caller's scope.
        CallerScope scope{slots_, e.scope_head, e.scope_id, caller_scope_, {}};
        // The scope records the caller's slots, scope head and id, and the enclosing caller scope.
        // Its bindings are sized later, only if a script function is the one run.
        return call_fn_ptr(fp.as_fn_ptr(), nullptr, args.data() + 1, n - 1, e.pos, &scope);
    }
    case Special::None: break;
    }
    return Value();
}

const NativeOverload& Interp::native_for(const CallExpr& e, Value* const* args, std::size_t count) {
    // Uses the call site's own cache, so repeated evaluations of the same expression skip the
    // lookup by name.
    const FnGroup* g = group(e.name, e.cache);
    const NativeOverload* o = g != nullptr ? g->match(args, count) : nullptr;
    if (o == nullptr) function_not_found(e.name, args, count, e.pos);
    return *o;
}

Value Interp::eval_call(const CallExpr& e) {
    if (e.special != Special::None) return eval_special(e);
    const std::size_t n = e.args.size();
    // The script function was resolved ahead of time. Argument `i` is evaluated directly into slot
    // `i`, without copying it through a buffer.
    if (e.script_fn != nullptr) {
        // The arguments go straight into the function's frame.
        const FnDef& fn = *e.script_fn;
        FrameHold hold(stack_, fn.code->frame_size);
        for (std::size_t i = 0; i < n; ++i) hold.frame[i] = eval(*e.args[i]);
        if (!e.caller_scope) return run_frame(fn, hold.frame, nullptr, e.pos, nullptr);
        CallerScope scope{slots_, e.scope_head, e.scope_id, caller_scope_, {}};
        // Like `call_fn_ptr`, the caller scope gets one binding per free name before the body
        // runs.
        scope.bindings.resize(fn.free_names.size());
        return run_frame(fn, hold.frame, nullptr, e.pos, &scope);
    }
    ValueBuffer args(n);
    for (std::size_t i = 0; i < n; ++i) args[i] = eval(*e.args[i]);

    PointerBuffer pointer_buffer(n);
    Value** pointers = pointer_buffer.data();
    for (std::size_t i = 0; i < n; ++i) pointers[i] = &args[i];
    const NativeOverload* o = &native_for(e, pointers, n);
    // A mutating native whose first argument is a variable works on the variable itself rather
    // than on the evaluated copy. A constant raises NonPureOnConstant.
    if (o->mutating && n > 0 && e.args[0]->kind == ExprKind::Variable) {
        // `push(a, 1)` on a plain variable changes the variable.
        const auto& var = static_cast<const VariableExpr&>(*e.args[0]);
        bool is_const = false;
        if (Value* slot = storage(var, is_const)) {
            if (is_const) throw_non_pure_on_constant(e.name, e.pos);
            args[0] = Value();  // drop the copy so the variable's value is not shared
            // Only a shared slot is marked as lent for the call, so a closure that reaches the
            // same variable during the call raises a data race.
            Value* cell = slot->is_shared() ? slot : nullptr;
            pointers[0] = &variable(var);
            BorrowGuard borrow(cell);
            return call_native(*o, pointers, n, e.pos);
        }
    }
    // A first argument that is not a variable is changed only as a temporary, and the change is
    // then discarded.
    return call_native(*o, pointers, n, e.pos);
}

}  // namespace rhai
