#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "rhai/error.hpp"
#include "rhai/value.hpp"

// The syntax tree the parser builds and the evaluator walks. Variables are
// resolved to slots of their function's frame at compile time; names are
// kept only for error texts.
namespace rhai {

struct Expr;
struct Stmt;
struct FnDef;
struct Code;
class FnGroup;
struct NativeOverload;
using ExprPtr = std::unique_ptr<Expr>;
using StmtPtr = std::unique_ptr<Stmt>;

enum class BinOp : std::uint8_t {
    Add, Sub, Mul, Div, Mod, Pow, Shl, Shr, BitAnd, BitOr, BitXor,
    Eq, Ne, Lt, Le, Gt, Ge, In, NotIn, Range, RangeInclusive,
    And, Or, Coalesce,
};
std::string_view binop_name(BinOp op);

enum class UnOp : std::uint8_t { Neg, Plus, Not };

// Functions the evaluator handles itself.
enum class Special : std::uint8_t { None, TypeOf, Fn, Call, Curry, IsDefFn, IsDefVar, IsShared, Print, Debug };

// Per-call-site memo of the native function group of a name.
struct CallCache {
    const void* engine = nullptr;
    std::uint64_t generation = 0;
    const FnGroup* group = nullptr;
    // The overload an operator last matched, for the same kinds of operands.
    const NativeOverload* overload = nullptr;
    Type kinds[2] = {Type::Unit, Type::Unit};
};

enum class ExprKind : std::uint8_t {
    Constant, Variable, This, Global, Interpolated, Array, Map, Chain, Call, Unary, Binary, Closure, Statement,
};

struct Expr {
    explicit Expr(ExprKind k, Position p) : kind(k), pos(p) {}
    virtual ~Expr() = default;
    ExprKind kind;
    Position pos;
};

struct ConstantExpr : Expr {
    ConstantExpr(Position p, Value v) : Expr(ExprKind::Constant, p), value(std::move(v)) {}
    Value value;
};

// A local variable. Slot -1 is a name declared nowhere in view: the bare name
// of a script function (`fn_ref`), in a function body a variable of the
// caller's scope when called as `f!(...)` (`free`, the index into the
// function's `free_names`), else an error when evaluated.
struct VariableExpr : Expr {
    VariableExpr(Position p, std::string n, std::int32_t s, bool c)
        : Expr(ExprKind::Variable, p), name(std::move(n)), slot(s), is_const(c) {}
    std::string name;
    std::int32_t slot;
    bool is_const;
    bool fn_ref = false;
    std::int32_t free = -1;
};

struct ThisExpr : Expr {
    explicit ThisExpr(Position p) : Expr(ExprKind::This, p) {}
};

// `global::NAME`: a top-level constant; index -1 when no such constant exists.
struct GlobalExpr : Expr {
    GlobalExpr(Position p, std::string n, std::int32_t i) : Expr(ExprKind::Global, p), name(std::move(n)), index(i) {}
    std::string name;
    std::int32_t index;
};

struct InterpolatedExpr : Expr {
    explicit InterpolatedExpr(Position p) : Expr(ExprKind::Interpolated, p) {}
    std::vector<ExprPtr> parts;
};

struct ArrayExpr : Expr {
    explicit ArrayExpr(Position p) : Expr(ExprKind::Array, p) {}
    std::vector<ExprPtr> items;
};

struct MapExpr : Expr {
    explicit MapExpr(Position p) : Expr(ExprKind::Map, p) {}
    std::vector<MapKey> keys;  // no two alike; maps made from the literal share them
    std::vector<ExprPtr> values;
    // The entries' indices in key order, so that a new map takes its keys
    // in that order and needs no key order worked out later.
    std::vector<std::uint32_t> key_order;
};

struct ChainStep {
    enum class Kind : std::uint8_t { Property, Index, Method };
    Kind kind;
    bool elvis = false;
    Position pos;
    std::string name;            // property or method name
    ExprPtr index;               // Index
    std::vector<ExprPtr> args;   // Method
    Special special = Special::None;
    bool script_candidate = true;  // Method: the script defines a function of this name
    bool walked = false;           // Method: the last step of a for loop's iterable
    mutable CallCache cache;
    mutable CallCache getter_cache;
};

// `root.a[i].f(x)`: a root followed by property, index and method steps.
struct ChainExpr : Expr {
    explicit ChainExpr(Position p) : Expr(ExprKind::Chain, p) {}
    ExprPtr root;
    std::vector<ChainStep> steps;
    std::uint32_t value_count = 0;  // index values plus method arguments
};

struct CallExpr : Expr {
    CallExpr(Position p, std::string n) : Expr(ExprKind::Call, p), name(std::move(n)) {}
    std::string name;
    std::vector<ExprPtr> args;
    Special special = Special::None;
    const FnDef* script_fn = nullptr;  // resolved after parsing
    mutable CallCache cache;
    // `f!(...)`: the function runs in the caller's scope, which is the chain
    // of declarations from `scope_head` that belong to function `scope_id`.
    bool caller_scope = false;
    std::int32_t scope_head = -1;
    std::uint32_t scope_id = 0;
    // For is_def_var: the newest entry of the script's declaration log in view.
    std::int32_t visible_head = -1;
};

struct UnaryExpr : Expr {
    UnaryExpr(Position p, UnOp o, ExprPtr e) : Expr(ExprKind::Unary, p), op(o), operand(std::move(e)) {}
    UnOp op;
    ExprPtr operand;
    mutable CallCache cache;
};

struct BinaryExpr : Expr {
    BinaryExpr(Position p, BinOp o, ExprPtr l, ExprPtr r)
        : Expr(ExprKind::Binary, p), op(o), lhs(std::move(l)), rhs(std::move(r)) {}
    BinOp op;
    ExprPtr lhs;
    ExprPtr rhs;
    mutable CallCache cache;
};

struct ClosureExpr : Expr {
    ClosureExpr(Position p, const FnDef* f) : Expr(ExprKind::Closure, p), fn(f) {}
    const FnDef* fn;
    std::vector<std::int32_t> captures;  // slots of the enclosing frame
};

// A statement in expression position (blocks, if, switch, loops, try, and
// the jumps on the right of `??`).
struct StatementExpr : Expr {
    StatementExpr(Position p, StmtPtr s);
    StmtPtr stmt;
};

enum class StmtKind : std::uint8_t {
    Expr, Let, Assign, Block, If, Switch, While, Do, For, Try, Break, Continue, Return, Throw, Noop,
};

struct Stmt {
    Stmt(StmtKind k, Position p) : kind(k), pos(p) {}
    virtual ~Stmt() = default;
    StmtKind kind;
    // An expression of this statement (not a nested statement) contains a
    // break, continue or return that must leave it.
    bool guard = false;
    Position pos;
};

struct ExprStmt : Stmt {
    ExprStmt(Position p, ExprPtr e) : Stmt(StmtKind::Expr, p), expr(std::move(e)) {}
    ExprPtr expr;
};

struct LetStmt : Stmt {
    explicit LetStmt(Position p) : Stmt(StmtKind::Let, p) {}
    std::string name;
    std::int32_t slot = -1;
    bool is_const = false;
    std::int32_t global_index = -1;  // top-level constants reachable as global::NAME
    ExprPtr value;                   // null: `let x;`
};

struct AssignStmt : Stmt {
    explicit AssignStmt(Position p) : Stmt(StmtKind::Assign, p) {}
    ExprPtr target;                  // Variable, This or Chain of properties and indices
    bool compound = false;
    BinOp op = BinOp::Add;           // for compound assignment
    ExprPtr value;
    mutable CallCache cache;
};

struct BlockStmt : Stmt {
    explicit BlockStmt(Position p) : Stmt(StmtKind::Block, p) {}
    std::vector<StmtPtr> body;
};

struct IfStmt : Stmt {
    explicit IfStmt(Position p) : Stmt(StmtKind::If, p) {}
    ExprPtr condition;
    StmtPtr then_branch;
    StmtPtr else_branch;  // may be null
};

struct SwitchArm {
    ExprPtr guard;  // may be null
    StmtPtr body;
};

struct SwitchCase {
    Value value;  // literal, or a range value for range cases
    bool is_range = false;
    std::uint32_t arm = 0;
};

struct SwitchStmt : Stmt {
    explicit SwitchStmt(Position p) : Stmt(StmtKind::Switch, p) {}
    ExprPtr value;
    std::vector<SwitchArm> arms;
    std::vector<SwitchCase> cases;  // exact cases and range cases, source order
    StmtPtr default_body;           // may be null
    std::unordered_multimap<std::uint64_t, std::uint32_t> index;  // hash of exact cases
};

struct WhileStmt : Stmt {
    explicit WhileStmt(Position p) : Stmt(StmtKind::While, p) {}
    ExprPtr condition;  // null: `loop`
    StmtPtr body;
};

struct DoStmt : Stmt {
    explicit DoStmt(Position p) : Stmt(StmtKind::Do, p) {}
    StmtPtr body;
    ExprPtr condition;
    bool until = false;
};

struct ForStmt : Stmt {
    explicit ForStmt(Position p) : Stmt(StmtKind::For, p) {}
    std::int32_t var_slot = -1;
    std::int32_t index_slot = -1;
    ExprPtr iterable;
    StmtPtr body;
};

struct TryStmt : Stmt {
    explicit TryStmt(Position p) : Stmt(StmtKind::Try, p) {}
    StmtPtr body;
    std::int32_t catch_slot = -1;
    StmtPtr handler;
};

// break, continue, return, throw
struct JumpStmt : Stmt {
    JumpStmt(StmtKind k, Position p) : Stmt(k, p) {}
    ExprPtr value;  // may be null
};

struct NoopStmt : Stmt {
    explicit NoopStmt(Position p) : Stmt(StmtKind::Noop, p) {}
};

struct FnDef {
    std::string name;
    std::vector<std::string> params;  // closures: the captured variables first
    std::string this_type;            // typed method: the kind `this` must have
    bool is_private = false;
    bool is_closure = false;
    std::vector<std::int32_t> arg_slots;  // closures: the slot of each argument, captures first
    std::uint32_t slot_count = 0;
    // Names the body uses but never declares in view: found in the caller's
    // scope when the function is called as `f!(...)`.
    std::vector<std::string> free_names;
    std::vector<bool> captured;  // slots that closures turn into shared cells
    std::shared_ptr<const Code> code;
    std::uint32_t nodes = 0;  // statements and expressions in the body, a size hint for compiling
    Position pos;
    std::unique_ptr<BlockStmt> body;
};

inline StatementExpr::StatementExpr(Position p, StmtPtr s) : Expr(ExprKind::Statement, p), stmt(std::move(s)) {}

}  // namespace rhai
