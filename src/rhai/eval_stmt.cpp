/*
 * Executes statements and returns a Flow that tells the enclosing block, loop or function to go
 * on, break, continue or return; the statement's value is left in `out`. `exec` sends statements
 * marked `guard` through a catch that turns a FlowSignal thrown from inside an expression back
 * into a Flow. Loops absorb Break, turning it into Normal, and pass Return up, while Continue only
 * ends the current run of the body. `exec_try` turns catchable errors into script values through
 * `error_value`, and keeps the error on `caught_` while its handler runs, so that a bare `throw`
 * rethrows it.
 */
#include <algorithm>

#include <fmt/format.h>

#include "rhai/interp.hpp"
#include "rhai/text.hpp"
#include "rhai/value_ops.hpp"

namespace rhai {

Flow Interp::exec(const Stmt& s, Value& out) {
    // Only statements marked `guard` pay for the try block.
    if (s.guard) return exec_guarded(s, out);
    return exec_plain(s, out);
}

Flow Interp::exec_guarded(const Stmt& s, Value& out) {
    try {
        return exec_plain(s, out);
    } catch (FlowSignal& signal) {
        out = std::move(signal.value);
        return signal.flow;
    }
}

Flow Interp::exec_block(const BlockStmt& b, Value& out) {
    // An empty block yields unit. Otherwise the block's value is its last statement's, and the
    // first flow that is not Normal stops it.
    out = Value();
    for (const StmtPtr& stmt : b.body) {
        const Flow flow = exec(*stmt, out);
        if (flow != Flow::Normal) return flow;
    }
    return Flow::Normal;
}

Flow Interp::exec_plain(const Stmt& s, Value& out) {
    tick(s.pos);
    switch (s.kind) {
    case StmtKind::Expr: out = eval(*static_cast<const ExprStmt&>(s).expr); return Flow::Normal;
    case StmtKind::Let: return exec_let(static_cast<const LetStmt&>(s), out);
    case StmtKind::Assign: return exec_assign(static_cast<const AssignStmt&>(s), out);
    case StmtKind::Block: return exec_block(static_cast<const BlockStmt&>(s), out);
    case StmtKind::If: return exec_if(static_cast<const IfStmt&>(s), out);
    case StmtKind::Switch: return exec_switch(static_cast<const SwitchStmt&>(s), out);
    case StmtKind::While: return exec_while(static_cast<const WhileStmt&>(s), out);
    case StmtKind::Do: return exec_do(static_cast<const DoStmt&>(s), out);
    case StmtKind::For: return exec_for(static_cast<const ForStmt&>(s), out);
    case StmtKind::Try: return exec_try(static_cast<const TryStmt&>(s), out);
    case StmtKind::Break:
    case StmtKind::Return: {
        const auto& jump = static_cast<const JumpStmt&>(s);
        out = jump.value ? eval(*jump.value) : Value();
        return s.kind == StmtKind::Break ? Flow::Break : Flow::Return;
    }
    case StmtKind::Continue: out = Value(); return Flow::Continue;
    // `exec_throw` never returns, so control cannot fall into the Noop case.
    case StmtKind::Throw: exec_throw(static_cast<const JumpStmt&>(s));
    case StmtKind::Noop: out = Value(); return Flow::Normal;
    }
    return Flow::Normal;
}

Flow Interp::exec_let(const LetStmt& s, Value& out) {
    Value v = s.value ? eval(*s.value) : Value();
    // Only a top-level `let` (no current function) with a global index also updates `globals_`,
    // which `global::` reads use. The local slot is always written.
    if (s.global_index >= 0 && fn_ == nullptr) {
        // The value is copied here because it is moved into the slot below.
        globals_[static_cast<std::size_t>(s.global_index)] = v;
        globals_set_[static_cast<std::size_t>(s.global_index)] = true;
    }
    slots_[s.slot] = std::move(v);
    out = Value();
    return Flow::Normal;
}

Flow Interp::exec_assign(const AssignStmt& s, Value& out) {
    out = Value();
    // The right side is evaluated before the target is resolved, so it runs even when the target
    // then turns out to be a constant or unbound.
    Value value = eval(*s.value);
    const Expr& target = *s.target;
    Value* dest = nullptr;
    if (target.kind == ExprKind::Variable) {
        dest = &assignable(static_cast<const VariableExpr&>(target));
    } else if (target.kind == ExprKind::This) {
        if (this_ == nullptr) throw_error(ErrorKind::UnboundThis, "'this' not bound", target.pos);
        dest = this_;
    } else {
        assign_chain(static_cast<const ChainExpr&>(target), s, std::move(value));
        return Flow::Normal;
    }
    if (!s.compound) {
        *dest = std::move(value);
    } else if (!dest->is_int() || !value.is_int() || !int_operator(s.op, dest->as_int(), value.as_int(), *dest)) {
        op_assign(*dest, s.op, std::move(value), s.pos, s.cache);
    }
    return Flow::Normal;
}

Flow Interp::exec_if(const IfStmt& s, Value& out) {
    // When no branch runs, the statement's value is unit.
    if (eval_bool(*s.condition)) return exec(*s.then_branch, out);
    if (s.else_branch) return exec(*s.else_branch, out);
    out = Value();
    return Flow::Normal;
}

Flow Interp::exec_switch(const SwitchStmt& s, Value& out) {
    const Value v = eval(*s.value);
    auto guard_holds = [&](const SwitchArm& arm) { return !arm.guard || eval_bool(*arm.guard); };
    if (!s.index.empty()) {
        // Cases are found by the hash of the value. Candidates are sorted by case index, so that
        // among cases with the same hash the first one written is tried first.
        const auto [first, last] = s.index.equal_range(hash_value(v));
        if (first != last) {
            std::vector<std::uint32_t> candidates;
            for (auto it = first; it != last; ++it) candidates.push_back(it->second);
            std::sort(candidates.begin(), candidates.end());
            for (const std::uint32_t c : candidates) {
                const SwitchCase& sc = s.cases[c];
                // Skips cases whose hash matches but whose value differs. A failing guard moves on
                // to the next candidate, then to the range cases, then to the default.
                if (!values_identical(sc.value, v)) continue;
                const SwitchArm& arm = s.arms[sc.arm];
                if (guard_holds(arm)) return exec(*arm.body, out);
            }
        }
    }
    for (const SwitchCase& sc : s.cases) {
        if (!sc.is_range) continue;
        const RangeValue r = sc.value.as_range();
        const bool inclusive = sc.value.type() == Type::RangeInclusive;
        bool hit = false;
        if (v.is_int()) {
            // For example, with case `1..5` the value 5 misses, while `1..=5` takes it. A float
            // such as 4.5 is compared against the bounds converted to double.
            hit = v.as_int() >= r.start && (inclusive ? v.as_int() <= r.end : v.as_int() < r.end);
        } else if (v.is_float()) {
            const double f = v.as_float();
            hit = f >= static_cast<double>(r.start) &&
                  (inclusive ? f <= static_cast<double>(r.end) : f < static_cast<double>(r.end));
        } else if (v.is_range()) {
            // A range value matches only a range case identical to it.
            hit = values_identical(sc.value, v);
        }
        if (hit && guard_holds(s.arms[sc.arm])) return exec(*s.arms[sc.arm].body, out);
    }
    if (s.default_body) return exec(*s.default_body, out);
    out = Value();
    return Flow::Normal;
}

Flow Interp::exec_while(const WhileStmt& s, Value& out) {
    for (;;) {
        // Each pass counts one operation, even with an empty body. A missing condition loops until
        // a break or return.
        tick(s.pos);
        if (s.condition && !eval_bool(*s.condition)) break;
        const Flow flow = exec(*s.body, out);
        // A break ends the loop as Normal, with the break's value left in `out`. Only a loop that
        // runs to its end sets `out` to unit.
        if (flow == Flow::Break) return Flow::Normal;
        if (flow == Flow::Return) return flow;
    }
    out = Value();
    return Flow::Normal;
}

Flow Interp::exec_do(const DoStmt& s, Value& out) {
    for (;;) {
        tick(s.pos);
        const Flow flow = exec(*s.body, out);
        if (flow == Flow::Break) return Flow::Normal;
        if (flow == Flow::Return) return flow;
        // The body runs before the first test. A `while` form (`until` false) stops once the
        // condition is false; an `until` form stops once it is true.
        if (eval_bool(*s.condition) == s.until) break;
    }
    out = Value();
    return Flow::Normal;
}

void Interp::set_loop_variable(std::int32_t slot, Value value) {
    Value& s = slots_[slot];
    if (s.is_shared()) {
        // Closures made in the loop share its one variable.
        s.shared_inner() = std::move(value);
    } else {
        s = std::move(value);
    }
}

Flow Interp::exec_for(const ForStmt& s, Value& out) {
    // The loop's variables are new on entry.
    slots_[s.var_slot] = Value();
    if (s.index_slot >= 0) slots_[s.index_slot] = Value();
    std::int64_t counter = 0;
    // Returns the flow that ends the loop, or nothing to keep going. The index variable gets 0, 1,
    // 2 and so on in pass order.
    auto step = [&](Value item) -> std::optional<Flow> {
        tick(s.pos);
        set_loop_variable(s.var_slot, std::move(item));
        if (s.index_slot >= 0) set_loop_variable(s.index_slot, Value::integer(counter));
        ++counter;
        const Flow flow = exec(*s.body, out);
        if (flow == Flow::Break) return Flow::Normal;
        if (flow == Flow::Return) return flow;
        return std::nullopt;
    };
    auto finish = [&](std::optional<Flow> flow) {
        if (flow) return *flow;
        out = Value();
        return Flow::Normal;
    };

    auto count_up = [&](Int from, Int to, bool inclusive) -> Flow {
        if (inclusive ? from > to : from >= to) return finish(std::nullopt);
        // The loop stops on an equality test after each step, so `i` never steps past `to`. For
        // `0..3` it runs 0, 1, 2 and stops when i+1 equals 3; for `5..=INT64_MAX` it ends without
        // overflowing.
        for (Int i = from;; ++i) {
            if (auto flow = step(Value::integer(i))) return *flow;
            if (inclusive ? i == to : i + 1 == to) break;
        }
        return finish(std::nullopt);
    };

    // `for i in a..b` runs without building a range value.
    const Expr& iterable_expr = *s.iterable;
    Value iterable;
    // A range written directly in the `for` is counted without making a range value. The node gets
    // its own tick, as `eval` would give it.
    if (iterable_expr.kind == ExprKind::Binary &&
        (static_cast<const BinaryExpr&>(iterable_expr).op == BinOp::Range ||
         static_cast<const BinaryExpr&>(iterable_expr).op == BinOp::RangeInclusive)) {
        const auto& b = static_cast<const BinaryExpr&>(iterable_expr);
        tick(b.pos);
        Value left;
        Value right;
        const auto [from, to] = operands(b, left, right);
        const bool inclusive = b.op == BinOp::RangeInclusive;
        if (from->is_int() && to->is_int()) return count_up(from->as_int(), to->as_int(), inclusive);
        // Non-integer bounds go to `binary_op`, and its result is then handled by the switch below
        // like any other iterable.
        iterable = binary_op(b.op, *from, *to, b.pos, b.cache);
    } else {
        iterable = eval(iterable_expr);
    }
    switch (iterable.type()) {
    case Type::Range:
    case Type::RangeInclusive: {
        const RangeValue r = iterable.as_range();
        return count_up(r.start, r.end, iterable.type() == Type::RangeInclusive);
    }
    case Type::Array: {
        // A snapshot: changes to the array inside the loop do not affect it.
        const Array& items = iterable.as_array();
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (auto flow = step(items[i])) return *flow;
        }
        return finish(std::nullopt);
    }
    case Type::String: {
        const std::string& text = iterable.as_string();
        for (std::size_t offset = 0; offset < text.size();) {
            // `decode_utf8` advances `offset` past each character, so the loop steps by character,
            // not by byte.
            const char32_t c = decode_utf8(text, offset);
            if (auto flow = step(Value::character(c))) return *flow;
        }
        return finish(std::nullopt);
    }
    case Type::Blob: {
        const Blob& bytes = iterable.as_blob();
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            // Each byte is passed to the body as an integer.
            if (auto flow = step(Value::integer(bytes[i]))) return *flow;
        }
        return finish(std::nullopt);
    }
    case Type::Iterator: {
        const IterSource& source = iterable.as_iterator();
        std::uint64_t state = source.begin();
        Value item;
        // The source keeps its place in `state`. `item` is reset after each move so that `next`
        // starts from a fresh value.
        while (source.next(state, item)) {
            if (auto flow = step(std::move(item))) return *flow;
            item = Value();
        }
        return finish(std::nullopt);
    }
    default: throw_error(ErrorKind::For, "For loop expects iterable type", iterable_expr.pos);
    }
}

Value Interp::error_value(const ScriptError& error) const {
    const ScriptError* inner = &error;
    while (inner->inner() != nullptr) inner = inner->inner();
    if (inner->kind() == ErrorKind::Runtime) return inner->value();
    // Any other error from a called function stays wrapped: the map names
    // the function and the call's position, and its message holds the rest.
    Map map;
    // The map is built from the outer error: its message without position, its kind's name, the
    // line and column when known, and the source name when there is one. The error's own fields
    // are added last.
    map.emplace("message", Value::string(error.text_without_position()));
    map.emplace("error", Value::string(std::string(error_variant_name(error.kind()))));
    if (error.position().known()) {
        map.emplace("line", Value::integer(error.position().line));
        map.emplace("position", Value::integer(error.position().column));
    }
    if (!script_.source_name().empty()) map.emplace("source", Value::string(script_.source_name()));
    for (const auto& [key, value] : error.fields()) map.emplace(std::string(key), value);
    return Value::map(std::move(map));
}

Flow Interp::exec_try(const TryStmt& s, Value& out) {
    // The call level recorded on entry is put back before the handler runs, since the error may
    // have been thrown from deeper calls.
    std::uint32_t level = level_;
    try {
        return exec(*s.body, out);
    } catch (ScriptError& error) {
        // Errors that are not catchable pass through to outer handlers.
        if (!is_catchable(error.kind())) throw;
        level_ = level;
        if (s.catch_slot >= 0) slots_[s.catch_slot] = error_value(error);
        // The pointer stays valid for the handler's run because the caught exception object lives
        // until this catch clause ends. `Pop` removes it on every exit, a throw from the handler
        // included.
        caught_.push_back(&error);
        struct Pop {
            std::vector<const ScriptError*>& stack;
            ~Pop() { stack.pop_back(); }
        } pop{caught_};
        const Flow flow = exec(*s.handler, out);
        // A handler that ends normally yields unit. A break, continue or return from it passes up
        // with its value.
        if (flow == Flow::Normal) out = Value();
        return flow;
    }
}

void Interp::exec_throw(const JumpStmt& s) {
    // A bare `throw` inside a handler rethrows the error being handled. Outside any handler it
    // throws a Runtime error carrying unit.
    if (!s.value && !caught_.empty()) throw *caught_.back();
    const Value v = s.value ? eval(*s.value) : Value();
    std::string text = to_string(v);
    // If the value's text is empty, the message is just "Runtime error". The value itself rides
    // along, for `error_value` to hand back to a catch.
    std::string message = text.empty() ? "Runtime error" : fmt::format("Runtime error: {}", text);
    throw ScriptError(ErrorKind::Runtime, std::move(message), s.pos).set_value(v);
}

}  // namespace rhai
