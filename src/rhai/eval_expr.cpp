/*
 * Evaluates expression nodes to values for the interpreter. `eval` counts one operation per node
 * and dispatches on its kind. A local whose slot is not a shared cell is returned straight from
 * the frame. Other names go through `storage`, which finds either a slot of the current frame or a
 * binding in the caller's scope, looked up by name once and then kept in `bindings`. Integer
 * operands take a fast path before `binary_op` or `unary_op` is called, and `eval_bool` does the
 * same for comparisons. Closures turn their captured slots into shared cells, so the function
 * pointer and the frame see one value.
 */
#include <fmt/format.h>

#include "rhai/interp.hpp"
#include "rhai/text.hpp"

namespace rhai {
namespace {

// An error about a named variable: a caught error's map names it.
[[noreturn]] void variable_error(ErrorKind kind, std::string message, std::string_view name, Position pos) {
    throw ScriptError(kind, std::move(message), pos).with("variable", Value::string(name));
}

}  // namespace

// The tick comes before the dispatch, so every node counts one operation, constants included.
Value Interp::eval(const Expr& e) {
    tick(e.pos);
    switch (e.kind) {
    case ExprKind::Constant: return static_cast<const ConstantExpr&>(e).value;
    case ExprKind::Variable: {
        const auto& v = static_cast<const VariableExpr&>(e);
        // Only an unshared local is read here. Shared cells and names without a slot of their own
        // go through `eval_variable`, which checks borrows and the caller scope.
        if (v.slot >= 0 && !slots_[v.slot].is_shared()) [[likely]] return slots_[v.slot];
        return eval_variable(v);
    }
    case ExprKind::This:
        if (this_ == nullptr) throw_error(ErrorKind::UnboundThis, "'this' not bound", e.pos);
        return *this_;
    case ExprKind::Global: return eval_global(static_cast<const GlobalExpr&>(e));
    case ExprKind::Interpolated: return eval_interpolated(static_cast<const InterpolatedExpr&>(e));
    case ExprKind::Array: return eval_array(static_cast<const ArrayExpr&>(e));
    case ExprKind::Map: return eval_map(static_cast<const MapExpr&>(e));
    case ExprKind::Chain: return eval_chain(static_cast<const ChainExpr&>(e));
    case ExprKind::Call: return eval_call(static_cast<const CallExpr&>(e));
    case ExprKind::Unary: return eval_unary(static_cast<const UnaryExpr&>(e));
    case ExprKind::Binary: return eval_binary(static_cast<const BinaryExpr&>(e));
    case ExprKind::Closure: return eval_closure(static_cast<const ClosureExpr&>(e));
    case ExprKind::Statement: return eval_statement(static_cast<const StatementExpr&>(e));
    }
    return Value();
}

// Walks the declaration chain from `head` back through `previous`, so the newest matching
// declaration shadows older ones. Only declarations of this scope's id count. A miss falls through
// to the outer caller scope.
CallerScope::Binding Interp::lookup_in_caller(const CallerScope& scope, std::string_view name, Position pos) {
    std::size_t walked = 0;
    for (std::int32_t at = scope.head; at >= 0;) {
        const ScriptBody::Declaration& d = body_.declarations[static_cast<std::size_t>(at)];
        if (d.scope == scope.scope_id && d.name == name) return {&scope.slots[d.slot], d.is_const, true};
        // For example, a walk over 130 declarations counts 2 operations.
        if (++walked % 64 == 0) tick(pos);  // long scopes cost their length
        at = d.previous;
    }
    if (scope.outer != nullptr) return lookup_in_caller(*scope.outer, name, pos);
    // A miss still comes back as resolved, so `storage` keeps it and never walks the chain for
    // that name again.
    return {nullptr, false, true};
}

// A slot index of 0 or more is the current frame. Otherwise the free-name index picks a binding of
// the caller scope, which is filled in place the first time it is used.
Value* Interp::storage(const VariableExpr& v, bool& is_const) {
    if (v.slot >= 0) {
        is_const = v.is_const;
        return &slots_[v.slot];
    }
    if (v.free < 0 || caller_scope_ == nullptr) return nullptr;
    CallerScope::Binding& b = caller_scope_->bindings[static_cast<std::size_t>(v.free)];
    // The binding is assigned in place, so later reads of this free name skip the walk, whether it
    // was found or not.
    if (!b.resolved) b = lookup_in_caller(*caller_scope_, v.name, v.pos);
    is_const = b.is_const;
    return b.slot;
}

// A shared cell yields a reference to its inner value, and is refused with a data race error while
// a borrow on it is outstanding.
Value& Interp::variable(const VariableExpr& v) {
    bool is_const = false;
    Value* slot = storage(v, is_const);
    if (slot == nullptr) {
        variable_error(ErrorKind::VariableNotFound, fmt::format("Variable not found: {}", v.name), v.name, v.pos);
    }
    if (!slot->is_shared()) return *slot;
    if (slot->shared_borrows() != 0) throw_data_race(v.name, v.pos);
    return slot->shared_inner();
}

// `storage` runs once for the const check and again inside `variable`; the second call reuses the
// binding cached by the first.
Value& Interp::assignable(const VariableExpr& v) {
    bool is_const = false;
    if (storage(v, is_const) != nullptr && is_const) {
        variable_error(ErrorKind::ConstantModified, fmt::format("Cannot modify constant {}", v.name), v.name, v.pos);
    }
    return variable(v);
}

Value Interp::eval_variable(const VariableExpr& v) {
    // A name that is a function reference and found nowhere as a variable becomes a function
    // pointer by that name. A name with a local slot never does.
    if (v.slot < 0 && v.fn_ref) {
        bool is_const = false;
        if (storage(v, is_const) == nullptr) {
            // The bare name of a script function is a pointer to it.
            FnPtr fp;
            fp.name = v.name;
            return Value::fn_ptr(std::move(fp));
        }
    }
    return variable(v);
}

Value Interp::eval_global(const GlobalExpr& g) {
    // A negative index means the global name is unknown; an unset flag means no top-level `let`
    // has stored it yet in this run.
    if (g.index < 0 || !globals_set_[static_cast<std::size_t>(g.index)]) {
        variable_error(ErrorKind::VariableNotFound, fmt::format("Variable not found: global::{}", g.name),
                       "global::" + g.name, g.pos);
    }
    return globals_[static_cast<std::size_t>(g.index)];
}

Value Interp::eval_interpolated(const InterpolatedExpr& e) {
    std::string text;
    for (const ExprPtr& part : e.parts) {
        const Value v = eval(*part);
        append_string(text, v);
        // The length is checked after each part, so building stops as soon as the limit is passed.
        // A limit of 0 means no limit.
        if (limits_.max_string_size != 0 && text.size() > limits_.max_string_size) {
            throw_error(ErrorKind::DataTooLarge, "Length of string too large", e.pos);
        }
    }
    return Value::string(std::move(text));
}

Value Interp::eval_array(const ArrayExpr& e) {
    Array items;
    items.reserve(e.items.size());
    for (const ExprPtr& item : e.items) items.push_back(eval(*item));
    Value v = Value::array(std::move(items));
    check_size(v, e.pos);
    return v;
}

Value Interp::eval_map(const MapExpr& e) {
    Map map;
    // Values are evaluated in key order, and a repeated key keeps the value given last.
    for (std::size_t i = 0; i < e.keys.size(); ++i) map.insert_or_assign(e.keys[i], eval(*e.values[i]));
    Value v = Value::map(std::move(map));
    check_size(v, e.pos);
    return v;
}

Value Interp::eval_unary(const UnaryExpr& e) {
    Value temp;
    const Value* v = operand(*e.operand, temp);
    // Negating INT64_MIN would overflow, so it goes to `unary_op`, as does any other type.
    if (e.op == UnOp::Not && v->is_bool()) return Value::boolean(!v->as_bool());
    if (e.op == UnOp::Neg && v->is_int() && v->as_int() != INT64_MIN) return Value::integer(-v->as_int());
    return unary_op(e.op, *v, e.pos, e.cache);
}

bool Interp::eval_bool(const Expr& e) {
    if (e.kind == ExprKind::Binary) {
        // Comparisons answer without making a value.
        const auto& b = static_cast<const BinaryExpr&>(e);
        // This relies on Eq through Ge being one contiguous run of the enum. The node is ticked
        // here because `eval` is not called for it; its operands are counted by `operands`.
        if (b.op >= BinOp::Eq && b.op <= BinOp::Ge) {
            tick(e.pos);
            Value left;
            Value right;
            const auto [l, r] = operands(b, left, right);
            if (l->is_int() && r->is_int()) {
                const Int x = l->as_int();
                const Int y = r->as_int();
                switch (b.op) {
                case BinOp::Eq: return x == y;
                case BinOp::Ne: return x != y;
                case BinOp::Lt: return x < y;
                case BinOp::Le: return x <= y;
                case BinOp::Gt: return x > y;
                default: return x >= y;
                }
            }
            const Value v = binary_op(b.op, *l, *r, b.pos, b.cache);
            // A comparison overload may return something other than a bool, which is refused here.
            if (!v.is_bool()) data_type_error(v, "bool", e.pos);
            return v.as_bool();
        }
    }
    const Value v = eval(e);
    if (!v.is_bool()) data_type_error(v, "bool", e.pos);
    return v.as_bool();
}

Value Interp::eval_binary(const BinaryExpr& e) {
    switch (e.op) {
    // And and Or short-circuit, and each side must itself be a bool.
    case BinOp::And: return Value::boolean(eval_bool(*e.lhs) && eval_bool(*e.rhs));
    case BinOp::Or: return Value::boolean(eval_bool(*e.lhs) || eval_bool(*e.rhs));
    case BinOp::Coalesce: {
        Value l = eval(*e.lhs);
        // The right side is evaluated only when the left one is unit.
        if (!l.is_unit()) return l;
        return eval(*e.rhs);
    }
    default: {
        Value left;
        Value right;
        const auto [l, r] = operands(e, left, right);
        if (l->is_int() && r->is_int()) {
            Value out;
            // `int_operator` returns false on overflow, division by zero or an operator it does
            // not handle, and `binary_op` then reports the error or does the work.
            if (int_operator(e.op, l->as_int(), r->as_int(), out)) return out;
        }
        return binary_op(e.op, *l, *r, e.pos, e.cache);
    }
    }
}

Value Interp::eval_closure(const ClosureExpr& e) {
    FnPtr fp;
    fp.name = e.fn->name;
    fp.curry.reserve(e.captures.size());
    for (const std::int32_t slot : e.captures) {
        Value& s = slots_[slot];
        // Each slot is converted at most once. Later closures over it reuse the same cell, which
        // is also recorded in `cells_`.
        if (!s.is_shared()) {
            s = Value::shared(std::move(s));
            cells_.push_back(s);
        }
        fp.curry.push_back(s);
    }
    return Value::fn_ptr(std::move(fp));
}

Value Interp::eval_statement(const StatementExpr& e) {
    Value out;
    const Flow flow = exec(*e.stmt, out);
    // A break, continue or return inside an expression becomes a FlowSignal, which the nearest
    // guarded statement's `exec_guarded` turns back into a Flow.
    if (flow != Flow::Normal) throw FlowSignal{flow, std::move(out)};
    return out;
}

}  // namespace rhai
