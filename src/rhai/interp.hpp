#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "rhai/ast.hpp"
#include "rhai/engine.hpp"

// The evaluator: one Interp per run (top-level statements plus, optionally,
// one function call). It walks the syntax tree recursively; the parser's depth
// limit and the call-level limit bound that recursion.
namespace rhai {

enum class Flow : std::uint8_t { Normal, Break, Continue, Return };

// A break, continue or return leaving an expression (e.g. `x ?? break`); the
// nearest enclosing statement marked `guard` turns it back into a Flow.
struct FlowSignal {
    Flow flow;
    Value value;
};

// Argument storage without heap allocation for the common small counts.
template <typename T, std::size_t kInline>
class InlineBuffer {
public:
    explicit InlineBuffer(std::size_t n) : size_(n) {
        if (n > kInline) heap_ = std::make_unique<T[]>(n);
    }
    T* data() { return heap_ ? heap_.get() : inline_.data(); }
    T& operator[](std::size_t i) { return data()[i]; }
    std::size_t size() const { return size_; }

private:
    std::array<T, kInline> inline_{};
    std::unique_ptr<T[]> heap_;
    std::size_t size_;
};
using ValueBuffer = InlineBuffer<Value, 4>;
using PointerBuffer = InlineBuffer<Value*, 6>;

// Frames of variable slots in blocks that never move, so references into a
// caller's frame stay valid while callees push their own.
class SlotStack {
public:
    struct Mark {
        std::size_t block = 0;
        std::size_t used = 0;
    };
    Value* push(std::size_t n, Mark& mark);
    void pop(Value* frame, std::size_t n, Mark mark);

private:
    std::vector<std::unique_ptr<Value[]>> blocks_;
    std::vector<std::size_t> sizes_;
    std::size_t block_ = 0;
    std::size_t used_ = 0;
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
    void count_operation() override { tick(call_pos_); }

    // operators (operators.cpp)
    Value binary_op(BinOp op, const Value& a, const Value& b, Position pos, CallCache& cache);
    Value unary_op(UnOp op, const Value& a, Position pos, CallCache& cache);
    void op_assign(Value& target, BinOp op, Value value, Position pos, CallCache& cache);

private:
    friend struct FrameScope;
    friend struct BorrowGuard;

    void tick(Position pos) {
        ++ops_;
        if (limits_.max_operations != 0 && ops_ > limits_.max_operations) too_many_operations(pos);
        if (allowance_ != nullptr) {
            // One thread at a time: a load and a store, no locked subtraction.
            const std::int64_t left = allowance_->load(std::memory_order_relaxed) - 1;
            allowance_->store(left, std::memory_order_relaxed);
            if (left < 0) terminated(Value(), pos);
        }
        if (has_progress_) progress(pos);
    }
    [[noreturn]] void too_many_operations(Position pos) const;
    [[noreturn]] static void terminated(Value token, Position pos);
    void progress(Position pos);

    // expressions (eval_expr.cpp)
    Value eval(const Expr& e);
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
    const Value* read_property(const Value& target, const ChainStep& step, Value& temp);
    const Value* read_index(const Value& target, const Value& index, Value& temp, Position pos);
    Value call_method(const ChainExpr& e, std::size_t step_index, const Value* receiver, bool addressable,
                      ValueBuffer& values, std::size_t first_arg, Value& temp);
    Value* walk_mut(const ChainExpr& e, std::size_t step_count, ValueBuffer& values, const std::string& method,
                    bool for_native, Value*& shared_root);
    void assign_chain(const ChainExpr& e, const AssignStmt& s, Value value);
    void assign_step(Value& target, const ChainExpr& e, std::size_t i, ValueBuffer& values, std::size_t k,
                     const AssignStmt& s, Value& value);
    void check_entries(const Value& map, const std::string& key, Position pos) const;
    void set_property(Value& target, const ChainStep& step, const AssignStmt& s, Value& value);
    void set_index(Value& target, const Value& index, const ChainStep& step, const AssignStmt& s, Value& value);

    // calls (eval_call.cpp)
    Value eval_call(const CallExpr& e);
    Value eval_special(const CallExpr& e);
    Value call_script(const FnDef& fn, Value* this_ptr, Value* args, std::size_t count, Position pos,
                      CallerScope* caller_scope = nullptr);
    Value call_native(const NativeOverload& fn, Value* const* args, std::size_t count, Position pos);
    Value call_fn_ptr(const FnPtr& fp, Value* this_ptr, Value* args, std::size_t count, Position pos);
    Value call_by_name(std::string_view name, Value* args, std::size_t count, Position pos, CallCache* cache);
    Value call_native_by_name(std::string_view name, Value* args, std::size_t count, Position pos, CallCache* cache);
    const FnDef* script_fn_of(const FnPtr& fp, std::size_t arity) const;
    const FnGroup* group(std::string_view name, CallCache& cache) const;
    [[noreturn]] void function_not_found(std::string_view name, const Value* const* args, std::size_t count,
                                         Position pos) const;
    Value make_fn_ptr(const Value& name, Position pos) const;
    Value curry(const Value& fp, Value* args, std::size_t count, Position pos) const;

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
    std::uint64_t ops_ = 0;
    std::uint32_t level_ = 0;
    std::uint32_t max_levels_;
    SlotStack stack_;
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

// Binds a new frame for a script function and restores the caller's on exit.
struct FrameScope {
    FrameScope(Interp& in, const FnDef* fn, std::size_t slots, Value* this_ptr, CallerScope* caller_scope = nullptr);
    ~FrameScope();
    Interp& in;
    Value* saved_slots;
    Value* saved_this;
    const FnDef* saved_fn;
    CallerScope* saved_caller_scope;
    Value* frame;
    std::size_t size;
    SlotStack::Mark mark;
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

}  // namespace rhai
