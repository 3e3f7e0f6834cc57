#include <iterator>

#include "rhai/code.hpp"
#include "rhai/interp.hpp"
#include "rhai/text.hpp"

// Running compiled bodies. Each instruction does what walking its part of the
// tree does, in the same order, with the same operations and errors.
namespace rhai {
namespace {

// The loop state registers (see kLoopStateSize).
enum LoopSlot : std::size_t { kIterable, kKind, kCursor, kLast, kCounter };
enum LoopKind : Int { kIntRange, kArrayItems, kStringChars, kBlobBytes, kIteratorItems };

// Integers from `from` up to `to`: `state[kIterable]` says whether one is left.
void count_up(Value* state, Int from, Int to, bool inclusive) {
    const bool empty = inclusive ? from > to : from >= to;
    state[kIterable] = Value::boolean(!empty);
    state[kKind] = Value::integer(kIntRange);
    state[kCursor] = Value::integer(from);
    state[kLast] = Value::integer(empty || inclusive ? to : to - 1);
    state[kCounter] = Value::integer(0);
}

}  // namespace

void Interp::loop_prepare(Value* state, Position pos) {
    const Value& iterable = state[kIterable];
    Int kind = 0;
    Int cursor = 0;
    switch (iterable.type()) {
    case Type::Range:
    case Type::RangeInclusive: {
        const RangeValue r = iterable.as_range();
        count_up(state, r.start, r.end, iterable.type() == Type::RangeInclusive);
        return;
    }
    // Arrays are iterated as a snapshot: the state holds its own reference.
    case Type::Array: kind = kArrayItems; break;
    case Type::String: kind = kStringChars; break;
    case Type::Blob: kind = kBlobBytes; break;
    case Type::Iterator:
        kind = kIteratorItems;
        cursor = static_cast<Int>(iterable.as_iterator().begin());
        break;
    default: throw_error(ErrorKind::For, "For loop expects iterable type", pos);
    }
    state[kKind] = Value::integer(kind);
    state[kCursor] = Value::integer(cursor);
    state[kCounter] = Value::integer(0);
}

bool Interp::loop_next(Value* state, Value& item) {
    const Int cursor = state[kCursor].as_int();
    switch (state[kKind].as_int()) {
    case kIntRange:
        if (!state[kIterable].as_bool()) return false;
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
        item = Value::character(decode_utf8(text, offset));
        state[kCursor] = Value::integer(static_cast<Int>(offset));
        return true;
    }
    case kBlobBytes: {
        const Blob& bytes = state[kIterable].as_blob();
        if (static_cast<std::size_t>(cursor) >= bytes.size()) return false;
        item = Value::integer(bytes[static_cast<std::size_t>(cursor)]);
        break;
    }
    default: {
        auto position = static_cast<std::uint64_t>(cursor);
        if (!state[kIterable].as_iterator().next(position, item)) return false;
        state[kCursor] = Value::integer(static_cast<Int>(position));
        return true;
    }
    }
    state[kCursor] = Value::integer(cursor + 1);
    return true;
}

// r[in.a] = r[in.b] <op> r[in.c], integers on the spot.
template <BinOp kOp>
[[gnu::always_inline]] inline void Interp::binary_step(const Instr& in, Value* r) {
    const Value& a = r[in.b];
    const Value& b = r[in.c];
    if (a.is_int() && b.is_int() && int_operator<kOp>(a.as_int(), b.as_int(), r[in.a])) return;
    const auto& node = *static_cast<const BinaryExpr*>(in.node);
    r[in.a] = binary_op(node.op, a, b, node.pos, node.cache);
}

// Whether r[in.a] <op> r[in.b], which must be a bool, holds.
template <BinOp kOp>
[[gnu::always_inline]] inline bool Interp::compare_step(const Instr& in, const Value* r) {
    const Value& a = r[in.a];
    const Value& b = r[in.b];
    if (a.is_int() && b.is_int()) return int_compare<kOp>(a.as_int(), b.as_int());
    const auto& node = *static_cast<const BinaryExpr*>(in.node);
    const Value v = binary_op(node.op, a, b, node.pos, node.cache);
    if (!v.is_bool()) data_type_error(v, "bool", in.pos);
    return v.as_bool();
}

void Interp::count_slowly(const Instr& in, const Code& code) {
    // Past the window: the operations are counted one by one.
    countdown_ += in.ticks;
    for (std::uint32_t i = 0; i < in.ticks; ++i) tick(code.tick_positions[in.tick_at + i]);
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
#define RHAI_JUMP(target)          \
    do {                           \
        ip = begin + (target);     \
        RHAI_NEXT();               \
    } while (false)

Value Interp::run_code(const Code& code) {
    static const void* const kHandlers[] = {
        &&Nop, &&LoadUnit, &&Move, &&LoadShared, &&Eval, &&Exec, &&Add, &&Sub, &&Mul, &&Div, &&Mod, &&BitAnd,
        &&BitOr, &&BitXor, &&Eq, &&Ne, &&Lt, &&Le, &&Gt, &&Ge, &&Binary, &&Unary, &&Assign, &&AssignOp,
        &&SetGlobal, &&Jump, &&JumpIf, &&JumpEq, &&JumpNe, &&JumpLt, &&JumpLe, &&JumpGt, &&JumpGe, &&JumpNotUnit,
        &&ForRange, &&ForPrep, &&ForNext, &&IndexGet, &&PropGet, &&IndexSet, &&PropSet, &&Call, &&Return,
    };
    static_assert(std::size(kHandlers) == kOpCount);
    Value* const r = slots_;
    for (std::size_t i = 0; i < code.constants.size(); ++i) r[code.constants_at + i] = code.constants[i];
    const Instr* const begin = code.instrs.data();
    const Instr* ip = begin;
    const Instr* in = nullptr;
    RHAI_NEXT();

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
Eval: {
    Value v = eval(*static_cast<const Expr*>(in->node));
    if (in->a >= 0) r[in->a] = std::move(v);
    RHAI_NEXT();
}
Exec: {
    Value out;
    switch (exec(*static_cast<const Stmt*>(in->node), out)) {
    case Flow::Normal:
        if (in->a >= 0) r[in->a] = std::move(out);
        RHAI_NEXT();
    case Flow::Break:
        if (in->x < 0) return out;
        if (in->b >= 0) r[in->b] = std::move(out);
        RHAI_JUMP(in->x);
    case Flow::Continue:
        if (in->c < 0) return out;
        RHAI_JUMP(in->c);
    case Flow::Return: return out;
    }
    RHAI_NEXT();
}
Add:
    binary_step<BinOp::Add>(*in, r);
    RHAI_NEXT();
Sub:
    binary_step<BinOp::Sub>(*in, r);
    RHAI_NEXT();
Mul:
    binary_step<BinOp::Mul>(*in, r);
    RHAI_NEXT();
Div:
    binary_step<BinOp::Div>(*in, r);
    RHAI_NEXT();
Mod:
    binary_step<BinOp::Mod>(*in, r);
    RHAI_NEXT();
BitAnd:
    binary_step<BinOp::BitAnd>(*in, r);
    RHAI_NEXT();
BitOr:
    binary_step<BinOp::BitOr>(*in, r);
    RHAI_NEXT();
BitXor:
    binary_step<BinOp::BitXor>(*in, r);
    RHAI_NEXT();
Eq:
    binary_step<BinOp::Eq>(*in, r);
    RHAI_NEXT();
Ne:
    binary_step<BinOp::Ne>(*in, r);
    RHAI_NEXT();
Lt:
    binary_step<BinOp::Lt>(*in, r);
    RHAI_NEXT();
Le:
    binary_step<BinOp::Le>(*in, r);
    RHAI_NEXT();
Gt:
    binary_step<BinOp::Gt>(*in, r);
    RHAI_NEXT();
Ge:
    binary_step<BinOp::Ge>(*in, r);
    RHAI_NEXT();
Binary: {
    const auto& node = *static_cast<const BinaryExpr*>(in->node);
    r[in->a] = binary_op(node.op, r[in->b], r[in->c], node.pos, node.cache);
    RHAI_NEXT();
}
Unary: {
    const Value& v = r[in->b];
    const auto op = static_cast<UnOp>(in->sub);
    if (op == UnOp::Not && v.is_bool()) {
        r[in->a].set_bool(!v.as_bool());
    } else if (op == UnOp::Neg && v.is_int() && v.as_int() != INT64_MIN) {
        r[in->a].set_int(-v.as_int());
    } else {
        const auto& node = *static_cast<const UnaryExpr*>(in->node);
        r[in->a] = unary_op(op, v, node.pos, node.cache);
    }
    RHAI_NEXT();
}
Assign: {
    Value* dest = &r[in->a];
    if (dest->is_shared()) {
        const auto& s = *static_cast<const AssignStmt*>(in->node);
        dest = &assignable(static_cast<const VariableExpr&>(*s.target));
    }
    if (in->c != 0) {
        *dest = std::move(r[in->b]);
    } else {
        *dest = r[in->b];
    }
    RHAI_NEXT();
}
AssignOp: {
    Value* dest = &r[in->a];
    const auto& s = *static_cast<const AssignStmt*>(in->node);
    if (dest->is_shared()) dest = &assignable(static_cast<const VariableExpr&>(*s.target));
    const Value& value = r[in->b];
    if (!dest->is_int() || !value.is_int() || !int_operator(s.op, dest->as_int(), value.as_int(), *dest)) {
        op_assign(*dest, s.op, in->c != 0 ? std::move(r[in->b]) : Value(value), s.pos, s.cache);
    }
    RHAI_NEXT();
}
SetGlobal:
    globals_[static_cast<std::size_t>(in->b)] = r[in->a];
    globals_set_[static_cast<std::size_t>(in->b)] = true;
    RHAI_NEXT();
Jump:
    RHAI_JUMP(in->x);
JumpIf: {
    const Value& v = r[in->a];
    if (!v.is_bool()) data_type_error(v, "bool", in->pos);
    if (v.as_bool() == (in->sub != 0)) RHAI_JUMP(in->x);
    RHAI_NEXT();
}
JumpEq:
    if (compare_step<BinOp::Eq>(*in, r) == (in->c != 0)) RHAI_JUMP(in->x);
    RHAI_NEXT();
JumpNe:
    if (compare_step<BinOp::Ne>(*in, r) == (in->c != 0)) RHAI_JUMP(in->x);
    RHAI_NEXT();
JumpLt:
    if (compare_step<BinOp::Lt>(*in, r) == (in->c != 0)) RHAI_JUMP(in->x);
    RHAI_NEXT();
JumpLe:
    if (compare_step<BinOp::Le>(*in, r) == (in->c != 0)) RHAI_JUMP(in->x);
    RHAI_NEXT();
JumpGt:
    if (compare_step<BinOp::Gt>(*in, r) == (in->c != 0)) RHAI_JUMP(in->x);
    RHAI_NEXT();
JumpGe:
    if (compare_step<BinOp::Ge>(*in, r) == (in->c != 0)) RHAI_JUMP(in->x);
    RHAI_NEXT();
JumpNotUnit:
    if (!r[in->a].is_unit()) RHAI_JUMP(in->x);
    RHAI_NEXT();
ForRange: {
    const Value& from = r[in->a];
    const Value& to = r[in->b];
    Value* state = r + in->c;
    if (from.is_int() && to.is_int()) {
        count_up(state, from.as_int(), to.as_int(), in->sub != 0);
    } else {
        const auto& node = *static_cast<const BinaryExpr*>(in->node);
        state[kIterable] = binary_op(node.op, from, to, node.pos, node.cache);
        loop_prepare(state, in->pos);
    }
    RHAI_NEXT();
}
ForPrep:
    loop_prepare(r + in->c, in->pos);
    RHAI_NEXT();
ForNext: {
    Value* state = r + in->c;
    Value& variable = r[in->a];
    if (state[kKind].as_int() == kIntRange && !variable.is_shared()) {
        // Counting integers, the common case, in line.
        if (!state[kIterable].as_bool()) RHAI_NEXT();
        const Int i = state[kCursor].as_int();
        if (i == state[kLast].as_int()) {
            state[kIterable].set_bool(false);
        } else {
            state[kCursor].set_int(i + 1);
        }
        tick(in->pos);
        variable.set_int(i);
    } else {
        Value item;
        if (!loop_next(state, item)) RHAI_NEXT();
        tick(in->pos);
        set_loop_variable(in->a, std::move(item));
    }
    const Int counter = state[kCounter].as_int();
    if (in->b >= 0) set_loop_variable(in->b, Value::integer(counter));
    state[kCounter].set_int(counter + 1);
    RHAI_JUMP(in->x);
}
IndexGet:
PropGet: {
    const auto& chain = *static_cast<const ChainExpr*>(in->node);
    const ChainStep& step = chain.steps[0];
    const Value& root = r[in->b];
    if (step.elvis && root.is_unit()) {
        r[in->a] = Value();
    } else {
        Value temp;
        const Value* v =
            in->op == Op::IndexGet ? read_index(root, r[in->c], temp, step.pos) : read_property(root, step, temp);
        r[in->a] = v == &temp ? std::move(temp) : *v;
    }
    RHAI_NEXT();
}
IndexSet:
PropSet: {
    const auto& s = *static_cast<const AssignStmt*>(in->node);
    const ChainStep& step = static_cast<const ChainExpr&>(*s.target).steps[0];
    Value value = in->x != 0 ? std::move(r[in->b]) : r[in->b];
    Value& root = r[in->a];
    if (!step.elvis || !root.is_unit()) {
        if (in->op == Op::IndexSet) {
            set_index(root, r[in->c], step, s, value);
        } else {
            set_property(root, step, s, value);
        }
    }
    RHAI_NEXT();
}
Call: {
    const auto& call = *static_cast<const CallExpr*>(in->node);
    const FnDef& fn = *call.script_fn;
    FrameHold hold(stack_, fn.code->frame_size);
    for (std::int32_t i = 0; i < in->c; ++i) hold.frame[i] = std::move(r[in->b + i]);
    r[in->a] = run_frame(fn, hold.frame, nullptr, call.pos, nullptr);
    RHAI_NEXT();
}
Return:
    return in->b != 0 ? std::move(r[in->a]) : r[in->a];
}

#undef RHAI_JUMP
#undef RHAI_NEXT

}  // namespace rhai
