/*
 * Builds expression trees from the token stream. parse_expr enters parse_unary, which reaches
 * parse_primary and parse_postfix, and parse_binary then joins operands by precedence climbing.
 * The parser's shared state runs through every method: tok_ is the current token, and no_pipe_ is
 * cleared inside brackets, parentheses, arguments and closure bodies so that `|` there means
 * bitwise or again. scope_ resolves names, and the calls_, method_chains_, unresolved_ and
 * globals_ lists record nodes by raw pointer. Switch statements rely on literal_value to turn case
 * expressions into values, and closures become named FnDef entries in body_ whose captured
 * variables are passed first as parameters.
 */
#include <algorithm>
#include <climits>
#include <numeric>
#include <set>

#include <fmt/format.h>

#include "rhai/parser.hpp"
#include "rhai/value_ops.hpp"

namespace rhai {
namespace {

int precedence(Tok kind, bool no_pipe) {
    switch (kind) {
    case Tok::OrOr:
    case Tok::Caret: return 30;
    // Inside a switch case the pipe ranks 0, so it ends the case expression and parse_switch reads
    // it as the separator between alternatives.
    case Tok::Pipe: return no_pipe ? 0 : 30;
    case Tok::AndAnd:
    case Tok::Amp: return 60;
    case Tok::Eq:
    case Tok::Ne: return 90;
    case Tok::In:
    case Tok::NotIn: return 110;
    case Tok::Lt:
    case Tok::Le:
    case Tok::Gt:
    case Tok::Ge: return 130;
    case Tok::Coalesce: return 135;
    case Tok::Range:
    case Tok::RangeInclusive: return 140;
    case Tok::Plus:
    case Tok::Minus: return 150;
    case Tok::Star:
    case Tok::Slash:
    case Tok::Percent: return 180;
    case Tok::Pow: return 190;
    case Tok::Shl:
    case Tok::Shr: return 210;
    default: return 0;
    }
}

// Only called after precedence() returned non-zero, so the default branch is reached only for Shr.
BinOp binop_of(Tok kind) {
    switch (kind) {
    case Tok::OrOr: return BinOp::Or;
    case Tok::Pipe: return BinOp::BitOr;
    case Tok::Caret: return BinOp::BitXor;
    case Tok::AndAnd: return BinOp::And;
    case Tok::Amp: return BinOp::BitAnd;
    case Tok::Eq: return BinOp::Eq;
    case Tok::Ne: return BinOp::Ne;
    case Tok::In: return BinOp::In;
    case Tok::NotIn: return BinOp::NotIn;
    case Tok::Lt: return BinOp::Lt;
    case Tok::Le: return BinOp::Le;
    case Tok::Gt: return BinOp::Gt;
    case Tok::Ge: return BinOp::Ge;
    case Tok::Coalesce: return BinOp::Coalesce;
    case Tok::Range: return BinOp::Range;
    case Tok::RangeInclusive: return BinOp::RangeInclusive;
    case Tok::Plus: return BinOp::Add;
    case Tok::Minus: return BinOp::Sub;
    case Tok::Star: return BinOp::Mul;
    case Tok::Slash: return BinOp::Div;
    case Tok::Percent: return BinOp::Mod;
    case Tok::Pow: return BinOp::Pow;
    case Tok::Shl: return BinOp::Shl;
    default: return BinOp::Shr;
    }
}

// Tokens that can directly follow a range operator with no end, which makes the range open and
// ending at INT64_MAX.
bool ends_range(Tok kind) {
    return kind == Tok::RBracket || kind == Tok::RParen || kind == Tok::RBrace || kind == Tok::Comma ||
           kind == Tok::Semicolon || kind == Tok::FatArrow || kind == Tok::End;
}

// Chosen by name and argument count together: `print()` and `print(x)` are Print, but a
// two-argument `print` stays an ordinary call.
Special special_of(std::string_view name, std::size_t argc) {
    if (name == "type_of" && argc == 1) return Special::TypeOf;
    if (name == "Fn" && argc == 1) return Special::Fn;
    if (name == "call" && argc >= 1) return Special::Call;
    if (name == "curry" && argc >= 1) return Special::Curry;
    if (name == "is_def_fn" && (argc == 2 || argc == 3)) return Special::IsDefFn;
    if (name == "is_def_var" && argc == 1) return Special::IsDefVar;
    if (name == "is_shared" && argc == 1) return Special::IsShared;
    if (name == "print" && argc <= 1) return Special::Print;
    if (name == "debug" && argc <= 1) return Special::Debug;
    return Special::None;
}

// What an index expression can never be, whatever it evaluates to: a literal
// of a kind no indexer takes, or a boolean operator. Empty when it may work.
std::string_view never_index_kind(const Expr& index) {
    // Only And and Or among binary operators are flagged; comparisons are not.
    if (index.kind == ExprKind::Binary) {
        const BinOp op = static_cast<const BinaryExpr&>(index).op;
        return op == BinOp::And || op == BinOp::Or ? "a boolean" : "";
    }
    if (index.kind != ExprKind::Constant) return "";
    switch (static_cast<const ConstantExpr&>(index).value.type()) {
    case Type::Float: return "a float";
    case Type::Char: return "a character";
    case Type::Unit: return "()";
    case Type::Bool: return "a boolean";
    default: return "";
    }
}

// Hex digits for generated closure names: a fixed mix of the closure's
// ordinal and position, so names are stable from one compile to the next.
std::uint64_t closure_hash(std::uint32_t ordinal, Position pos) {
    // Packs the ordinal, line and column into one word by shifting and xor before the fixed mixing
    // steps that follow.
    std::uint64_t z = (static_cast<std::uint64_t>(ordinal) << 40) ^ (static_cast<std::uint64_t>(pos.line) << 20) ^ pos.column;
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace

// Recurses into array items and map values; a single non-literal element makes the whole result
// nullopt.
std::optional<Value> literal_value(const Expr& expr) {
    switch (expr.kind) {
    case ExprKind::Constant: return static_cast<const ConstantExpr&>(expr).value;
    case ExprKind::Array: {
        Array items;
        for (const ExprPtr& item : static_cast<const ArrayExpr&>(expr).items) {
            auto v = literal_value(*item);
            if (!v) return std::nullopt;
            items.push_back(std::move(*v));
        }
        return Value::array(std::move(items));
    }
    case ExprKind::Map: {
        const auto& m = static_cast<const MapExpr&>(expr);
        Map map;
        for (std::size_t i = 0; i < m.keys.size(); ++i) {
            auto v = literal_value(*m.values[i]);
            if (!v) return std::nullopt;
            map.emplace(m.keys[i], std::move(*v));
        }
        return Value::map(std::move(map));
    }
    // Ranges count only when both ends are integer literals, e.g. `1..5` gives range(1, 5,
    // exclusive), while `1.0..5` gives nullopt. Because parse_unary folds negation and
    // parse_binary fills in open ends, `-1..3` and an open-ended `0..` are literals too.
    case ExprKind::Binary: {
        const auto& b = static_cast<const BinaryExpr&>(expr);
        if (b.op != BinOp::Range && b.op != BinOp::RangeInclusive) return std::nullopt;
        const auto l = literal_value(*b.lhs);
        const auto r = literal_value(*b.rhs);
        if (!l || !r || !l->is_int() || !r->is_int()) return std::nullopt;
        return Value::range(l->as_int(), r->as_int(), b.op == BinOp::RangeInclusive);
    }
    default: return std::nullopt;
    }
}

// The position is read before the move, since stmt is handed over inside the same constructor
// call.
ExprPtr Parser::statement_expr(StmtPtr stmt) {
    const Position pos = stmt->pos;
    return std::make_unique<StatementExpr>(pos, std::move(stmt));
}

ExprPtr Parser::parse_expr(std::uint32_t level) {
    // Every binary operator in parse_binary raises this same level again through the reference, so
    // a flat chain `a + b + c + d` ends three levels deeper than it started.
    level = up(level, tok_.pos);
    ExprPtr lhs = parse_unary(level);
    return parse_binary(1, std::move(lhs), level);
}

ExprPtr Parser::parse_binary(int parent_precedence, ExprPtr lhs, std::uint32_t& level) {
    for (;;) {
        // Worked example `1 + 2 * 3`: Plus (150) passes the parent 1, rhs is 2, then Star (180) is
        // higher, so the recursion builds 2 * 3 and the result is 1 + (2 * 3).
        const int prec = precedence(tok_.kind, no_pipe_);
        // Pow is the one right-associative operator: with `a Pow b Pow c`, an equal precedence
        // still recurses on the right, giving a Pow (b Pow c). For left-associative `1 - 2 - 3`,
        // an equal precedence ends the recursion, so the loop builds (1 - 2) - 3.
        const bool bind_right = tok_.kind == Tok::Pow;
        if (prec == 0 || prec < parent_precedence || (prec == parent_precedence && !bind_right)) return lhs;
        const Tok op_tok = tok_.kind;
        const Position pos = tok_.pos;
        const BinOp op = binop_of(op_tok);
        advance();
        level = up(level, pos);
        ExprPtr rhs;
        // A break, continue, return or throw can stand as the right side of Coalesce; it is
        // wrapped as a statement expression.
        if (op == BinOp::Coalesce && (tok_.kind == Tok::Break || tok_.kind == Tok::Continue ||
                                      tok_.kind == Tok::Return || tok_.kind == Tok::Throw)) {
            rhs = statement_expr(parse_jump(level));
        } else if ((op == BinOp::Range || op == BinOp::RangeInclusive) && ends_range(tok_.kind)) {
            // An open-ended range such as `0..` directly before `]` gets INT64_MAX as its end.
            rhs = std::make_unique<ConstantExpr>(pos, Value::integer(INT64_MAX));
        } else {
            rhs = parse_unary(level);
        }
        const int next = precedence(tok_.kind, no_pipe_);
        // Only a tighter (or, for Pow, equal) operator after the right operand pulls that operand
        // into a nested parse; looser ones are left for this loop or a caller.
        if (next > prec || (next == prec && bind_right)) rhs = parse_binary(prec, std::move(rhs), level);
        // And and Or operands are checked on both sides once the right side is complete.
        if (op == BinOp::And || op == BinOp::Or) {
            check_bool_literal(*lhs);
            check_bool_literal(*rhs);
        }
        lhs = std::make_unique<BinaryExpr>(pos, op, std::move(lhs), std::move(rhs));
    }
}

ExprPtr Parser::parse_unary(std::uint32_t level) {
    const Position pos = tok_.pos;
    switch (tok_.kind) {
    case Tok::Minus: {
        advance();
        ExprPtr operand = parse_unary(up(level, pos));
        if (operand->kind == ExprKind::Constant) {
            const Value& v = static_cast<const ConstantExpr&>(*operand).value;
            // Negative literals are folded into constants. INT64_MIN is left as a runtime negation
            // because negating it would overflow int64.
            if (v.is_int() && v.as_int() != INT64_MIN) return std::make_unique<ConstantExpr>(pos, Value::integer(-v.as_int()));
            if (v.is_float()) return std::make_unique<ConstantExpr>(pos, Value::floating(-v.as_float()));
        }
        return std::make_unique<UnaryExpr>(pos, UnOp::Neg, std::move(operand));
    }
    case Tok::Plus: {
        advance();
        ExprPtr operand = parse_unary(up(level, pos));
        if (operand->kind == ExprKind::Constant) {
            const Value& v = static_cast<const ConstantExpr&>(*operand).value;
            // Unary plus on a numeric literal is dropped entirely; on anything else it stays as a
            // node.
            if (v.is_int() || v.is_float()) return operand;
        }
        return std::make_unique<UnaryExpr>(pos, UnOp::Plus, std::move(operand));
    }
    case Tok::Bang: {
        advance();
        ExprPtr operand = parse_unary(up(level, pos));
        return std::make_unique<UnaryExpr>(pos, UnOp::Not, std::move(operand));
    }
    // Only here are postfix steps applied, so `-a.b` negates the whole chain `a.b`.
    default: return parse_postfix(parse_primary(level), level);
    }
}

ExprPtr Parser::parse_range_end(std::uint32_t level, bool inclusive) {
    const Position pos = tok_.pos;
    // A range with no start, like `..5`, gets start 0; with nothing after it, like `..]`, it
    // covers 0 to INT64_MAX.
    ExprPtr start = std::make_unique<ConstantExpr>(pos, Value::integer(0));
    ExprPtr end;
    if (ends_range(tok_.kind)) {
        end = std::make_unique<ConstantExpr>(pos, Value::integer(INT64_MAX));
    } else {
        end = parse_unary(up(level, pos));
    }
    return std::make_unique<BinaryExpr>(pos, inclusive ? BinOp::RangeInclusive : BinOp::Range, std::move(start),
                                        std::move(end));
}

ExprPtr Parser::parse_primary(std::uint32_t level) {
    const Position pos = tok_.pos;
    switch (tok_.kind) {
    case Tok::Int: {
        auto e = std::make_unique<ConstantExpr>(pos, Value::integer(tok_.int_value));
        advance();
        return e;
    }
    case Tok::Float: {
        auto e = std::make_unique<ConstantExpr>(pos, Value::floating(tok_.float_value));
        advance();
        return e;
    }
    case Tok::String: {
        // The token text can be moved out because advance() replaces tok_ right after.
        auto e = std::make_unique<ConstantExpr>(pos, Value::string(std::move(tok_.text)));
        advance();
        return e;
    }
    case Tok::Char: {
        auto e = std::make_unique<ConstantExpr>(pos, Value::character(tok_.char_value));
        advance();
        return e;
    }
    case Tok::True:
    case Tok::False: {
        auto e = std::make_unique<ConstantExpr>(pos, Value::boolean(tok_.kind == Tok::True));
        advance();
        return e;
    }
    case Tok::Unit: advance(); return std::make_unique<ConstantExpr>(pos, Value());
    case Tok::Interp: return parse_interpolated(level);
    case Tok::LBracket: return parse_array(level);
    case Tok::MapStart: return parse_map(level);
    case Tok::LParen: {
        advance();
        const bool saved = no_pipe_;
        no_pipe_ = false;
        // A parenthesised expression raises the depth by two, and no_pipe_ is cleared so `(a | b)`
        // is a bitwise or even inside a switch case.
        ExprPtr inner = parse_expr(up(level, pos, 2));
        no_pipe_ = saved;
        expect(Tok::RParen, "for a matching ( in this expression");
        return inner;
    }
    // Blocks, if, switch and loops are usable as values by wrapping the statement.
    case Tok::LBrace: return statement_expr(parse_block(up(level, pos)));
    case Tok::If: return statement_expr(parse_if(up(level, pos)));
    case Tok::Switch: return statement_expr(parse_switch(up(level, pos)));
    case Tok::While: return statement_expr(parse_while(up(level, pos), false));
    case Tok::Loop: return statement_expr(parse_while(up(level, pos), true));
    case Tok::Do: return statement_expr(parse_do(up(level, pos)));
    case Tok::For: return statement_expr(parse_for(up(level, pos)));
    case Tok::Pipe:
    // Both tokens open a closure; OrOr is a closure with no parameters.
    case Tok::OrOr: return parse_closure(level);
    case Tok::This:
        // `this` is refused at the script's top level; it is allowed in functions and closures.
        if (!scope_->is_function && !scope_->is_closure) fail("'this' can only be used in functions", pos);
        advance();
        return std::make_unique<ThisExpr>(pos);
    case Tok::Ident: return parse_identifier(level);
    case Tok::Range:
    case Tok::RangeInclusive: {
        const bool inclusive = tok_.kind == Tok::RangeInclusive;
        advance();
        return parse_range_end(level, inclusive);
    }
    default: unexpected();
    }
}

ExprPtr Parser::parse_identifier(std::uint32_t level) {
    const Position pos = tok_.pos;
    std::string name = std::move(tok_.text);
    advance();
    // An empty argument list arrives as a single Unit token, the same way parse_arguments accepts
    // it.
    if (tok_.kind == Tok::LParen || tok_.kind == Tok::Unit) return parse_call(std::move(name), pos, level);
    // The bang must touch the name; with a space before it, the identifier is parsed as a plain
    // variable instead.
    if (tok_.kind == Tok::Bang && !tok_.space_before) {
        // `f!(...)`: a call that runs in the caller's scope.
        advance();
        if (tok_.kind != Tok::LParen && tok_.kind != Tok::Unit) {
            fail(fmt::format("Expecting '(' after '{}!' to call it in the caller's scope", name), tok_.pos);
        }
        ExprPtr call = parse_call(std::move(name), pos, level);
        auto& c = static_cast<CallExpr&>(*call);
        // Of the special forms, only `call` may run in the caller's scope; other calls named in
        // special_of are refused.
        if (c.special != Special::None && c.special != Special::Call) {
            fail(fmt::format("'{}' cannot be called in the caller's scope", c.name), pos);
        }
        c.caller_scope = true;
        // The declaration head and scope id record which declarations were in view at the call
        // site.
        c.scope_head = scope_->declaration_head;
        c.scope_id = scope_->id;
        return call;
    }
    if (tok_.kind == Tok::DoubleColon) {
        // `global` is the only namespace accepted; the variable after `::` becomes a GlobalExpr
        // with slot -1, collected in globals_.
        if (name != "global") fail(fmt::format("Module '{}' is not available", name), pos);
        advance();
        if (tok_.kind != Tok::Ident) fail("Expecting name of a variable", tok_.pos);
        auto e = std::make_unique<GlobalExpr>(pos, tok_.text, -1);
        globals_.push_back(e.get());
        advance();
        if (tok_.kind == Tok::Bang && !tok_.space_before) {
            fail("Calls in the caller's scope cannot have a namespace path", tok_.pos);
        }
        return e;
    }
    const Resolved r = resolve(*scope_, name);
    auto e = std::make_unique<VariableExpr>(pos, std::move(name), r.slot, r.is_const);
    // A name with no declaration in view loses any const flag, is listed in unresolved_, and,
    // inside a function, is also added to that function's free list.
    if (r.slot < 0) {
        e->is_const = false;
        unresolved_.push_back(e.get());
        if (scope_->is_function) scope_->free.push_back(e.get());
    }
    return e;
}

std::vector<ExprPtr> Parser::parse_arguments(std::uint32_t level) {
    std::vector<ExprPtr> args;
    // `f()` lexed as one Unit token gives zero arguments without touching parentheses.
    if (accept(Tok::Unit)) return args;
    const Position pos = tok_.pos;
    expect(Tok::LParen, "to start the arguments");
    const bool saved = no_pipe_;
    no_pipe_ = false;
    const std::uint32_t inner = up(level, pos, 2);
    // A trailing comma is accepted: after `f(a, b,)` accepts the last comma, the loop sees `)` and
    // stops.
    while (tok_.kind != Tok::RParen) {
        args.push_back(parse_expr(inner));
        if (!accept(Tok::Comma)) break;
    }
    no_pipe_ = saved;
    expect(Tok::RParen, "to close the arguments list of this function call");
    return args;
}

ExprPtr Parser::parse_call(std::string name, Position pos, std::uint32_t level) {
    auto call = std::make_unique<CallExpr>(pos, std::move(name));
    call->args = parse_arguments(level);
    // The special kind depends on the final argument count, so it is set only after every argument
    // is parsed.
    call->special = special_of(call->name, call->args.size());
    // Storing the current declaration head lets is_def_var see only variables declared before the
    // call.
    if (call->special == Special::IsDefVar) call->visible_head = scope_->declaration_head;
    calls_.push_back(call.get());
    return call;
}

ExprPtr Parser::parse_postfix(ExprPtr expr, std::uint32_t level) {
    for (;;) {
        const Tok kind = tok_.kind;
        if (kind != Tok::Dot && kind != Tok::ElvisDot && kind != Tok::LBracket && kind != Tok::ElvisBracket) {
            return expr;
        }
        const Position pos = tok_.pos;
        level = up(level, pos);
        // The first postfix step wraps the expression into a ChainExpr; later steps append to that
        // same chain. For example, `a.b[0].c(1)` becomes root `a` with steps Property b, Index 0
        // and Method c, and value_count 2 (one index plus one argument).
        if (expr->kind != ExprKind::Chain) {
            auto chain = std::make_unique<ChainExpr>(expr->pos);
            chain->root = std::move(expr);
            expr = std::move(chain);
        }
        auto& chain = static_cast<ChainExpr&>(*expr);
        advance();
        ChainStep step;
        step.pos = pos;
        step.elvis = kind == Tok::ElvisDot || kind == Tok::ElvisBracket;
        if (kind == Tok::Dot || kind == Tok::ElvisDot) {
            if (tok_.kind != Tok::Ident) fail("Expecting name of a property", tok_.pos);
            step.name = std::move(tok_.text);
            step.pos = tok_.pos;
            advance();
            if (tok_.kind == Tok::Bang && !tok_.space_before) {
                fail("Method-call style cannot run a function in the caller's scope", tok_.pos);
            }
            if (tok_.kind == Tok::LParen || tok_.kind == Tok::Unit) {
                step.kind = ChainStep::Kind::Method;
                step.args = parse_arguments(level);
                // These names are refused as methods and must be called in function style instead.
                if (step.name == "Fn" || step.name == "print" || step.name == "debug" || step.name == "eval" ||
                    step.name == "is_def_fn" || step.name == "is_def_var") {
                    fail(fmt::format("'{}' should not be called in method style. Try {}(...);", step.name, step.name),
                         step.pos);
                }
                if (step.name == "type_of" && step.args.empty()) step.special = Special::TypeOf;
                if (step.name == "is_shared" && step.args.empty()) step.special = Special::IsShared;
                // call and curry are special whatever their argument count, while type_of and
                // is_shared count only with no arguments.
                if (step.name == "call") step.special = Special::Call;
                if (step.name == "curry") step.special = Special::Curry;
                // value_count adds up the values the chain's steps evaluate: one per method
                // argument and one per index.
                chain.value_count += static_cast<std::uint32_t>(step.args.size());
                // A chain is not pushed again while it is still the newest entry, so several
                // method steps in a row record it once.
                if (method_chains_.empty() || method_chains_.back() != &chain) method_chains_.push_back(&chain);
            } else {
                step.kind = ChainStep::Kind::Property;
            }
        } else {
            step.kind = ChainStep::Kind::Index;
            const bool saved = no_pipe_;
            no_pipe_ = false;
            // The step's errors point at the index, not at its bracket.
            step.pos = tok_.pos;
            // The index is parsed with no_pipe_ cleared, so `|` inside the brackets is a bitwise
            // or.
            step.index = parse_expr(up(level, pos));
            no_pipe_ = saved;
            expect(Tok::RBracket, "to close the indexing");
            // Only the first step is checked, because only then is the indexed value the literal
            // root itself.
            if (chain.steps.empty()) check_literal_index(*chain.root, *step.index, step.pos);
            ++chain.value_count;
        }
        chain.steps.push_back(std::move(step));
    }
}

// Indexing a literal with an index that can never fit it fails to compile.
void Parser::check_literal_index(const Expr& root, const Expr& index, Position pos) const {
    // An interpolated string is treated as text just like a string constant.
    const bool index_is_text = index.kind == ExprKind::Interpolated ||
                               (index.kind == ExprKind::Constant && static_cast<const ConstantExpr&>(index).value.is_string());
    const bool index_is_int = index.kind == ExprKind::Constant && static_cast<const ConstantExpr&>(index).value.is_int();
    const std::string_view never = never_index_kind(index);
    // Maps take only string keys: indexing a map literal with an integer constant, a float, a
    // char, unit or a boolean fails here.
    if (root.kind == ExprKind::Map) {
        if (index_is_int) fail("Object map expects string index, not a number", pos);
        if (!never.empty()) fail(fmt::format("Object map expects string index, not {}", never), pos);
        return;
    }
    // An integer literal counts as a sequence because integers are indexable as bit-fields. A
    // literal array, string or integer indexed by a string, float, char, unit or boolean fails,
    // e.g. a string literal indexed by another string.
    const bool sequence = root.kind == ExprKind::Array || root.kind == ExprKind::Interpolated ||
                          (root.kind == ExprKind::Constant && (static_cast<const ConstantExpr&>(root).value.is_string() ||
                                                               static_cast<const ConstantExpr&>(root).value.is_int()));
    if (!sequence) return;
    if (index_is_text) fail("Array, string or bit-field expects numeric index, not a string", pos);
    if (!never.empty()) fail(fmt::format("Array, string or bit-field expects integer index, not {}", never), pos);
}

ExprPtr Parser::parse_array(std::uint32_t level) {
    auto array = std::make_unique<ArrayExpr>(tok_.pos);
    advance();
    const bool saved = no_pipe_;
    no_pipe_ = false;
    const std::uint32_t inner = up(level, array->pos);
    while (tok_.kind != Tok::RBracket) {
        array->items.push_back(parse_expr(inner));
        // A limit of 0 means no limit. The count is checked after each item, so with a limit of 3
        // the fourth item fails at once.
        if (config_.limits.max_array_size != 0 && array->items.size() > config_.limits.max_array_size) {
            fail(fmt::format("Size of array literal exceeds the maximum limit ({})", config_.limits.max_array_size),
                 array->pos);
        }
        if (!accept(Tok::Comma)) break;
    }
    no_pipe_ = saved;
    expect(Tok::RBracket, "to end this array literal");
    return array;
}

ExprPtr Parser::parse_map(std::uint32_t level) {
    auto map = std::make_unique<MapExpr>(tok_.pos);
    advance();
    const bool saved = no_pipe_;
    no_pipe_ = false;
    const std::uint32_t inner = up(level, map->pos);
    std::set<std::string, std::less<>> seen;
    while (tok_.kind != Tok::RBrace) {
        if (tok_.kind == Tok::Interp) fail("An interpolated string cannot be a property name", tok_.pos);
        if (tok_.kind != Tok::Ident && tok_.kind != Tok::String) {
            if (tok_.kind == Tok::End) fail("Script is incomplete", tok_.pos);
            fail("Expecting name of a property", tok_.pos);
        }
        std::string key = std::move(tok_.text);
        const Position key_pos = tok_.pos;
        advance();
        // Keys may be identifiers or strings, and the same key in both spellings still counts as a
        // duplicate.
        if (!seen.insert(key).second) fail(fmt::format("Duplicated property for object map literal: {}", key), key_pos);
        expect(Tok::Colon, fmt::format("to follow the property '{}' in this object map literal", key));
        map->keys.emplace_back(key);
        map->values.push_back(parse_expr(inner));
        if (config_.limits.max_map_size != 0 && map->keys.size() > config_.limits.max_map_size) {
            fail(fmt::format("Number of properties in object map literal exceeds the maximum limit ({})",
                             config_.limits.max_map_size),
                 map->pos);
        }
        if (!accept(Tok::Comma)) break;
    }
    no_pipe_ = saved;
    expect(Tok::RBrace, "to end this object map literal");
    // key_order lists key indices sorted by KeyLess: keys written b, a, c give key_order [1, 0,
    // 2], while keys and values keep their written order.
    map->key_order.resize(map->keys.size());
    std::iota(map->key_order.begin(), map->key_order.end(), std::uint32_t{0});
    std::sort(map->key_order.begin(), map->key_order.end(),
              [&keys = map->keys](std::uint32_t a, std::uint32_t b) { return KeyLess::less(keys[a], keys[b]); });
    return map;
}

ExprPtr Parser::parse_interpolated(std::uint32_t level) {
    auto interp = std::make_unique<InterpolatedExpr>(tok_.pos);
    const std::uint32_t inner = up(level, interp->pos);
    const bool saved = no_pipe_;
    no_pipe_ = false;
    for (;;) {
        // The Interp token carries the literal text before the first embedded block; empty pieces
        // add no part.
        if (!tok_.text.empty()) {
            interp->parts.push_back(std::make_unique<ConstantExpr>(tok_.pos, Value::string(std::move(tok_.text))));
        }
        if (tok_.kind == Tok::InterpEnd) break;
        advance();
        auto block = std::make_unique<BlockStmt>(tok_.pos);
        const BlockMark mark = push_block();
        parse_statements_until(*block, Tok::RBrace, inner);
        pop_block(mark);
        interp->parts.push_back(statement_expr(std::move(block)));
        // The lexer resumes the string instead of advancing, so what follows the embedded block is
        // read as string text up to the next block or InterpEnd.
        tok_ = lexer_.resume_interpolation();
    }
    no_pipe_ = saved;
    // Steps past InterpEnd, which holds the final text piece.
    advance();
    return interp;
}

ExprPtr Parser::parse_closure(std::uint32_t level) {
    const Position pos = tok_.pos;
    level = up(level, pos);
    auto fn = std::make_unique<FnDef>();
    fn->pos = pos;
    fn->is_closure = true;
    fn->is_private = true;
    Scope scope;
    scope.parent = scope_;
    scope.is_closure = true;
    scope.id = ++scope_count_;
    // Starting from the enclosing depth and declaration head means the closure reaches the same
    // depth limit and can capture only variables declared before it.
    scope.max_depth = scope_->max_depth;
    scope.declaration_head = scope_->declaration_head;  // what the closure can capture
    std::vector<std::string> params;
    std::set<std::string, std::less<>> seen;
    // If `||` was not accepted, the token is the opening `|` of a parameter list.
    if (!accept(Tok::OrOr)) {
        advance();  // |
        while (tok_.kind != Tok::Pipe) {
            if (tok_.kind != Tok::Ident) {
                if (tok_.kind == Tok::End) fail("Script is incomplete", tok_.pos);
                fail("Expecting name of a parameter", tok_.pos);
            }
            if (!seen.insert(tok_.text).second) {
                fail(fmt::format("Duplicated parameter {} for function anonymous", tok_.text), tok_.pos);
            }
            check_variable_name(tok_.text, tok_.pos);
            params.push_back(tok_.text);
            advance();
            if (!accept(Tok::Comma)) break;
        }
        expect(Tok::Pipe, "to close the parameters of this closure");
    }
    Scope* const outer = scope_;
    scope_ = &scope;
    // Parameters are declared first, before the body, so they take the slot numbers 0 to n-1 that
    // arg_slots assumes below.
    for (const std::string& p : params) declare(p, false);
    const bool saved = no_pipe_;
    no_pipe_ = false;
    if (tok_.kind == Tok::LBrace) {
        fn->body = parse_block(level);
    } else {
        // The body is one statement: `|x| x + 1`, and also `|i| this += i`.
        auto block = std::make_unique<BlockStmt>(tok_.pos);
        block->body.push_back(parse_expression_statement(level));
        fn->body = std::move(block);
    }
    no_pipe_ = saved;
    scope_ = outer;

    // The closure node keeps a raw pointer to fn; the FnDef it points to stays put when the
    // unique_ptr is moved into body_->functions.
    auto closure = std::make_unique<ClosureExpr>(pos, fn.get());
    // Captures come before the declared parameters. For `|x| x + y` with y captured, params are
    // [y, x], arg_slots are [y's inner slot, 0], and the closure's captures hold y's outer slot.
    for (const Capture& c : scope.captures) {
        fn->params.push_back(c.name);
        fn->arg_slots.push_back(c.inner_slot);
        closure->captures.push_back(c.outer_slot);
    }
    // The captured cells come first, curried by the closure value.
    for (std::size_t i = 0; i < params.size(); ++i) {
        fn->params.push_back(params[i]);
        fn->arg_slots.push_back(static_cast<std::int32_t>(i));
    }
    fn->slot_count = scope.slot_count;
    fn->captured = std::move(scope.captured);
    // Every slot gets a flag, including slots above the highest captured one.
    fn->captured.resize(fn->slot_count);
    fn->nodes = scope.nodes;
    // The name is `anon$` followed by 16 hex digits, and closure_count_ gives each closure a new
    // ordinal.
    fn->name = fmt::format("anon${:016x}", closure_hash(closure_count_++, pos));
    // Closures are registered by name like functions, so they can be looked up and called through
    // that name.
    body_->by_name[fn->name].push_back(fn.get());
    body_->functions.push_back(std::move(fn));
    return closure;
}

StmtPtr Parser::parse_switch(std::uint32_t level) {
    auto stmt = std::make_unique<SwitchStmt>(tok_.pos);
    advance();
    // The jump count is taken before the value expression, so a jump anywhere in the switch sets
    // stmt->guard below.
    const std::uint64_t before = jumps_;
    stmt->value = parse_expr(up(level, stmt->pos));
    expect(Tok::LBrace, "to start a switch block");
    const std::uint32_t inner = up(level, stmt->pos, 2);
    bool seen_range = false;
    while (tok_.kind != Tok::RBrace) {
        if (tok_.kind == Tok::End) fail("Expecting '}' to end this switch block", tok_.pos);
        // After `_` has been parsed, any further case is an error, which keeps the default last.
        if (stmt->default_body) fail("Default switch case must be the last", tok_.pos);
        bool is_default = false;
        std::vector<std::pair<Value, bool>> values;
        SwitchArm arm;
        if (tok_.kind == Tok::Underscore) {
            advance();
            if (tok_.kind == Tok::If) fail("This switch case cannot have a condition", tok_.pos);
            is_default = true;
        } else {
            const bool saved = no_pipe_;
            // With no_pipe_ set, `|` ends each case expression and is accepted below as the
            // separator between alternatives.
            no_pipe_ = true;
            for (;;) {
                ExprPtr e = parse_expr(inner);
                auto v = literal_value(*e);
                if (!v) fail("Expecting a literal expression", e->pos);
                const bool is_range = v->is_range();
                // seen_range lasts for the whole switch, so once any range case appears, every
                // later integer or float case in any arm fails.
                if (is_range) {
                    seen_range = true;
                } else if ((v->is_int() || v->is_float()) && seen_range) {
                    fail("Numeric switch case cannot follow a range case", e->pos);
                }
                values.emplace_back(std::move(*v), is_range);
                if (!accept(Tok::Pipe)) break;
            }
            no_pipe_ = saved;
            if (accept(Tok::If)) {
                arm.guard = parse_expr(inner);
                check_bool_literal(*arm.guard);
            }
        }
        expect(Tok::FatArrow, "in this switch case");
        StmtPtr body = parse_statement(inner);
        const bool block_body = body->kind == StmtKind::Block;
        if (is_default) {
            stmt->default_body = std::move(body);
        } else {
            arm.body = std::move(body);
            const auto arm_index = static_cast<std::uint32_t>(stmt->arms.size());
            stmt->arms.push_back(std::move(arm));
            for (auto& [value, is_range] : values) {
                const auto case_index = static_cast<std::uint32_t>(stmt->cases.size());
                // Each alternative becomes its own case pointing to the shared arm index, e.g. `1
                // | 2 if g` gives two cases with the same arm. Only non-range cases go into the
                // hash index; ranges are kept in cases alone.
                if (!is_range) stmt->index.emplace(hash_value(value), case_index);
                stmt->cases.push_back({std::move(value), is_range, arm_index});
            }
        }
        if (accept(Tok::Comma)) continue;
        // A block body needs no comma after it, and the last case needs none before `}`.
        if (tok_.kind == Tok::RBrace || block_body) continue;
        fail("Expecting ',' to separate the items of this switch block", tok_.pos);
    }
    // Case guards are expressions too.
    stmt->guard = jumps_ != before;
    advance();
    return stmt;
}

}  // namespace rhai
