/*
 * Translates a body's syntax tree into the flat instruction list of a Code object, with one
 * Compiler pass per body. Registers below slot_count are variable slots. Temporaries are taken
 * stack-wise above them and released when each expression or statement ends, and constants first
 * appear as negative operands that later get preset registers above the frame. Each operation the
 * tree walk would count is queued in pending_ and attached to the next emitted instruction, so
 * jump targets go through label() to keep counts on the right path. Forward jumps are collected in
 * lists and patched once their target exists, and a stack of loops holds break and continue lists
 * that also cover statements handed to the tree as Exec. After the body, shorten_returns rewrites
 * jumps and moves into returns, and only then does place_constants give constants their registers.
 */
#include <algorithm>

#include "rhai/ast.hpp"
#include "rhai/code.hpp"

// From the syntax tree to the compiled form. Every construct either gets
// instructions that count, act and fail exactly as the tree walk of it does,
// or runs through the tree from an Eval / Exec instruction.
namespace rhai {
namespace {

// Destination meaning the value is discarded. It equals the encoding of constant 0, but it only
// ever stands as a destination or as an Exec's loop destination, fields that place_constants never
// rewrites.
constexpr std::int32_t kDrop = -1;

// compile_body uses each instance for a single body() call; it keeps only bookkeeping for
// temporaries, queued ticks and open loops while writing into the caller's Code.
class Compiler {
public:
    // slot_count is both the first temporary's register and the starting frame size. captured is
    // indexed by slot, and slots past its end count as not captured; top_level lets let statements
    // with a global index publish their value.
    Compiler(Code& code, std::uint32_t slot_count, const std::vector<bool>& captured, bool top_level)
        : code_(code),
          captured_(captured),
          top_level_(top_level),
          first_temp_(static_cast<std::int32_t>(slot_count)),
          next_temp_(first_temp_) {
        code_.frame_size = slot_count;
    }

    // The whole block is compiled into one fresh temporary, which is returned with b = 1 to mark
    // it as a temporary. shorten_returns must run before place_constants, because it copies
    // still-negative constant operands into Return instructions, which place_constants then gives
    // registers.
    void body(const BlockStmt& block) {
        const std::int32_t result = temp();
        block_body(block, result);
        Instr& ret = emit(Op::Return);
        ret.a = result;
        ret.b = 1;
        shorten_returns();
        place_constants();
    }

private:
    // An open compiled loop. dst is where its value goes, or kDrop. breaks and continues hold
    // indexes of Jump or Exec instructions to patch: breaks to the loop's exit and continues to
    // the start of the next round.
    struct Loop {
        std::int32_t dst;
        std::vector<std::size_t> breaks;
        std::vector<std::size_t> continues;
    };

    // --- registers and emission ---------------------------------------------

    std::int32_t temp() {
        // next_temp_ only grows here and is wound back to a saved mark by into, condition and
        // stmt, so frame_size keeps the deepest point reached.
        const std::int32_t t = next_temp_++;
        code_.frame_size = std::max(code_.frame_size, static_cast<std::uint32_t>(next_temp_));
        return t;
    }
    // Returns the first of n consecutive registers; with n = 0 it returns next_temp_ without
    // taking any.
    std::int32_t temps(std::int32_t n) {
        const std::int32_t first = next_temp_;
        for (std::int32_t i = 0; i < n; ++i) temp();
        return first;
    }

    // Constants are numbered ~0, ~1, ... until the frame's size is known.
    std::int32_t constant(const Value& v) {
        // Every call appends, even for an equal value. The first constant becomes operand ~0 = -1
        // and the third ~2 = -3, so a negative operand is a constant and a nonnegative one is a
        // register.
        code_.constants.push_back(v);
        return ~static_cast<std::int32_t>(code_.constants.size() - 1);
    }

    // Gives the constants that operands read from registers their registers
    // above the temporaries.
    void place_constants() {
        // registers maps each constant index to its register, -1 until first read. With frame_size
        // 5, the first operand ~2 gets register 5, preset gets (5, 2) and frame_size becomes 6;
        // later reads of ~2 reuse register 5.
        std::vector<std::int32_t> registers(code_.constants.size(), -1);
        auto place = [&](std::int32_t& operand) {
            if (operand >= 0) return;
            std::int32_t& reg = registers[static_cast<std::size_t>(~operand)];
            if (reg < 0) {
                reg = static_cast<std::int32_t>(code_.frame_size++);
                code_.preset.emplace_back(static_cast<std::uint32_t>(reg), static_cast<std::uint32_t>(~operand));
            }
            operand = reg;
        };
        // Only fields that an op reads as a register operand are rewritten. Destinations stay as
        // they are, and the K forms keep their constant as a plain index (c for AddK..GeK, b for
        // JumpEqK..JumpGeK) that is not placed.
        for (Instr& in : code_.instrs) {
            switch (in.op) {
            case Op::Move:
            case Op::Unary:
            case Op::Assign:
            case Op::AssignOp:
            case Op::PropSet: place(in.b); break;
            case Op::IndexGet: place(in.c); break;
            case Op::IndexSet:
                place(in.b);
                place(in.c);
                break;
            case Op::Return: place(in.a); break;
            default:
                // These ranges rely on the order of Op's enumerators: Add through Binary, AddK
                // through GeK and both compare-jump families must each be contiguous.
                if (in.op >= Op::Add && in.op <= Op::Binary) {
                    place(in.b);
                    place(in.c);
                } else if (in.op >= Op::AddK && in.op <= Op::GeK) {
                    place(in.b);
                } else if ((in.op >= Op::JumpEq && in.op <= Op::JumpGe) || in.op == Op::ForRange) {
                    place(in.a);
                    place(in.b);
                } else if (in.op >= Op::JumpEqK && in.op <= Op::JumpGeK) {
                    place(in.a);
                }
                break;
            }
        }
    }

    // A jump to a return that counts nothing returns at once, and a move
    // into the register that the next instruction returns returns the moved
    // value itself, when nothing else goes to that return. The operations
    // counted and the value returned stay the same.
    void shorten_returns() {
        std::vector<Instr>& code = code_.instrs;
        // Marks every index that a jump, a ForNext, or an Exec's patched break (x) or continue (c)
        // can reach, with one spare entry past the last instruction. An unpatched Exec still holds
        // -1 there, hence the checks.
        std::vector<bool> target(code.size() + 1, false);
        for (const Instr& in : code) {
            if (in.op == Op::Exec) {
                if (in.x >= 0) target[static_cast<std::size_t>(in.x)] = true;
                if (in.c >= 0) target[static_cast<std::size_t>(in.c)] = true;
            } else if (in.op == Op::Jump || in.op == Op::JumpIf || (in.op >= Op::JumpEq && in.op <= Op::JumpNotUnit) ||
                       in.op == Op::ForNext) {
                target[static_cast<std::size_t>(in.x)] = true;
            }
        }
        // A Jump whose target is a Return carrying no ticks becomes that Return, with the same
        // operand and temporary flag. Since the target counted nothing, counts are unchanged.
        for (Instr& in : code) {
            if (in.op != Op::Jump) continue;
            const Instr& to = code[static_cast<std::size_t>(in.x)];
            if (to.op != Op::Return || to.ticks != 0) continue;
            in.op = Op::Return;
            in.a = to.a;
            in.b = to.b;
        }
        // Example: Move t5 <- x; Return t5 becomes Return x with b = 0, because x's slot lies
        // below first_temp_ and its value must not be taken. The Return must not be a jump target,
        // and the Move must write a temporary so that no variable loses an assignment.
        for (std::size_t i = 0; i + 1 < code.size(); ++i) {
            Instr& move = code[i];
            const Instr& ret = code[i + 1];
            if (move.op != Op::Move || ret.op != Op::Return || ret.ticks != 0 || target[i + 1]) continue;
            if (ret.a != move.a || ret.b == 0 || move.a < first_temp_) continue;
            move.op = Op::Return;
            move.a = move.b;
            // A constant source is still negative here, so it gets b = 0 and place_constants later
            // gives the Return's operand a register.
            move.b = move.b >= first_temp_ ? 1 : 0;
        }
    }

    // Maps an operator to its dedicated instruction; every other operator goes to the generic
    // Binary op, which finds the operator in sub.
    static Op value_op(BinOp op) {
        switch (op) {
        case BinOp::Add: return Op::Add;
        case BinOp::Sub: return Op::Sub;
        case BinOp::Mul: return Op::Mul;
        case BinOp::Div: return Op::Div;
        case BinOp::Mod: return Op::Mod;
        case BinOp::BitAnd: return Op::BitAnd;
        case BinOp::BitOr: return Op::BitOr;
        case BinOp::BitXor: return Op::BitXor;
        case BinOp::Eq: return Op::Eq;
        case BinOp::Ne: return Op::Ne;
        case BinOp::Lt: return Op::Lt;
        case BinOp::Le: return Op::Le;
        case BinOp::Gt: return Op::Gt;
        case BinOp::Ge: return Op::Ge;
        default: return Op::Binary;
        }
    }
    // Relies on JumpEq..JumpGe following the same order as BinOp::Eq..Ge; condition calls it only
    // for operators in that range.
    static Op jump_op(BinOp op) {
        return static_cast<Op>(static_cast<int>(Op::JumpEq) + (static_cast<int>(op) - static_cast<int>(BinOp::Eq)));
    }

    // Queues one counted operation, charged to whichever instruction is emitted next.
    void tick(Position pos) { pending_.push_back(pos); }

    // Queued ticks become the run tick_positions[tick_at, tick_at + ticks) of the new instruction.
    // The returned reference lives only until the next emit, which may reallocate instrs, so
    // callers fill it in first.
    Instr& emit(Op op) {
        Instr in;
        in.op = op;
        in.tick_at = static_cast<std::uint32_t>(code_.tick_positions.size());
        in.ticks = static_cast<std::uint16_t>(pending_.size());
        code_.tick_positions.insert(code_.tick_positions.end(), pending_.begin(), pending_.end());
        pending_.clear();
        code_.instrs.push_back(in);
        return code_.instrs.back();
    }

    // The index of the next instruction, a jump target: operations counted on
    // the way here belong to the path before it.
    std::size_t label() {
        // Without the Nop, queued ticks would attach to the instruction at the target and be
        // counted again by every jump that arrives there.
        if (!pending_.empty()) emit(Op::Nop);
        return code_.instrs.size();
    }
    void land(const std::vector<std::size_t>& jumps) { land_at(jumps, label()); }
    void land_at(const std::vector<std::size_t>& jumps, std::size_t target) {
        // Patches the x field, which Jump, JumpIf, the compare jumps, JumpNotUnit and an Exec's
        // break all use as their target.
        for (const std::size_t at : jumps) code_.instrs[at].x = static_cast<std::int32_t>(target);
    }
    std::size_t jump(Op op) {
        emit(op);
        return code_.instrs.size() - 1;
    }

    bool captured(std::int32_t slot) const {
        return static_cast<std::size_t>(slot) < captured_.size() && captured_[static_cast<std::size_t>(slot)];
    }
    // A variable readable in place: its slot never holds a shared cell.
    bool plain_variable(const Expr& e) const {
        if (e.kind != ExprKind::Variable) return false;
        const auto& v = static_cast<const VariableExpr&>(e);
        return v.slot >= 0 && !captured(v.slot);
    }
    // A variable or a constant: reading it runs nothing that could assign a variable.
    static bool reads_only(const Expr& e) { return e.kind == ExprKind::Variable || e.kind == ExprKind::Constant; }
    // The one index or property step of a chain, if that is all it is.
    static const ChainStep* single_step(const ChainExpr& chain) {
        // Method calls are excluded, so only x[i] and x.p forms get the dedicated get and set
        // instructions.
        if (chain.steps.size() != 1 || chain.steps[0].kind == ChainStep::Kind::Method) return nullptr;
        return &chain.steps[0];
    }

    // --- expressions -----------------------------------------------------------

    // The operand of `e`'s value: the variable's slot or the constant itself
    // when it can be read in place, else a temporary holding it.
    std::int32_t operand(const Expr& e) {
        // Each in-place case queues the same tick that into would, so counting does not depend on
        // whether a temporary was used.
        if (e.kind == ExprKind::Constant) {
            tick(e.pos);
            return constant(static_cast<const ConstantExpr&>(e).value);
        }
        if (plain_variable(e)) {
            tick(e.pos);
            return static_cast<const VariableExpr&>(e).slot;
        }
        // The temporary stays taken after into returns and is released when the caller restores
        // its own mark.
        const std::int32_t t = temp();
        into(e, t);
        return t;
    }

    // The two operands of a binary operator: the left one in place only when
    // evaluating the right one cannot change it.
    std::pair<std::int32_t, std::int32_t> operands(const BinaryExpr& e) {
        // Example: in x + f(y), x is first copied into a temporary, so the operation sees x as it
        // was before the call ran. In x + 1, both operands are read in place.
        std::int32_t l = 0;
        if (reads_only(*e.rhs)) {
            l = operand(*e.lhs);
        } else {
            l = temp();
            into(*e.lhs, l);
        }
        return {l, operand(*e.rhs)};
    }

    void fallback(const Expr& e, std::int32_t dst) {
        // Hands the node to the tree walk. No tick is queued here because the tree walk counts the
        // node's own operations, and ticks already queued ride on the Eval.
        Instr& in = emit(Op::Eval);
        in.a = dst;
        in.node = &e;
    }

    // Evaluates `e` into register `dst`.
    void into(const Expr& e, std::int32_t dst) {
        // Every temporary taken while evaluating e is released on exit, so dst must already be
        // allocated by the caller or be a variable slot.
        const std::int32_t mark = next_temp_;
        switch (e.kind) {
        case ExprKind::Constant: {
            tick(e.pos);
            Instr& in = emit(Op::Move);
            in.a = dst;
            in.b = constant(static_cast<const ConstantExpr&>(e).value);
            break;
        }
        case ExprKind::Variable: {
            const auto& v = static_cast<const VariableExpr&>(e);
            // A variable without a frame slot is left to the tree walk.
            if (v.slot < 0) {
                fallback(e, dst);
                break;
            }
            tick(e.pos);
            // A captured slot holds a shared cell, so it is read through LoadShared rather than
            // copied.
            Instr& in = emit(captured(v.slot) ? Op::LoadShared : Op::Move);
            in.a = dst;
            in.b = v.slot;
            in.node = &v;
            break;
        }
        case ExprKind::Binary: binary(static_cast<const BinaryExpr&>(e), dst); break;
        case ExprKind::Unary: {
            const auto& u = static_cast<const UnaryExpr&>(e);
            tick(e.pos);
            const std::int32_t v = operand(*u.operand);
            Instr& in = emit(Op::Unary);
            in.a = dst;
            in.b = v;
            in.sub = static_cast<std::uint8_t>(u.op);
            in.pos = u.pos;
            in.node = &u;
            break;
        }
        case ExprKind::Chain: {
            const auto& chain = static_cast<const ChainExpr&>(e);
            // Only chains rooted in a variable that is readable in place are compiled; a chain on
            // a captured or slotless variable goes to the tree.
            if (!plain_variable(*chain.root)) {
                fallback(e, dst);
                break;
            }
            const ChainStep* step = single_step(chain);
            if (step == nullptr) {
                // The index values and arguments first, then the steps one by one.
                tick(e.pos);
                // value_count consecutive registers hold, in step order, each index value followed
                // by that step's arguments, and Chain finds them from base.
                const std::int32_t base = temps(static_cast<std::int32_t>(chain.value_count));
                std::int32_t k = base;
                for (const ChainStep& s : chain.steps) {
                    if (s.kind == ChainStep::Kind::Index) into(*s.index, k++);
                    for (const ExprPtr& arg : s.args) into(*arg, k++);
                }
                Instr& in = emit(Op::Chain);
                in.a = dst;
                in.b = static_cast<const VariableExpr&>(*chain.root).slot;
                in.c = base;
                in.node = &chain;
                break;
            }
            // `x[i]`, `x.p`: the index first, then the step on the variable.
            tick(e.pos);
            // A property step has no index value, so c is 0 and is never placed as an operand.
            const std::int32_t index = step->kind == ChainStep::Kind::Index ? operand(*step->index) : 0;
            tick(step->pos);
            // At least the chain's tick and the step's tick are queued, so the single IndexGet or
            // PropGet carries both.
            Instr& in = emit(step->kind == ChainStep::Kind::Index ? Op::IndexGet : Op::PropGet);
            in.a = dst;
            in.b = static_cast<const VariableExpr&>(*chain.root).slot;
            in.c = index;
            in.pos = step->pos;
            in.node = &chain;
            break;
        }
        case ExprKind::Array:
        case ExprKind::Map: {
            const bool is_array = e.kind == ExprKind::Array;
            const std::vector<ExprPtr>& items =
                is_array ? static_cast<const ArrayExpr&>(e).items : static_cast<const MapExpr&>(e).values;
            tick(e.pos);
            const auto n = static_cast<std::int32_t>(items.size());
            // The elements fill n consecutive temporaries from base in source order, with c giving
            // the count; for a map only the values are evaluated here.
            const std::int32_t base = temps(n);
            for (std::int32_t i = 0; i < n; ++i) into(*items[static_cast<std::size_t>(i)], base + i);
            Instr& in = emit(is_array ? Op::MakeArray : Op::MakeMap);
            in.a = dst;
            in.b = base;
            in.c = n;
            in.pos = e.pos;
            in.node = &e;
            break;
        }
        case ExprKind::Statement:
            // A block, `if`, `switch` or loop as a value; a jump leaving it
            // makes its whole statement run through the tree instead.
            tick(e.pos);
            stmt(*static_cast<const StatementExpr&>(e).stmt, dst);
            break;
        case ExprKind::Call: {
            const auto& c = static_cast<const CallExpr&>(e);
            // A null script_fn selects CallNative. Calls with caller_scope or a special kind
            // always go to the tree walk.
            const bool native = c.script_fn == nullptr;
            // A native function that changes its first argument changes a
            // variable given there, which the tree does.
            if (c.caller_scope || c.special != Special::None ||
                (native && !c.args.empty() && c.args[0]->kind == ExprKind::Variable)) {
                fallback(e, dst);
                break;
            }
            tick(e.pos);
            const auto n = static_cast<std::int32_t>(c.args.size());
            // The first argument may go where the value will: the call
            // takes the arguments out of their registers before it writes it.
            const bool in_place = n > 0 && dst >= first_temp_ && dst + 1 == next_temp_;
            const std::int32_t base = in_place ? dst : temps(n);
            if (in_place) temps(n - 1);
            for (std::int32_t i = 0; i < n; ++i) into(*c.args[static_cast<std::size_t>(i)], base + i);
            Instr& in = emit(native ? Op::CallNative : Op::Call);
            in.a = dst;
            in.b = base;
            in.c = n;
            in.pos = c.pos;
            in.node = &c;
            break;
        }
        default: fallback(e, dst); break;
        }
        next_temp_ = mark;
    }

    void binary(const BinaryExpr& e, std::int32_t dst) {
        tick(e.pos);
        switch (e.op) {
        case BinOp::And:
        case BinOp::Or: {
            // Both sides must be bools; the value is the answer.
            const bool is_and = e.op == BinOp::And;
            std::vector<std::size_t> decided;
            condition(*e.lhs, !is_and, decided);
            condition(*e.rhs, !is_and, decided);
            Instr& fall = emit(Op::Move);
            fall.a = dst;
            fall.b = constant(Value::boolean(is_and));
            const std::size_t end = jump(Op::Jump);
            land(decided);
            Instr& short_cut = emit(Op::Move);
            short_cut.a = dst;
            short_cut.b = constant(Value::boolean(!is_and));
            land({end});
            return;
        }
        case BinOp::Coalesce: {
            // dst takes the left value, JumpNotUnit tests it, and its jump lands past the right
            // side's code, which otherwise overwrites dst.
            into(*e.lhs, dst);
            Instr& test = emit(Op::JumpNotUnit);
            test.a = dst;
            const std::size_t at = code_.instrs.size() - 1;
            into(*e.rhs, dst);
            land({at});
            return;
        }
        default: {
            const auto [l, r] = operands(e);
            Op op = value_op(e.op);
            std::int32_t right = r;
            // With a constant right operand and a dedicated op, the K form is found by the offset
            // from Add to AddK, and c holds the constant's index instead of a register. Example: x
            // + 1 with 1 as constant 3 gives AddK with b = x's slot and c = 3. Binary keeps the
            // negative operand for place_constants.
            if (r < 0 && op != Op::Binary) {
                op = static_cast<Op>(static_cast<int>(op) - static_cast<int>(Op::Add) + static_cast<int>(Op::AddK));
                right = ~r;
            }
            Instr& in = emit(op);
            in.a = dst;
            in.b = l;
            in.c = right;
            in.sub = static_cast<std::uint8_t>(e.op);
            in.pos = e.pos;
            in.node = &e;
            return;
        }
        }
    }

    // Jumps (recorded in `jumps`) when `e`, which must be a bool, is `when`.
    void condition(const Expr& e, bool when, std::vector<std::size_t>& jumps) {
        const std::int32_t mark = next_temp_;
        if (e.kind == ExprKind::Binary) {
            const auto& b = static_cast<const BinaryExpr&>(e);
            // A comparison becomes one compare-and-jump, with c recording which outcome jumps; a
            // constant right side switches to the K form with b holding its index.
            if (b.op >= BinOp::Eq && b.op <= BinOp::Ge) {
                tick(e.pos);
                const auto [l, r] = operands(b);
                Op op = jump_op(b.op);
                std::int32_t right = r;
                if (r < 0) {
                    op = static_cast<Op>(static_cast<int>(op) - static_cast<int>(Op::JumpEq) + static_cast<int>(Op::JumpEqK));
                    right = ~r;
                }
                Instr& in = emit(op);
                in.a = l;
                in.b = right;
                in.c = when ? 1 : 0;
                in.sub = static_cast<std::uint8_t>(b.op);
                in.pos = b.pos;
                in.node = &b;
                jumps.push_back(code_.instrs.size() - 1);
                next_temp_ = mark;
                return;
            }
            if (b.op == BinOp::And || b.op == BinOp::Or) {
                // The operator's own operation, then each side as a condition.
                tick(e.pos);
                const bool is_and = b.op == BinOp::And;
                if (when == !is_and) {
                    // `a && b` false when either is; `a || b` true when either is.
                    condition(*b.lhs, when, jumps);
                    condition(*b.rhs, when, jumps);
                } else {
                    // Example: a || b with when = false. a being true decides the answer, so that
                    // jump lands after b's test; otherwise the jump is taken when b is false.
                    std::vector<std::size_t> decided;
                    condition(*b.lhs, !when, decided);
                    condition(*b.rhs, when, jumps);
                    land(decided);
                }
                return;
            }
        }
        // Any other expression is evaluated into a temporary and tested by JumpIf, whose sub holds
        // the outcome that jumps.
        const std::int32_t t = temp();
        into(e, t);
        Instr& in = emit(Op::JumpIf);
        in.a = t;
        in.sub = when ? 1 : 0;
        in.pos = e.pos;
        jumps.push_back(code_.instrs.size() - 1);
        next_temp_ = mark;
    }

    // --- statements ------------------------------------------------------------

    void exec_fallback(const Stmt& s, std::int32_t dst) {
        // Inside a compiled loop, the Exec is listed in both the loop's breaks and continues, so a
        // break or continue raised by the tree run can leave through x or c, and b carries the
        // loop's destination. Outside any loop, b stays kDrop and -1 in x and c marks them
        // unpatched.
        Instr& in = emit(Op::Exec);
        in.a = dst;
        in.node = &s;
        in.b = kDrop;
        in.x = -1;
        in.c = -1;
        if (!loops_.empty()) {
            Loop& loop = loops_.back();
            in.b = loop.dst;
            loop.breaks.push_back(code_.instrs.size() - 1);
            loop.continues.push_back(code_.instrs.size() - 1);
        }
    }

    void unit(std::int32_t dst) {
        // Nothing is stored when the value is dropped, but queued ticks still need an instruction
        // to carry them, hence the Nop.
        if (dst == kDrop) {
            if (!pending_.empty()) emit(Op::Nop);
            return;
        }
        emit(Op::LoadUnit).a = dst;
    }

    void block_body(const BlockStmt& b, std::int32_t dst) {
        if (b.body.empty()) return unit(dst);
        // Only the last statement produces the block's value; earlier values are dropped.
        for (std::size_t i = 0; i < b.body.size(); ++i) stmt(*b.body[i], i + 1 == b.body.size() ? dst : kDrop);
    }

    void stmt(const Stmt& s, std::int32_t dst) {
        // Restoring next_temp_ on exit also frees a for loop's state registers once that loop is
        // compiled.
        const std::int32_t mark = next_temp_;
        if (s.guard) {
            exec_fallback(s, dst);
            return;
        }
        switch (s.kind) {
        case StmtKind::Expr: {
            tick(s.pos);
            // A dropped value still needs somewhere to go, so a temporary takes it and is freed at
            // the end.
            into(*static_cast<const ExprStmt&>(s).expr, dst == kDrop ? temp() : dst);
            break;
        }
        case StmtKind::Let: {
            const auto& let = static_cast<const LetStmt&>(s);
            tick(s.pos);
            if (let.value) {
                into(*let.value, let.slot);
            } else {
                emit(Op::LoadUnit).a = let.slot;
            }
            // At top level, a let with a global index also copies the slot out with SetGlobal
            // after the slot is set.
            if (top_level_ && let.global_index >= 0) {
                Instr& in = emit(Op::SetGlobal);
                in.a = let.slot;
                in.b = let.global_index;
            }
            unit(dst);
            break;
        }
        case StmtKind::Assign: assign(static_cast<const AssignStmt&>(s), dst); break;
        case StmtKind::Block:
            tick(s.pos);
            block_body(static_cast<const BlockStmt&>(s), dst);
            break;
        case StmtKind::If: {
            const auto& i = static_cast<const IfStmt&>(s);
            tick(s.pos);
            std::vector<std::size_t> otherwise;
            // otherwise collects the jumps taken when the condition is false.
            condition(*i.condition, false, otherwise);
            stmt(*i.then_branch, dst);
            if (!i.else_branch && dst == kDrop) {
                land(otherwise);  // nothing to do otherwise
                break;
            }
            // With an else branch or a kept value, the then branch jumps over the other side,
            // which writes () into dst when there is no else.
            const std::size_t end = jump(Op::Jump);
            land(otherwise);
            if (i.else_branch) {
                stmt(*i.else_branch, dst);
            } else {
                unit(dst);
            }
            land({end});
            break;
        }
        case StmtKind::While: loop_while(static_cast<const WhileStmt&>(s), dst); break;
        case StmtKind::Do: loop_do(static_cast<const DoStmt&>(s), dst); break;
        case StmtKind::For: loop_for(static_cast<const ForStmt&>(s), dst); break;
        case StmtKind::Break:
        case StmtKind::Continue: {
            if (loops_.empty()) {
                exec_fallback(s, dst);
                break;
            }
            const auto& j = static_cast<const JumpStmt&>(s);
            tick(s.pos);
            Loop& loop = loops_.back();
            if (s.kind == StmtKind::Break) {
                if (j.value) {
                    // A break's value goes to the loop's destination before the jump, or to a
                    // throwaway temporary if the loop's value is dropped; close_loop and land
                    // patch these jumps.
                    into(*j.value, loop.dst == kDrop ? temp() : loop.dst);
                } else {
                    unit(loop.dst);
                }
                loop.breaks.push_back(jump(Op::Jump));
            } else {
                loop.continues.push_back(jump(Op::Jump));
            }
            break;
        }
        case StmtKind::Return: {
            const auto& j = static_cast<const JumpStmt&>(s);
            tick(s.pos);
            // A returned temporary gets b = 1, a variable or constant gets 0. Without a value, the
            // operand is a constant made from a default Value.
            const std::int32_t v = j.value ? operand(*j.value) : constant(Value());
            Instr& in = emit(Op::Return);
            in.a = v;
            in.b = v >= first_temp_ ? 1 : 0;
            break;
        }
        case StmtKind::Noop:
            tick(s.pos);
            unit(dst);
            break;
        default: exec_fallback(s, dst); break;
        }
        next_temp_ = mark;
    }

    void assign(const AssignStmt& s, std::int32_t dst) {
        const Expr& target = *s.target;
        if (target.kind == ExprKind::Chain) return assign_step(s, static_cast<const ChainExpr&>(target), dst);
        // Only a variable with a frame slot is assigned here, captured or not; any other target
        // runs through the tree.
        if (target.kind != ExprKind::Variable || static_cast<const VariableExpr&>(target).slot < 0) {
            return exec_fallback(s, dst);
        }
        tick(s.pos);
        const std::int32_t value = operand(*s.value);
        // AssignOp applies the compound operator held in sub to the variable and the value.
        Instr& in = emit(s.compound ? Op::AssignOp : Op::Assign);
        in.a = static_cast<const VariableExpr&>(target).slot;
        in.b = value;
        in.c = value >= first_temp_ ? 1 : 0;  // a temporary's value may be taken
        in.sub = static_cast<std::uint8_t>(s.op);
        in.pos = s.pos;
        in.node = &s;
        unit(dst);
    }

    // `x[i] = v`, `x.p += v` on a variable that is neither a constant nor
    // shared: the value first, then the index, then the step.
    void assign_step(const AssignStmt& s, const ChainExpr& chain, std::int32_t dst) {
        const ChainStep* step = single_step(chain);
        if (step == nullptr || !plain_variable(*chain.root) || static_cast<const VariableExpr&>(*chain.root).is_const) {
            return exec_fallback(s, dst);
        }
        const bool indexed = step->kind == ChainStep::Kind::Index;
        tick(s.pos);
        std::int32_t value = 0;
        // The value stays in place unless an index expression follows that could change it. In
        // x[g()] = y, y is first copied into a temporary; property steps have no index to
        // evaluate.
        if (!indexed || reads_only(*step->index)) {
            value = operand(*s.value);
        } else {
            value = temp();
            into(*s.value, value);
        }
        const std::int32_t index = indexed ? operand(*step->index) : 0;
        tick(step->pos);
        Instr& in = emit(indexed ? Op::IndexSet : Op::PropSet);
        in.a = static_cast<const VariableExpr&>(*chain.root).slot;
        in.b = value;
        in.c = index;
        // Flags a temporary value the same way c does in assign.
        in.x = value >= first_temp_ ? 1 : 0;
        in.pos = step->pos;
        in.node = &s;
        unit(dst);
    }

    // A loop's end, reached when it runs out: the value is (); breaks bring
    // their own value past it.
    void close_loop(Loop& loop, std::size_t next_round, std::int32_t dst) {
        // An Exec keeps its continue target in c and its break target in x, so each entry is
        // patched to next_round through the field its op uses.
        for (const std::size_t at : loop.continues) {
            if (code_.instrs[at].op == Op::Exec) {
                code_.instrs[at].c = static_cast<std::int32_t>(next_round);
            } else {
                code_.instrs[at].x = static_cast<std::int32_t>(next_round);
            }
        }
        // The LoadUnit runs only on the natural exit; breaks land after it with their value
        // already stored.
        unit(dst);
        land(loop.breaks);
    }

    // Loops test at the bottom: one jump in, then each round ends in the test
    // that jumps back.
    void loop_while(const WhileStmt& s, std::int32_t dst) {
        tick(s.pos);  // the statement's operation
        // Without a condition, each round starts at top with its own tick and the body, then jumps
        // back; continue also goes to top, and the loop ends only through a jump out of the body.
        if (!s.condition) {
            const std::size_t top = label();
            tick(s.pos);  // each round's
            Loop loop = loop_body(*s.body, dst);
            code_.instrs[jump(Op::Jump)].x = static_cast<std::int32_t>(top);
            close_loop(loop, top, dst);
            return;
        }
        // The entry jump goes straight to the test, so the first check and its tick happen there
        // like every later one. The condition jumps back to top while true, and continue goes to
        // the test.
        const std::size_t entry = jump(Op::Jump);
        const std::size_t top = label();
        Loop loop = loop_body(*s.body, dst);
        const std::size_t test = label();
        code_.instrs[entry].x = static_cast<std::int32_t>(test);
        tick(s.pos);  // each round's
        std::vector<std::size_t> again;
        condition(*s.condition, true, again);
        land_at(again, top);
        close_loop(loop, test, dst);
    }

    // A loop's body with its own break and continue lists.
    Loop loop_body(const Stmt& body, std::int32_t dst) {
        // A fresh Loop lets breaks and continues in the body attach to it; the body's own value is
        // always dropped.
        loops_.push_back({dst, {}, {}});
        stmt(body, kDrop);
        Loop loop = std::move(loops_.back());
        loops_.pop_back();
        return loop;
    }

    void loop_do(const DoStmt& s, std::int32_t dst) {
        tick(s.pos);
        // top follows a Nop that carries the statement's tick, so jumping back repeats only the
        // round's tick. The body runs once before the first test.
        const std::size_t top = label();
        tick(s.pos);
        Loop loop = loop_body(*s.body, dst);
        const std::size_t test = label();
        std::vector<std::size_t> again;
        // A do-while jumps back when the condition is true, a do-until when it is false.
        condition(*s.condition, !s.until, again);
        land_at(again, top);
        close_loop(loop, test, dst);
    }

    void loop_for(const ForStmt& s, std::int32_t dst) {
        tick(s.pos);
        // The loop's variables are new on entry.
        emit(Op::LoadUnit).a = s.var_slot;
        if (s.index_slot >= 0) emit(Op::LoadUnit).a = s.index_slot;
        // kLoopStateSize temporaries stay reserved for the whole loop, because nothing winds
        // next_temp_ back until stmt restores its mark.
        const std::int32_t state = temps(kLoopStateSize);
        const Expr& iterable = *s.iterable;
        const auto* range = iterable.kind == ExprKind::Binary ? static_cast<const BinaryExpr*>(&iterable) : nullptr;
        if (range != nullptr && (range->op == BinOp::Range || range->op == BinOp::RangeInclusive)) {
            // `for i in a..b` runs without building a range value.
            tick(range->pos);
            // Both bounds are evaluated once, before the first round.
            const auto [from, to] = operands(*range);
            Instr& in = emit(Op::ForRange);
            in.a = from;
            in.b = to;
            in.c = state;
            in.sub = range->op == BinOp::RangeInclusive ? 1 : 0;
            in.pos = iterable.pos;
            in.node = range;
        } else {
            // The iterable's value goes into the first state register, which ForPrep receives in
            // c.
            into(iterable, state);
            Instr& in = emit(Op::ForPrep);
            in.c = state;
            in.pos = iterable.pos;
        }
        // As in while, entry jumps to ForNext first. ForNext writes the loop variable and index
        // and holds the body's start in x as its jump back, and continue goes to ForNext.
        const std::size_t entry = jump(Op::Jump);
        const std::size_t top = label();
        Loop loop = loop_body(*s.body, dst);
        const std::size_t next_at = label();
        code_.instrs[entry].x = static_cast<std::int32_t>(next_at);
        Instr& next = emit(Op::ForNext);
        next.a = s.var_slot;
        next.b = s.index_slot;
        next.c = state;
        next.x = static_cast<std::int32_t>(top);
        next.pos = s.pos;
        close_loop(loop, next_at, dst);
    }

    // The output being filled: instrs, tick_positions, constants, preset and frame_size all grow
    // during this pass.
    Code& code_;
    const std::vector<bool>& captured_;
    const bool top_level_;
    // Equal to slot_count: registers below it are variable slots, whose values must not be taken.
    const std::int32_t first_temp_;
    std::int32_t next_temp_;
    // Positions of counted operations waiting for the next emitted instruction.
    std::vector<Position> pending_;
    // Open compiled loops, innermost last.
    std::vector<Loop> loops_;
};

}  // namespace

Code compile_body(const BlockStmt& body, std::uint32_t slot_count, const std::vector<bool>& captured, bool top_level,
                  std::uint32_t nodes) {
    Code code;
    // The node count only sizes the reservations; the finished Code is returned by value.
    code.instrs.reserve(nodes + 2);
    code.tick_positions.reserve(2 * static_cast<std::size_t>(nodes) + 2);
    Compiler(code, slot_count, captured, top_level).body(body);
    return code;
}

}  // namespace rhai
