/*
 * Runs a compiled body over the interpreter's register file `slots_`, with threaded dispatch:
 * `run_code` loads the preset constants, then each handler does its instruction and jumps straight
 * to the next handler through a label table indexed by opcode. Integer arithmetic, comparisons,
 * counting loops and in-range array access are done in line. Everything else goes to the tree
 * routines (`binary_op`, `exec`, `eval`, `read_index`, `set_index`, …) through the syntax node
 * each instruction carries. A for loop keeps five registers laid out by `LoopSlot`; they are
 * filled by `count_up` or `loop_prepare` and advanced by `step_for_next` or `loop_next`.
 * Operations are counted by taking each instruction's ticks off `countdown_`, and `count_slowly`
 * takes over once that goes negative.
 */
#include <iterator>

#include "core/wrapping.hpp"
#include "rhai/code.hpp"
#include "rhai/interp.hpp"
#include "rhai/text.hpp"
#include "rhai/value_ops.hpp"

// Running compiled bodies. Each instruction does what walking its part of the
// tree does, in the same order, with the same operations and errors.
namespace rhai {
namespace {

// The loop state registers (see kLoopStateSize).
enum LoopSlot : std::size_t { kIterable, kKind, kCursor, kLast, kCounter };
// Integer steps hold the step in place of the iterable; a loop whose next
// step would overflow is done.
enum LoopKind : Int { kIntRange, kArrayItems, kStringChars, kBlobBytes, kIteratorItems, kSteps, kStepsInclusive, kDone };

// Integers from `from` up to `to`: `state[kIterable]` says whether one is left.
void count_up(Value* state, Int from, Int to, bool inclusive) {
    // For 1..4, last is 3; for 1..=4, last is 4. The last value is kept inclusive so the cursor
    // never has to step past it, which would overflow at INT64_MAX. An empty range keeps `to`
    // unchanged, so `to - 1` is never taken when `to` is INT64_MIN.
    const bool empty = inclusive ? from > to : from >= to;
    state[kIterable] = Value::boolean(!empty);
    state[kKind] = Value::integer(kIntRange);
    state[kCursor] = Value::integer(from);
    state[kLast] = Value::integer(empty || inclusive ? to : to - 1);
    state[kCounter] = Value::integer(0);
}

// The next of integer steps into `out`, if there is one; the cursor moves on.
[[gnu::always_inline]] inline bool next_step(Value* state, Int& out) {
    const Int at = state[kCursor].as_int();
    const Int step = state[kIterable].as_int();
    const Int to = state[kLast].as_int();
    const bool inclusive = state[kKind].as_int() == kStepsInclusive;
    // Which bound applies depends on the sign of the step. For from 0, to 10, step 3, exclusive,
    // this yields 0, 3, 6 and 9, then stops because 12 < 10 fails.
    const bool inside = step > 0 ? (inclusive ? at <= to : at < to) : (inclusive ? at >= to : at > to);
    if (!inside) return false;
    out = at;
    // If the next cursor would overflow, the current value is still yielded, and the kind becomes
    // kDone so the following call ends the loop.
    if (const auto next = core::checked_add(at, step)) {
        state[kCursor].set_int(*next);
    } else {
        state[kKind].set_int(kDone);
    }
    return true;
}

}  // namespace

// Expects the caller to have stored the value to iterate in state[kIterable]. Ranges and stepping
// iterators are rewritten into integer form; arrays, strings, blobs and other iterators keep the
// value and start at cursor 0, or at the iterator's own start.
void Interp::loop_prepare(Value* state, Position pos) {
    const Value& iterable = state[kIterable];
    Int kind = 0;
    Int cursor = 0;
    switch (iterable.type()) {
    case Type::Range:
    case Type::RangeInclusive: {
        const RangeValue r = iterable.as_range();
        // `r` is a copy, so count_up may overwrite state[kIterable], the slot `iterable` refers
        // to.
        count_up(state, r.start, r.end, iterable.type() == Type::RangeInclusive);
        return;
    }
    // Arrays are iterated as a snapshot: the state holds its own reference.
    case Type::Array: kind = kArrayItems; break;
    case Type::String: kind = kStringChars; break;
    case Type::Blob: kind = kBlobBytes; break;
    case Type::Iterator:
        // A stepping iterator becomes integer steps: the step replaces the iterator in kIterable,
        // and next_step reads it from there.
        if (const auto steps = iterable.as_iterator().stepping()) {
            state[kIterable] = Value::integer(steps->step);
            state[kKind] = Value::integer(steps->inclusive ? kStepsInclusive : kSteps);
            state[kCursor] = Value::integer(steps->from);
            state[kLast] = Value::integer(steps->to);
            state[kCounter] = Value::integer(0);
            return;
        }
        kind = kIteratorItems;
        // An iterator's cursor is the opaque position from begin(), handed back to next() on each
        // step.
        cursor = static_cast<Int>(iterable.as_iterator().begin());
        break;
    // Any other type ends the loop before it starts, with a For error at the loop's position.
    default: throw_error(ErrorKind::For, "For loop expects iterable type", pos);
    }
    state[kKind] = Value::integer(kind);
    state[kCursor] = Value::integer(cursor);
    state[kCounter] = Value::integer(0);
}

// The general way to fetch the next item into `item`, for any loop kind. Returns false once
// nothing is left; step_for_next uses it for the kinds it does not handle in line and for shared
// loop variables.
bool Interp::loop_next(Value* state, Value& item) {
    const Int cursor = state[kCursor].as_int();
    switch (state[kKind].as_int()) {
    case kIntRange:
        if (!state[kIterable].as_bool()) return false;
        // On reaching the last value, the flag is cleared rather than moving the cursor past it.
        // For 1..3 (last 2) this yields 1, then 2 with the flag cleared, then stops.
        if (cursor == state[kLast].as_int()) {
            state[kIterable] = Value::boolean(false);
        } else {
            state[kCursor] = Value::integer(cursor + 1);
        }
        item = Value::integer(cursor);
        return true;
    case kArrayItems: {
        const Array& items = state[kIterable].as_array();
        if (static_cast<std::size_t>(cursor) >= items.size()) return false;
        item = items[static_cast<std::size_t>(cursor)];
        break;
    }
    case kStringChars: {
        const std::string& text = state[kIterable].as_string();
        auto offset = static_cast<std::size_t>(cursor);
        if (offset >= text.size()) return false;
        // The cursor is a byte offset: the offset that decode_utf8 leaves behind becomes the next
        // cursor, so multi-byte characters advance it by their full length.
        item = Value::character(decode_utf8(text, offset));
        state[kCursor] = Value::integer(static_cast<Int>(offset));
        return true;
    }
    case kBlobBytes: {
        const Blob& bytes = state[kIterable].as_blob();
        if (static_cast<std::size_t>(cursor) >= bytes.size()) return false;
        // A blob yields each byte as an integer.
        item = Value::integer(bytes[static_cast<std::size_t>(cursor)]);
        break;
    }
    case kSteps:
    case kStepsInclusive: {
        Int value = 0;
        if (!next_step(state, value)) return false;
        item = Value::integer(value);
        return true;
    }
    case kDone: return false;
    // kIteratorItems: the iterator moves the position itself, and the new position is written back
    // as the cursor.
    default: {
        auto position = static_cast<std::uint64_t>(cursor);
        if (!state[kIterable].as_iterator().next(position, item)) return false;
        state[kCursor] = Value::integer(static_cast<Int>(position));
        return true;
    }
    }
    // Only the array and blob cases reach this point; they step the cursor by one.
    state[kCursor] = Value::integer(cursor + 1);
    return true;
}

// r[in.a] = r[in.b] <op> (the constant or register c), integers on the spot.
template <BinOp kOp, bool kConstant>
[[gnu::always_inline]] inline void Interp::binary_step(const Instr& in, Value* r, const Value* k) {
    const Value& a = r[in.b];
    const Value& b = kConstant ? k[in.c] : r[in.c];
    // When both operands are integers and int_operator produces the result, it is written straight
    // into r[in.a]. Otherwise the general binary_op runs with the node's operator, position and
    // cache.
    if (a.is_int() && b.is_int() && int_operator<kOp>(a.as_int(), b.as_int(), r[in.a])) return;
    const auto& node = *static_cast<const BinaryExpr*>(in.node);
    r[in.a] = binary_op(node.op, a, b, node.pos, node.cache);
}

// Whether r[in.a] <op> (the constant or register b), which must be a bool,
// holds.
template <BinOp kOp, bool kConstant>
[[gnu::always_inline]] inline bool Interp::compare_step(const Instr& in, const Value* r, const Value* k) {
    // The operands here are a and b, not b and c as in binary_step. A non-integer comparison goes
    // through binary_op, and anything but a bool result is a type error at the instruction's
    // position.
    const Value& a = r[in.a];
    const Value& b = kConstant ? k[in.b] : r[in.b];
    if (a.is_int() && b.is_int()) return int_compare<kOp>(a.as_int(), b.as_int());
    const auto& node = *static_cast<const BinaryExpr*>(in.node);
    const Value v = binary_op(node.op, a, b, node.pos, node.cache);
    if (!v.is_bool()) data_type_error(v, "bool", in.pos);
    return v.as_bool();
}

// Reached when countdown_ has gone negative. The instruction's ticks are given back, then tick()
// counts each one at its own recorded position, taken from tick_positions starting at in.tick_at.
void Interp::count_slowly(const Instr& in, const Code& code) {
    // Past the window: the operations are counted one by one.
    countdown_ += in.ticks;
    for (std::uint32_t i = 0; i < in.ticks; ++i) tick(code.tick_positions[in.tick_at + i]);
}

// The instructions with more to do than an expression. A computed jump out
// of a scope does not end the objects living in it, so whatever needs ending
// lives in these functions, never in the handlers of `run_code`.

Flow Interp::step_exec(const Instr& in, Value* r, Value& returned) {
    // Runs a statement through the tree. Normal stores its value in register a if a >= 0. Break is
    // passed on only when the body has a break target (x >= 0), storing the value in register b if
    // b >= 0. Continue is passed on only when c >= 0. Any other break or continue, and every
    // return, ends run_code with `out` as its result.
    Value out;
    const Flow flow = exec(*static_cast<const Stmt*>(in.node), out);
    switch (flow) {
    case Flow::Normal:
        if (in.a >= 0) r[in.a] = std::move(out);
        return flow;
    case Flow::Break:
        if (in.x >= 0) {
            if (in.b >= 0) r[in.b] = std::move(out);
            return flow;
        }
        break;
    case Flow::Continue:
        if (in.c >= 0) return flow;
        break;
    case Flow::Return: break;
    }
    returned = std::move(out);
    return Flow::Return;
}

// Returns true when the loop variable got a new item, and false when the loop is over. Each
// in-line path needs a variable that is not shared; a shared variable is set through
// set_loop_variable instead.
[[gnu::always_inline]] inline bool Interp::step_for_next(const Instr& in, Value* r) {
    Value* state = r + in.c;
    Value& variable = r[in.a];
    const Int kind = state[kKind].as_int();
    if (kind == kIntRange && !variable.is_shared()) {
        // Counting integers, the common case, in line.
        if (!state[kIterable].as_bool()) return false;
        const Int i = state[kCursor].as_int();
        // The same last-value rule as loop_next: the cursor never moves past the last value.
        if (i == state[kLast].as_int()) {
            state[kIterable].set_bool(false);
        } else {
            state[kCursor].set_int(i + 1);
        }
        // The tick comes after the end check, so a finished loop costs no operation.
        tick(in.pos);
        variable.set_int(i);
    } else if ((kind == kSteps || kind == kStepsInclusive) && !variable.is_shared()) {
        // Integer steps (range(from, to, step)), in line as well.
        Int i = 0;
        if (!next_step(state, i)) return false;
        tick(in.pos);
        variable.set_int(i);
    } else if (kind == kArrayItems && !variable.is_shared()) {
        // The elements of an array, in line as well.
        const Array& items = state[kIterable].as_array();
        const auto i = static_cast<std::size_t>(state[kCursor].as_int());
        if (i >= items.size()) return false;
        state[kCursor].set_int(static_cast<Int>(i + 1));
        tick(in.pos);
        variable = items[i];
    } else if (kind == kIteratorItems && !variable.is_shared()) {
        // A source's items go straight into the variable.
        auto position = static_cast<std::uint64_t>(state[kCursor].as_int());
        // next() writes the item straight into the variable, with no temporary.
        if (!state[kIterable].as_iterator().next(position, variable)) return false;
        state[kCursor].set_int(static_cast<Int>(position));
        tick(in.pos);
    } else {
        // Strings, blobs, kDone, and any kind with a shared variable.
        Value item;
        if (!loop_next(state, item)) return false;
        tick(in.pos);
        set_loop_variable(in.a, std::move(item));
    }
    // Only a loop with a counter variable keeps count.
    if (in.b >= 0) {
        // The counter starts at 0 for the first item and goes up by one after each item.
        const Int counter = state[kCounter].as_int();
        set_loop_variable(in.b, Value::integer(counter));
        state[kCounter].set_int(counter + 1);
    }
    return true;
}

[[gnu::always_inline]] inline void Interp::step_get(const Instr& in, Value* r) {
    const auto& chain = *static_cast<const ChainExpr*>(in.node);
    const ChainStep& step = chain.steps[0];
    const Value& root = r[in.b];
    // With elvis access, a unit root gives unit and nothing is read.
    if (step.elvis && root.is_unit()) {
        r[in.a] = Value();
        return;
    }
    if (in.op == Op::IndexGet && root.is_array() && r[in.c].is_int()) {
        // An element in range, in line; the rest as read_index has it.
        const Array& items = root.as_array();
        // A negative index becomes a huge unsigned value here, so it fails the bound check and
        // goes to read_index.
        const auto i = static_cast<std::uint64_t>(r[in.c].as_int());
        if (i < items.size()) {
            r[in.a] = items[i];
            return;
        }
    }
    Value temp;
    const Value* v = in.op == Op::IndexGet ? read_index(root, r[in.c], temp, step.pos) : read_property(root, step, temp);
    // The reader returns a pointer either into the root or to `temp`; a value in `temp` is moved
    // out, and anything else is copied.
    r[in.a] = v == &temp ? std::move(temp) : *v;
}

// A plain write of a number or other scalar to an array element in range,
// in line, where set_index would do the same and check nothing more; false
// for the rest.
[[gnu::always_inline]] inline bool Interp::set_element(const Instr& in, Value* r) {
    Value& root = r[in.a];
    const Value& index = r[in.c];
    const Value& value = r[in.b];
    // Heap values and compound assignments are left to step_set, as are negative or out-of-range
    // indices, which fail the unsigned bound check below.
    if (!root.is_array() || !index.is_int() || value.is_heap()) return false;
    if (static_cast<const AssignStmt*>(in.node)->compound) return false;
    const auto i = static_cast<std::uint64_t>(index.as_int());
    if (i >= root.as_array().size()) return false;
    root.array_mut()[i] = value;
    return true;
}

void Interp::step_set(const Instr& in, Value* r) {
    const auto& s = *static_cast<const AssignStmt*>(in.node);
    const ChainStep& step = static_cast<const ChainExpr&>(*s.target).steps[0];
    // A nonzero x marks the value register as free to move from.
    Value value = in.x != 0 ? std::move(r[in.b]) : r[in.b];
    Value& root = r[in.a];
    // An elvis target whose root is unit is left alone, and nothing is written.
    if (step.elvis && root.is_unit()) return;
    if (in.op == Op::IndexSet) {
        set_index(root, r[in.c], step, s, value);
    } else {
        set_property(root, step, s, value);
    }
}

void Interp::step_chain(const Instr& in, Value* r) {
    Value temp;
    // Walks the whole chain from the root in register b, with the registers from c onward passed
    // to walk_chain, and stores the chain's value in register a.
    r[in.a] = walk_chain(*static_cast<const ChainExpr*>(in.node), &r[in.b], true, r + in.c, temp);
}

void Interp::step_make_array(const Instr& in, Value* r) {
    Array items;
    items.reserve(static_cast<std::size_t>(in.c));
    // The c elements are moved out of consecutive registers starting at b, so those registers are
    // spent afterwards.
    for (std::int32_t i = 0; i < in.c; ++i) items.push_back(std::move(r[in.b + i]));
    r[in.a] = Value::array(std::move(items));
    // The size check comes after the array is stored in register a.
    check_size(r[in.a], in.pos);
}

void Interp::step_make_map(const Instr& in, Value* r) {
    const auto& literal = *static_cast<const MapExpr*>(in.node);
    // Built in place, with room for every entry made at once; the keys are
    // distinct and come in key order, so none is looked up.
    // The map's size is summed on the way where its values' sizes are known.
    Value made = Value::empty_map(static_cast<std::size_t>(in.c));
    Map& map = made.map_mut();
    DataSize size;
    // The map's own count is its c entries; add_known_size adds each value's share.
    size.map = static_cast<std::uint64_t>(in.c);
    bool known = true;
    for (const std::uint32_t i : literal.key_order) {
        Value& value = r[in.b + static_cast<std::int32_t>(i)];
        // Once any value's size is unknown, no more sizes are summed, and the whole map is
        // measured by check_size instead.
        known = known && add_known_size(value, size);
        map.add_last(literal.keys[i], value);
    }
    if (known) remember_size(made, size);
    r[in.a] = std::move(made);
    if (known) {
        check_limits(size, in.pos);
    } else {
        check_size(r[in.a], in.pos);
    }
}

// The body of run_frame, in line in the Call instruction.
[[gnu::always_inline]] inline Value Interp::call_frame(const FnDef& fn, Value* frame, Value* this_ptr, Position pos,
                                                       CallerScope* caller_scope) {
    // The depth check comes before the tick, so a call that is too deep counts no operation.
    if (level_ + 1 > max_levels_) throw_error(ErrorKind::StackOverflow, "Stack overflow", pos);
    tick(pos);
    try {
        FrameScope scope(*this, &fn, frame, this_ptr, caller_scope);
        // The level goes up only after FrameScope is built, and the guard brings it down on every
        // exit. A FrameScope that fails to build therefore leaves the level unchanged.
        ++level_;
        struct LevelGuard {
            std::uint32_t& level;
            ~LevelGuard() { --level; }
        } guard{level_};
        // The value goes straight to the caller; the frame is left after.
        try {
            return run_code(*fn.code);
        } catch (FlowSignal& signal) {
            // A FlowSignal out of the body carries the function's result.
            return std::move(signal.value);
        }
    } catch (ScriptError& error) {
        // Errors that cannot be caught only get the call's position. Caught ones get the script's
        // source name if they have none, except InFunctionCall errors, and are then wrapped as an
        // error in a call to this function.
        if (!is_catchable(error.kind())) {
            error.set_position(pos);
            throw;
        }
        if (error.source().empty() && error.kind() != ErrorKind::InFunctionCall) error.set_source(script_.source_name());
        throw ScriptError::wrap_in_call(error, fn.name, fn.is_closure, script_.source_name(), pos);
    }
}

// The same as call_frame, as an ordinary out-of-line function.
Value Interp::run_frame(const FnDef& fn, Value* frame, Value* this_ptr, Position pos, CallerScope* caller_scope) {
    return call_frame(fn, frame, this_ptr, pos, caller_scope);
}

[[gnu::always_inline]] inline void Interp::step_call(const Instr& in, Value* r) {
    const auto& call = *static_cast<const CallExpr*>(in.node);
    const FnDef& fn = *call.script_fn;
    // The frame is sized for the callee's code; the c arguments are taken from consecutive
    // registers starting at b.
    FrameHold hold(stack_, fn.code->frame_size);
    for (std::int32_t i = 0; i < in.c; ++i) hold.frame[i].take(r[in.b + i]);
    // A direct script call, with no this pointer and no caller scope.
    r[in.a] = call_frame(fn, hold.frame, nullptr, call.pos, nullptr);
}

// As eval_call for a native function whose first argument is no variable
// (the result may go to the first argument's register).
void Interp::step_call_native(const Instr& in, Value* r) {
    const auto& call = *static_cast<const CallExpr*>(in.node);
    const auto n = static_cast<std::size_t>(in.c);
    Value* const args = r + in.b;
    PointerBuffer pointers(n);
    // The native function receives pointers to the argument registers themselves, so it can change
    // them in place.
    for (std::size_t i = 0; i < n; ++i) pointers[i] = &args[i];
    Value result = call_native(native_for(call, pointers.data(), n), pointers.data(), n, call.pos);
    // The arguments are cleared before the result is stored. Because of this order, register a may
    // be the first argument's register without the result being lost.
    for (std::size_t i = 0; i < n; ++i) args[i].clear();
    r[in.a] = std::move(result);
}

[[gnu::always_inline]] inline void Interp::assign_op_step(const Instr& in, Value* r) {
    Value* dest = &r[in.a];
    const auto& s = *static_cast<const AssignStmt*>(in.node);
    // A shared variable is changed where it lives, through assignable, not in its register.
    if (dest->is_shared()) dest = &assignable(static_cast<const VariableExpr&>(*s.target));
    const Value& value = r[in.b];
    if (dest->is_int() && value.is_int()) {
        // Adding up is by far the most common, and skips the operator switch.
        if (s.op == BinOp::Add ? int_operator<BinOp::Add>(dest->as_int(), value.as_int(), *dest)
                               : int_operator(s.op, dest->as_int(), value.as_int(), *dest)) {
            return;
        }
    }
    // A nonzero c lets the right-hand value be moved rather than copied.
    op_assign(*dest, s.op, in.c != 0 ? std::move(r[in.b]) : Value(value), s.pos, s.cache);
}

// Each instruction ends by fetching and counting the next one and jumping
// straight to its handler (a jump per handler predicts far better than one
// shared switch).
#define RHAI_NEXT()                                                             \
    do {                                                                        \
        in = ip++;                                                              \
        if ((countdown_ -= in->ticks) < 0) [[unlikely]] count_slowly(*in, code); \
        goto* kHandlers[static_cast<std::size_t>(in->op)];                      \
    } while (false)
// Continues at instruction `target` of this body, counting it as RHAI_NEXT does.
#define RHAI_JUMP(target)      \
    do {                       \
        ip = begin + (target); \
        RHAI_NEXT();           \
    } while (false)

Value Interp::run_code(const Code& code) {
    // The labels must come in the same order as the Op values; the assert below checks only their
    // number.
    static const void* const kHandlers[] = {
        &&Nop, &&LoadUnit, &&Move, &&LoadShared, &&Eval, &&Exec, &&Add, &&Sub, &&Mul, &&Div, &&Mod, &&BitAnd,
        &&BitOr, &&BitXor, &&Eq, &&Ne, &&Lt, &&Le, &&Gt, &&Ge, &&Binary, &&AddK, &&SubK, &&MulK, &&DivK, &&ModK,
        &&BitAndK, &&BitOrK, &&BitXorK, &&EqK, &&NeK, &&LtK, &&LeK, &&GtK, &&GeK, &&Unary, &&Assign, &&AssignOp,
        &&SetGlobal, &&Jump, &&JumpIf, &&JumpEq, &&JumpNe, &&JumpLt, &&JumpLe, &&JumpGt, &&JumpGe, &&JumpEqK,
        &&JumpNeK, &&JumpLtK, &&JumpLeK, &&JumpGtK, &&JumpGeK, &&JumpNotUnit,
        &&ForRange, &&ForPrep, &&ForNext, &&IndexGet, &&PropGet, &&IndexSet, &&PropSet, &&Chain, &&MakeArray,
        &&MakeMap, &&Call, &&CallNative, &&Return,
    };
    static_assert(std::size(kHandlers) == kOpCount);
    Value* const r = slots_;
    const Value* const k = code.constants.data();
    // Registers listed in preset start with their constants before the first instruction runs.
    for (const auto& [reg, constant] : code.preset) r[reg] = k[constant];
    const Instr* const begin = code.instrs.data();
    const Instr* ip = begin;
    const Instr* in = nullptr;
    // Filled by step_exec when a statement run through the tree ends the body.
    Value returned;  // what an instruction run by the tree returns
    RHAI_NEXT();

    // Handlers hold no objects of their own (see above): only expressions,
    // whose temporaries end with them.
Nop:
    RHAI_NEXT();
LoadUnit:
    r[in->a] = Value();
    RHAI_NEXT();
Move:
    r[in->a] = r[in->b];
    RHAI_NEXT();
LoadShared:
    r[in->a] = variable(*static_cast<const VariableExpr*>(in->node));
    RHAI_NEXT();
Eval:
    if (in->a >= 0) {
        r[in->a] = eval(*static_cast<const Expr*>(in->node));
    } else {
        (void)eval(*static_cast<const Expr*>(in->node));
    }
    RHAI_NEXT();
Exec:
    switch (step_exec(*in, r, returned)) {
    case Flow::Normal: RHAI_NEXT();
    case Flow::Break: RHAI_JUMP(in->x);
    case Flow::Continue: RHAI_JUMP(in->c);
    case Flow::Return: return returned;
    }
    RHAI_NEXT();
Add:
    binary_step<BinOp::Add, false>(*in, r, k);
    RHAI_NEXT();
Sub:
    binary_step<BinOp::Sub, false>(*in, r, k);
    RHAI_NEXT();
Mul:
    binary_step<BinOp::Mul, false>(*in, r, k);
    RHAI_NEXT();
Div:
    binary_step<BinOp::Div, false>(*in, r, k);
    RHAI_NEXT();
Mod:
    binary_step<BinOp::Mod, false>(*in, r, k);
    RHAI_NEXT();
BitAnd:
    binary_step<BinOp::BitAnd, false>(*in, r, k);
    RHAI_NEXT();
BitOr:
    binary_step<BinOp::BitOr, false>(*in, r, k);
    RHAI_NEXT();
BitXor:
    binary_step<BinOp::BitXor, false>(*in, r, k);
    RHAI_NEXT();
Eq:
    binary_step<BinOp::Eq, false>(*in, r, k);
    RHAI_NEXT();
Ne:
    binary_step<BinOp::Ne, false>(*in, r, k);
    RHAI_NEXT();
Lt:
    binary_step<BinOp::Lt, false>(*in, r, k);
    RHAI_NEXT();
Le:
    binary_step<BinOp::Le, false>(*in, r, k);
    RHAI_NEXT();
Gt:
    binary_step<BinOp::Gt, false>(*in, r, k);
    RHAI_NEXT();
Ge:
    binary_step<BinOp::Ge, false>(*in, r, k);
    RHAI_NEXT();
Binary:
    // The operator comes from sub, so this handler serves every operator that has no handler of
    // its own.
    r[in->a] = binary_op(static_cast<BinOp>(in->sub), r[in->b], r[in->c], in->pos,
                         static_cast<const BinaryExpr*>(in->node)->cache);
    RHAI_NEXT();
AddK:
    binary_step<BinOp::Add, true>(*in, r, k);
    RHAI_NEXT();
SubK:
    binary_step<BinOp::Sub, true>(*in, r, k);
    RHAI_NEXT();
MulK:
    binary_step<BinOp::Mul, true>(*in, r, k);
    RHAI_NEXT();
DivK:
    binary_step<BinOp::Div, true>(*in, r, k);
    RHAI_NEXT();
ModK:
    binary_step<BinOp::Mod, true>(*in, r, k);
    RHAI_NEXT();
BitAndK:
    binary_step<BinOp::BitAnd, true>(*in, r, k);
    RHAI_NEXT();
BitOrK:
    binary_step<BinOp::BitOr, true>(*in, r, k);
    RHAI_NEXT();
BitXorK:
    binary_step<BinOp::BitXor, true>(*in, r, k);
    RHAI_NEXT();
EqK:
    binary_step<BinOp::Eq, true>(*in, r, k);
    RHAI_NEXT();
NeK:
    binary_step<BinOp::Ne, true>(*in, r, k);
    RHAI_NEXT();
LtK:
    binary_step<BinOp::Lt, true>(*in, r, k);
    RHAI_NEXT();
LeK:
    binary_step<BinOp::Le, true>(*in, r, k);
    RHAI_NEXT();
GtK:
    binary_step<BinOp::Gt, true>(*in, r, k);
    RHAI_NEXT();
GeK:
    binary_step<BinOp::Ge, true>(*in, r, k);
    RHAI_NEXT();
Unary:
    if (in->sub == static_cast<std::uint8_t>(UnOp::Not) && r[in->b].is_bool()) {
        r[in->a].set_bool(!r[in->b].as_bool());
    } else if (in->sub == static_cast<std::uint8_t>(UnOp::Neg) && r[in->b].is_int() && r[in->b].as_int() != INT64_MIN) {
        r[in->a].set_int(-r[in->b].as_int());
    } else {
        r[in->a] = unary_op(static_cast<UnOp>(in->sub), r[in->b], in->pos, static_cast<const UnaryExpr*>(in->node)->cache);
    }
    RHAI_NEXT();
Assign:
    if (r[in->a].is_shared()) {
        // A nonzero c marks the source register as free to move from, here and below.
        assignable(static_cast<const VariableExpr&>(*static_cast<const AssignStmt*>(in->node)->target)) =
            in->c != 0 ? std::move(r[in->b]) : Value(r[in->b]);
    } else if (in->c != 0) {
        r[in->a] = std::move(r[in->b]);
    } else {
        r[in->a] = r[in->b];
    }
    RHAI_NEXT();
AssignOp:
    assign_op_step(*in, r);
    RHAI_NEXT();
SetGlobal:
    // Marks global number b as set, as well as storing its value.
    globals_[static_cast<std::size_t>(in->b)] = r[in->a];
    globals_set_[static_cast<std::size_t>(in->b)] = true;
    RHAI_NEXT();
Jump:
    RHAI_JUMP(in->x);
JumpIf:
    // A non-bool condition is a type error. sub gives the truth value that jumps: 1 jumps on true,
    // 0 on false.
    if (!r[in->a].is_bool()) data_type_error(r[in->a], "bool", in->pos);
    if (r[in->a].as_bool() == (in->sub != 0)) RHAI_JUMP(in->x);
    RHAI_NEXT();
JumpEq:
    // Here c chooses whether a true or a false comparison jumps to x.
    if (compare_step<BinOp::Eq, false>(*in, r, k) == (in->c != 0)) RHAI_JUMP(in->x);
    RHAI_NEXT();
JumpNe:
    if (compare_step<BinOp::Ne, false>(*in, r, k) == (in->c != 0)) RHAI_JUMP(in->x);
    RHAI_NEXT();
JumpLt:
    if (compare_step<BinOp::Lt, false>(*in, r, k) == (in->c != 0)) RHAI_JUMP(in->x);
    RHAI_NEXT();
JumpLe:
    if (compare_step<BinOp::Le, false>(*in, r, k) == (in->c != 0)) RHAI_JUMP(in->x);
    RHAI_NEXT();
JumpGt:
    if (compare_step<BinOp::Gt, false>(*in, r, k) == (in->c != 0)) RHAI_JUMP(in->x);
    RHAI_NEXT();
JumpGe:
    if (compare_step<BinOp::Ge, false>(*in, r, k) == (in->c != 0)) RHAI_JUMP(in->x);
    RHAI_NEXT();
JumpEqK:
    if (compare_step<BinOp::Eq, true>(*in, r, k) == (in->c != 0)) RHAI_JUMP(in->x);
    RHAI_NEXT();
JumpNeK:
    if (compare_step<BinOp::Ne, true>(*in, r, k) == (in->c != 0)) RHAI_JUMP(in->x);
    RHAI_NEXT();
JumpLtK:
    if (compare_step<BinOp::Lt, true>(*in, r, k) == (in->c != 0)) RHAI_JUMP(in->x);
    RHAI_NEXT();
JumpLeK:
    if (compare_step<BinOp::Le, true>(*in, r, k) == (in->c != 0)) RHAI_JUMP(in->x);
    RHAI_NEXT();
JumpGtK:
    if (compare_step<BinOp::Gt, true>(*in, r, k) == (in->c != 0)) RHAI_JUMP(in->x);
    RHAI_NEXT();
JumpGeK:
    if (compare_step<BinOp::Ge, true>(*in, r, k) == (in->c != 0)) RHAI_JUMP(in->x);
    RHAI_NEXT();
JumpNotUnit:
    if (!r[in->a].is_unit()) RHAI_JUMP(in->x);
    RHAI_NEXT();
ForRange:
    // Registers a and b hold the bounds, sub marks an inclusive range, and the loop state starts
    // at register c. Non-integer bounds build the range value through binary_op, and loop_prepare
    // then checks it.
    if (r[in->a].is_int() && r[in->b].is_int()) {
        count_up(r + in->c, r[in->a].as_int(), r[in->b].as_int(), in->sub != 0);
    } else {
        const auto& range = *static_cast<const BinaryExpr*>(in->node);
        r[in->c + kIterable] = binary_op(range.op, r[in->a], r[in->b], range.pos, range.cache);
        loop_prepare(r + in->c, in->pos);
    }
    RHAI_NEXT();
ForPrep:
    loop_prepare(r + in->c, in->pos);
    RHAI_NEXT();
ForNext:
    // Another item jumps to x; a finished loop falls through to the next instruction.
    if (step_for_next(*in, r)) RHAI_JUMP(in->x);
    RHAI_NEXT();
IndexGet:
PropGet:
    step_get(*in, r);
    RHAI_NEXT();
IndexSet:
    // The in-line element write, when it applies; otherwise the general path.
    if (set_element(*in, r)) RHAI_NEXT();
    step_set(*in, r);
    RHAI_NEXT();
PropSet:
    step_set(*in, r);
    RHAI_NEXT();
Chain:
    step_chain(*in, r);
    RHAI_NEXT();
MakeArray:
    step_make_array(*in, r);
    RHAI_NEXT();
MakeMap:
    step_make_map(*in, r);
    RHAI_NEXT();
Call:
    step_call(*in, r);
    RHAI_NEXT();
CallNative:
    step_call_native(*in, r);
    RHAI_NEXT();
Return:
    // A nonzero b lets the result be moved out of its register.
    return in->b != 0 ? std::move(r[in->a]) : r[in->a];
}

#undef RHAI_JUMP
#undef RHAI_NEXT


}  // namespace rhai
