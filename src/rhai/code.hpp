#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "rhai/error.hpp"
#include "rhai/value.hpp"

// The compiled form of a function body (or of a script's top level) that the
// evaluator runs: instructions over the frame's registers, which are the
// variables' slots followed by temporaries. Constructs without an instruction
// of their own run through the syntax tree from an instruction, so the tree
// stays the one definition of every construct and this form only makes the
// common ones fast.
//
// Operations are counted exactly where walking the tree counts them: each
// instruction first counts the operations the tree would count between the
// previous instruction's action and its own (`ticks`, at the positions
// `tick_positions[tick_at ..]`), then acts. Operands read in place (a
// variable, a constant) are read when the instruction acts; the compiler only
// does so where nothing can change them in between.
namespace rhai {

// Operands are registers. The `...K` forms of the operators take their right
// operand straight from the constants (c is its index); other constants in
// operands sit in registers of their own at the top of the frame, set when
// the body starts.
enum class Op : std::uint8_t {
    Nop,         // counts its operations only
    LoadUnit,    // r[a] = ()
    Move,        // r[a] = r[b]
    LoadShared,  // r[a] = variable in slot b, through its shared cell (node: the VariableExpr)
    Eval,        // r[a] = the expression `node` evaluated by the tree (a < 0: dropped)
    Exec,        // the statement `node` run by the tree; its value to r[a] (a < 0: dropped); a break
                 // leaves its value in r[b] and jumps to x, a continue jumps to c, a return returns
    // r[a] = r[b] <op> r[c] (node: the BinaryExpr): one opcode per operator with an integer fast
    // path, Binary (operator in sub) for the others.
    Add, Sub, Mul, Div, Mod, BitAnd, BitOr, BitXor, Eq, Ne, Lt, Le, Gt, Ge, Binary,
    AddK, SubK, MulK, DivK, ModK, BitAndK, BitOrK, BitXorK, EqK, NeK, LtK, LeK, GtK, GeK,
    Unary,       // r[a] = <sub> r[b] (node: the UnaryExpr)
    Assign,      // variable in slot a = r[b], taken from r[b] when c (node: the AssignStmt)
    AssignOp,    // variable in slot a <sub>= r[b], taken from r[b] when c (node: the AssignStmt)
    SetGlobal,   // top-level constant b = r[a]
    Jump,        // to x
    JumpIf,      // r[a] must be a bool (error at pos); to x when it equals sub
    // r[a] <op> r[b] must give a bool (error at pos); to x when it equals c (node: the BinaryExpr)
    JumpEq, JumpNe, JumpLt, JumpLe, JumpGt, JumpGe,
    JumpEqK, JumpNeK, JumpLtK, JumpLeK, JumpGtK, JumpGeK,
    JumpNotUnit, // to x when r[a] is not ()
    ForRange,    // loop state at r[c..] over r[a]..r[b] (inclusive when sub; node: the BinaryExpr; pos: the iterable)
    ForPrep,     // loop state at r[c..] over the iterable in r[c] (pos: the iterable)
    ForNext,     // next item of the loop state at r[c..] into variable slot a (and the counter into slot b when
                 // b >= 0), counting one operation at pos, and to x; when there is none, on
    IndexGet,    // r[a] = variable in slot b indexed by r[c] (node: the one-step ChainExpr)
    PropGet,     // r[a] = property of the variable in slot b (node: the one-step ChainExpr)
    IndexSet,    // variable in slot a indexed by r[c] (<sub>)= r[b], taken from r[b] when x (node: the AssignStmt)
    PropSet,     // property of the variable in slot a (<sub>)= r[b], taken from r[b] when x (node: the AssignStmt)
    Chain,       // r[a] = the steps of the ChainExpr `node` from the variable in slot b, with its index values
                 // and method arguments in r[c ..] (each step counts its operation as it goes)
    MakeArray,   // r[a] = array of r[b .. b + c) (node: the ArrayExpr)
    MakeMap,     // r[a] = map of the MapExpr `node`'s keys to r[b .. b + c)
    Call,        // r[a] = script function of the CallExpr `node` on the arguments r[b .. b + c)
    CallNative,  // r[a] = native function of the CallExpr `node` on the arguments r[b .. b + c), which it
                 // may change; they are left unit
    Return,      // the body's value r[a], taken when b
};

inline constexpr std::size_t kOpCount = static_cast<std::size_t>(Op::Return) + 1;

// Loop state registers after the base register of ForRange / ForPrep / ForNext.
inline constexpr std::int32_t kLoopStateSize = 5;

struct Instr {
    Op op = Op::Nop;
    std::uint8_t sub = 0;
    std::uint16_t ticks = 0;
    std::uint32_t tick_at = 0;
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::int32_t c = 0;
    std::int32_t x = 0;
    Position pos;
    const void* node = nullptr;
};

struct Code {
    std::vector<Instr> instrs;
    std::vector<Value> constants;
    // Constants that operands read from registers: (register, constant).
    std::vector<std::pair<std::uint32_t, std::uint32_t>> preset;
    std::vector<Position> tick_positions;
    std::uint32_t frame_size = 0;  // variable slots, temporaries and preset constants
};

struct FnDef;
struct BlockStmt;

// Compiles a body whose frame has `slot_count` variable slots; `captured`
// marks the slots that closures may turn into shared cells. `top_level`: the
// script's own statements (they set the constants reachable as global::NAME).
// `nodes`: how many statements and expressions the body has, to size the
// code once.
Code compile_body(const BlockStmt& body, std::uint32_t slot_count, const std::vector<bool>& captured, bool top_level,
                  std::uint32_t nodes);

}  // namespace rhai
