#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "rhai/ast.hpp"
#include "rhai/code.hpp"
#include "rhai/engine.hpp"

// The evaluator: one Interp per run (top-level statements plus, optionally,
// one function call). Bodies run in their compiled form (code.hpp), which
// hands the constructs it has no instructions for to the recursive walk of the
// syntax tree; the parser's depth limit and the call-level limit bound that
// recursion.
namespace rhai {

enum class Flow : std::uint8_t { Normal, Break, Continue, Return };

// A break, continue or return leaving an expression (e.g. `x ?? break`); the
// nearest enclosing statement marked `guard` turns it back into a Flow.
struct FlowSignal {
    Flow flow;
    Value value;
};

// Argument storage without heap allocation for the common small counts; only
// the `n` elements asked for are made.
template <typename T, std::size_t kInline>
class InlineBuffer {
public:
    explicit InlineBuffer(std::size_t n) : size_(n) {
        if (n > kInline) {
            heap_ = std::make_unique<T[]>(n);
            data_ = heap_.get();
        } else {
            data_ = reinterpret_cast<T*>(inline_);
            for (std::size_t i = 0; i < n; ++i) new (data_ + i) T();
        }
    }
    ~InlineBuffer() {
        if (!heap_) {
            for (std::size_t i = 0; i < size_; ++i) data_[i].~T();
        }
    }
    InlineBuffer(const InlineBuffer&) = delete;
    InlineBuffer& operator=(const InlineBuffer&) = delete;
    T* data() { return data_; }
    T& operator[](std::size_t i) { return data_[i]; }
    std::size_t size() const { return size_; }

private:
    alignas(T) unsigned char inline_[sizeof(T) * kInline];
    std::unique_ptr<T[]> heap_;
    T* data_;
    std::size_t size_;
};
using ValueBuffer = InlineBuffer<Value, 4>;
using PointerBuffer = InlineBuffer<Value*, 6>;

// Frames of variable slots in blocks that never move, so references into a
// caller's frame stay valid while callees push their own. Every slot of a
// block above the top of the stack is unit.
class SlotStack {
public:
    struct Mark {
        std::size_t block = 0;
        std::size_t used = 0;
    };
    Value* push(std::size_t n, Mark& mark) {
        mark = {block_, used_};
        if (used_ + n <= capacity_) [[likely]] {
            Value* frame = base_ + used_;
            used_ += n;
            return frame;
        }
        return push_block(n);
    }
    void pop(Value* frame, std::size_t n, Mark mark) {
        for (Value* slot = frame; slot != frame + n; ++slot) slot->clear();
        used_ = mark.used;
        if (mark.block != block_) [[unlikely]] enter_block(mark.block);
    }

private:
    Value* push_block(std::size_t n);
    void enter_block(std::size_t block);

    std::vector<std::unique_ptr<Value[]>> blocks_;
    std::vector<std::size_t> sizes_;
    std::size_t block_ = 0;
    std::size_t used_ = 0;
    Value* base_ = nullptr;
    std::size_t capacity_ = 0;
};

// Pops a frame on every way out of the scope that pushed it.
struct FrameHold {
    FrameHold(SlotStack& stack, std::size_t n) : stack(stack), size(n) { frame = stack.push(n, mark); }
    ~FrameHold() { stack.pop(frame, size, mark); }
    FrameHold(const FrameHold&) = delete;
    FrameHold& operator=(const FrameHold&) = delete;
    SlotStack& stack;
    std::size_t size;
    SlotStack::Mark mark;
    Value* frame;
};

// The caller's scope of a function called as `f!(...)`: the caller's frame and
// the declarations in view at the call, resolved by name when the function
// first uses one of its free names.
struct CallerScope {
    struct Binding {
        Value* slot = nullptr;
        bool is_const = false;
        bool resolved = false;
    };
    Value* slots;
    std::int32_t head;
    std::uint32_t scope_id;
    const CallerScope* outer;  // the caller's own caller scope, if it has one
    std::vector<Binding> bindings;  // by free-name index of the called function
};

class Interp final : public CallContext {
public:
    Interp(const Engine& engine, const Script& script);
    ~Interp();

    Value run_main();
    // Calls a script function at the current level without wrapping its errors.
    Value call_entry(const FnDef& fn, std::vector<Value> args);

    // CallContext
    const Engine& engine() const override { return engine_; }
    const Limits& limits() const override { return limits_; }
    Position position() const override { return call_pos_; }
    Value call(const FnPtr& fn, std::span<Value> args, Value* this_value) override;
    bool can_call(const FnPtr& fn, std::size_t arg_count) const override;
    Value call_function(std::string_view name, std::span<Value> args) override;
    void check_data_size(const Value& value) const override;
    void check_size(const Value& value, Position pos) const;
    void check_limits(const DataSize& size, Position pos) const;
    void count_operation() override { tick(call_pos_); }

    // operators (operators.cpp)
    Value binary_op(BinOp op, const Value& a, const Value& b, Position pos, CallCache& cache);
    Value unary_op(UnOp op, const Value& a, Position pos, CallCache& cache);
    void op_assign(Value& target, BinOp op, Value value, Position pos, CallCache& cache);

private:
    friend struct FrameScope;
    friend struct BorrowGuard;

    // Counts one operation. Operations are taken from a window of those that
    // can pass without reaching the per-run limit or the end of the shared
    // allowance; only the operation beyond it (or every one, while a progress
    // callback watches) takes the exact path, so counts, limits and the
    // allowance fall where counting one by one would put them.
    void tick(Position pos) {
        if (--countdown_ < 0) [[unlikely]] tick_exactly(pos);
    }
    void tick_exactly(Position pos);
    // Folds the window's operations into the run's count and the allowance.
    void settle();
    void open_window();
    [[noreturn]] void too_many_operations(Position pos) const;
    [[noreturn]] static void terminated(Value token, Position pos);
    void progress(Position pos);

    // expressions (eval_expr.cpp)
    Value eval(const Expr& e);
    // The value of an operand without copying it where it can be read in
    // place (a variable's own storage, a constant); anything else is
    // evaluated into `temp`. Counts the operand's operations as `eval` would.
    const Value* operand(const Expr& e, Value& temp) {
        if (e.kind == ExprKind::Variable) {
            const auto& v = static_cast<const VariableExpr&>(e);
            if (v.slot >= 0 && !slots_[v.slot].is_shared()) {
                tick(e.pos);
                return &slots_[v.slot];
            }
        } else if (e.kind == ExprKind::Constant) {
            tick(e.pos);
            return &static_cast<const ConstantExpr&>(e).value;
        }
        temp = eval(e);
        return &temp;
    }
    // Whether evaluating `e` can change nothing a pointer from `operand` sees.
    static bool reads_only(const Expr& e) { return e.kind == ExprKind::Variable || e.kind == ExprKind::Constant; }
    // Both operands of a binary operator, left first, each read in place
    // where that cannot see a change made by the other.
    std::pair<const Value*, const Value*> operands(const BinaryExpr& e, Value& left, Value& right) {
        const Value* l = nullptr;
        if (reads_only(*e.rhs)) {
            l = operand(*e.lhs, left);
        } else {
            left = eval(*e.lhs);
            l = &left;
        }
        return {l, operand(*e.rhs, right)};
    }
    Value& variable(const VariableExpr& v);
    // The slot holding a variable (a shared cell stays unresolved), or null
    // when no variable of that name is in view.
    Value* storage(const VariableExpr& v, bool& is_const);
    // A variable about to be written: a constant is refused.
    Value& assignable(const VariableExpr& v);
    CallerScope::Binding lookup_in_caller(const CallerScope& scope, std::string_view name, Position pos);
    Value eval_variable(const VariableExpr& v);
    Value eval_global(const GlobalExpr& g);
    Value eval_interpolated(const InterpolatedExpr& e);
    Value eval_array(const ArrayExpr& e);
    Value eval_map(const MapExpr& e);
    Value eval_unary(const UnaryExpr& e);
    Value eval_binary(const BinaryExpr& e);
    Value eval_closure(const ClosureExpr& e);
    Value eval_statement(const StatementExpr& e);
    bool eval_bool(const Expr& e);

    // chains (eval_chain.cpp)
    Value eval_chain(const ChainExpr& e);
    // The value a chain starts from: a variable's or `this`'s own storage, or
    // the root evaluated into `temp`.
    const Value* chain_root(const Expr& root, Value& temp);
    // The steps of `e` from `root` (addressable: a variable's own storage),
    // with the chain's index values and method arguments in `values`; `temp`
    // may hold the root and is used for the values made on the way.
    Value walk_chain(const ChainExpr& e, const Value* root, bool addressable, Value* values, Value& temp);
    const Value* read_property(const Value& target, const ChainStep& step, Value& temp);
    const Value* read_index(const Value& target, const Value& index, Value& temp, Position pos);
    // The method step `step_index` of `e` on `receiver`; the chain's index
    // values and method arguments are `values`, this step's from `first_arg`.
    Value call_method(const ChainExpr& e, std::size_t step_index, const Value* receiver, bool addressable,
                      Value* values, std::size_t first_arg);
    Value* walk_mut(const ChainExpr& e, std::size_t step_count, const Value* values, const std::string& method,
                    bool for_native, Value*& shared_root);
    void assign_chain(const ChainExpr& e, const AssignStmt& s, Value value);
    void assign_step(Value& target, const ChainExpr& e, std::size_t i, ValueBuffer& values, std::size_t k,
                     const AssignStmt& s, Value& value);
    void check_entry(const Value& map, const Value& entry, Position pos) const;
    void set_property(Value& target, const ChainStep& step, const AssignStmt& s, Value& value);
    void set_index(Value& target, const Value& index, const ChainStep& step, const AssignStmt& s, Value& value);

    // calls (eval_call.cpp)
    Value eval_call(const CallExpr& e);
    Value eval_special(const CallExpr& e);
    // The native overload that the call `e` runs on `args`; an error when none fits.
    const NativeOverload& native_for(const CallExpr& e, Value* const* args, std::size_t count);
    Value call_script(const FnDef& fn, Value* this_ptr, Value* args, std::size_t count, Position pos,
                      CallerScope* caller_scope = nullptr);
    // Runs script function `fn` on `frame`, which holds its arguments.
    Value run_frame(const FnDef& fn, Value* frame, Value* this_ptr, Position pos, CallerScope* caller_scope);
    Value call_frame(const FnDef& fn, Value* frame, Value* this_ptr, Position pos, CallerScope* caller_scope);
    // `walked`: the result only feeds a for loop (see NativeItemsFn).
    Value call_native(const NativeOverload& fn, Value* const* args, std::size_t count, Position pos, bool walked = false);
    Value call_fn_ptr(const FnPtr& fp, Value* this_ptr, Value* args, std::size_t count, Position pos,
                      CallerScope* caller_scope = nullptr);
    Value call_by_name(std::string_view name, Value* args, std::size_t count, Position pos, CallCache* cache);
    Value call_native_by_name(std::string_view name, Value* args, std::size_t count, Position pos, CallCache* cache);
    const FnDef* script_fn_of(const FnPtr& fp, std::size_t arity) const;
    const FnGroup* group(std::string_view name, CallCache& cache) const;
    [[noreturn]] void function_not_found(std::string_view name, const Value* const* args, std::size_t count,
                                         Position pos) const;
    Value make_fn_ptr(const Value& name, Position pos) const;
    Value curry(const Value& fp, Value* args, std::size_t count, Position pos) const;

    // compiled bodies (eval_code.cpp)
    Value run_code(const Code& code);
    [[gnu::noinline]] void count_slowly(const Instr& in, const Code& code);
    Flow step_exec(const Instr& in, Value* r, Value& returned);
    bool step_for_next(const Instr& in, Value* r);
    void step_get(const Instr& in, Value* r);
    bool set_element(const Instr& in, Value* r);
    void step_set(const Instr& in, Value* r);
    void step_chain(const Instr& in, Value* r);
    void step_make_array(const Instr& in, Value* r);
    void step_make_map(const Instr& in, Value* r);
    void step_call(const Instr& in, Value* r);
    void step_call_native(const Instr& in, Value* r);
    void assign_op_step(const Instr& in, Value* r);
    template <BinOp kOp, bool kConstant>
    void binary_step(const Instr& in, Value* r, const Value* k);
    template <BinOp kOp, bool kConstant>
    bool compare_step(const Instr& in, const Value* r, const Value* k);
    void loop_prepare(Value* state, Position pos);
    bool loop_next(Value* state, Value& item);

    // statements (eval_stmt.cpp)
    Flow exec(const Stmt& s, Value& out);
    Flow exec_guarded(const Stmt& s, Value& out);
    Flow exec_plain(const Stmt& s, Value& out);
    Flow exec_block(const BlockStmt& b, Value& out);
    Flow exec_let(const LetStmt& s, Value& out);
    Flow exec_assign(const AssignStmt& s, Value& out);
    Flow exec_if(const IfStmt& s, Value& out);
    Flow exec_switch(const SwitchStmt& s, Value& out);
    Flow exec_while(const WhileStmt& s, Value& out);
    Flow exec_do(const DoStmt& s, Value& out);
    Flow exec_for(const ForStmt& s, Value& out);
    Flow exec_try(const TryStmt& s, Value& out);
    [[noreturn]] void exec_throw(const JumpStmt& s);
    void set_loop_variable(std::int32_t slot, Value value);
    Value error_value(const ScriptError& error) const;

    const Engine& engine_;
    const Script& script_;
    const ScriptBody& body_;
    const Limits limits_;
    const bool has_progress_;
    std::atomic<std::int64_t>* const allowance_;
    std::uint64_t ops_ = 0;  // as of the last `settle`
    std::int64_t window_ = 0;
    std::int64_t countdown_ = 0;
    std::uint32_t level_ = 0;
    std::uint32_t max_levels_;
    std::unique_ptr<SlotStack> stack_owner_;  // lent by the engine for the run
    SlotStack& stack_;
    Value* slots_ = nullptr;
    Value* this_ = nullptr;
    const FnDef* fn_ = nullptr;
    CallerScope* caller_scope_ = nullptr;
    Position call_pos_;
    std::vector<Value> globals_;
    std::vector<bool> globals_set_;
    std::vector<Value> cells_;                // shared cells made by this run
    std::vector<const ScriptError*> caught_;  // errors whose catch blocks are running
    const Value unit_;
};

// Makes `frame` the current frame, of script function `fn` (null: the top
// level), and restores the caller's on exit.
struct FrameScope {
    FrameScope(Interp& in, const FnDef* fn, Value* frame, Value* this_ptr, CallerScope* caller_scope = nullptr)
        : in(in), saved_slots(in.slots_), saved_this(in.this_), saved_fn(in.fn_), saved_caller_scope(in.caller_scope_) {
        in.slots_ = frame;
        in.this_ = this_ptr;
        in.fn_ = fn;
        in.caller_scope_ = caller_scope;
    }
    ~FrameScope() {
        in.slots_ = saved_slots;
        in.this_ = saved_this;
        in.fn_ = saved_fn;
        in.caller_scope_ = saved_caller_scope;
    }
    FrameScope(const FrameScope&) = delete;
    FrameScope& operator=(const FrameScope&) = delete;
    Interp& in;
    Value* saved_slots;
    Value* saved_this;
    const FnDef* saved_fn;
    CallerScope* saved_caller_scope;
};

// Marks a shared cell as lent out while a reference into it is in use.
struct BorrowGuard {
    explicit BorrowGuard(Value* cell) : cell(cell) {
        if (cell != nullptr) ++cell->shared_borrows();
    }
    ~BorrowGuard() {
        if (cell != nullptr) --cell->shared_borrows();
    }
    BorrowGuard(const BorrowGuard&) = delete;
    BorrowGuard& operator=(const BorrowGuard&) = delete;
    Value* cell;
};

[[noreturn]] void data_type_error(const Value& actual, std::string_view expected, Position pos);

template <BinOp kOp>
[[gnu::always_inline]] inline bool int_compare(Int a, Int b) {
    if constexpr (kOp == BinOp::Eq) return a == b;
    if constexpr (kOp == BinOp::Ne) return a != b;
    if constexpr (kOp == BinOp::Lt) return a < b;
    if constexpr (kOp == BinOp::Le) return a <= b;
    if constexpr (kOp == BinOp::Gt) return a > b;
    if constexpr (kOp == BinOp::Ge) return a >= b;
}

// The integer operators on the evaluator's fast path: false when the result
// needs the full path (an overflow or a division by zero to report, or an
// operator handled there). `out` may be where `a` or `b` came from.
template <BinOp kOp>
[[gnu::always_inline]] inline bool int_operator(Int a, Int b, Value& out) {
    Int r = 0;
    if constexpr (kOp == BinOp::Add) {
        if (__builtin_add_overflow(a, b, &r)) return false;
    } else if constexpr (kOp == BinOp::Sub) {
        if (__builtin_sub_overflow(a, b, &r)) return false;
    } else if constexpr (kOp == BinOp::Mul) {
        if (__builtin_mul_overflow(a, b, &r)) return false;
    } else if constexpr (kOp == BinOp::Div || kOp == BinOp::Mod) {
        if (b == 0 || (b == -1 && a == INT64_MIN)) return false;
        r = kOp == BinOp::Div ? a / b : a % b;
    } else if constexpr (kOp == BinOp::BitAnd) {
        r = a & b;
    } else if constexpr (kOp == BinOp::BitOr) {
        r = a | b;
    } else if constexpr (kOp == BinOp::BitXor) {
        r = a ^ b;
    } else if constexpr (kOp >= BinOp::Eq && kOp <= BinOp::Ge) {
        out.set_bool(int_compare<kOp>(a, b));
        return true;
    } else {
        return false;
    }
    out.set_int(r);
    return true;
}

[[gnu::always_inline]] inline bool int_operator(BinOp op, Int a, Int b, Value& out) {
    switch (op) {
    case BinOp::Add: return int_operator<BinOp::Add>(a, b, out);
    case BinOp::Sub: return int_operator<BinOp::Sub>(a, b, out);
    case BinOp::Mul: return int_operator<BinOp::Mul>(a, b, out);
    case BinOp::Div: return int_operator<BinOp::Div>(a, b, out);
    case BinOp::Mod: return int_operator<BinOp::Mod>(a, b, out);
    case BinOp::BitAnd: return int_operator<BinOp::BitAnd>(a, b, out);
    case BinOp::BitOr: return int_operator<BinOp::BitOr>(a, b, out);
    case BinOp::BitXor: return int_operator<BinOp::BitXor>(a, b, out);
    case BinOp::Eq: return int_operator<BinOp::Eq>(a, b, out);
    case BinOp::Ne: return int_operator<BinOp::Ne>(a, b, out);
    case BinOp::Lt: return int_operator<BinOp::Lt>(a, b, out);
    case BinOp::Le: return int_operator<BinOp::Le>(a, b, out);
    case BinOp::Gt: return int_operator<BinOp::Gt>(a, b, out);
    case BinOp::Ge: return int_operator<BinOp::Ge>(a, b, out);
    default: return false;
    }
}

}  // namespace rhai
