/*
 * Turns script source into a ScriptBody by recursive descent over a lexer that supplies one
 * lookahead token at a time. Names are resolved to numbered slots within a Scope per function or
 * closure, and closures capture outer variables through fresh inner slots. Function definitions
 * are registered in by_name by name. Calls, method chains, unresolved names and global constant
 * references gathered while parsing are bound in parse_script only after the whole source is read,
 * because a call may come before its definition. Each body is then compiled into Code. up()
 * enforces the per-scope depth limit and counts nodes.
 */
#include "rhai/parser.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "rhai/code.hpp"
#include "rhai/value_ops.hpp"

namespace rhai {

ScriptBody::ScriptBody() = default;
ScriptBody::~ScriptBody() = default;

// Only plain functions (no this_type) with the exact arity match; the first such definition in
// by_name order is returned.
const FnDef* ScriptBody::find(std::string_view name, std::size_t arity) const {
    const auto it = by_name.find(name);
    if (it == by_name.end()) return nullptr;
    for (const FnDef* fn : it->second) {
        if (fn->this_type.empty() && fn->params.size() == arity) return fn;
    }
    return nullptr;
}

// A definition for the exact this type wins at once; otherwise an untyped one of the same arity is
// the fallback, so a method on i64 prefers i64.foo over foo.
const FnDef* ScriptBody::find_method(std::string_view name, std::size_t arity, std::string_view type) const {
    const auto it = by_name.find(name);
    if (it == by_name.end()) return nullptr;
    const FnDef* untyped = nullptr;
    for (const FnDef* fn : it->second) {
        if (fn->params.size() != arity) continue;
        if (fn->this_type == type) return fn;
        if (fn->this_type.empty()) untyped = fn;
    }
    return untyped;
}

Script::Script(std::shared_ptr<ScriptBody> body) : body_(std::move(body)) {}

const std::vector<FunctionInfo>& Script::functions() const {
    // A static empty list lets a Script with no body still return a reference.
    static const std::vector<FunctionInfo> none;
    return body_ ? body_->infos : none;
}

bool Script::has_function(std::string_view name, std::size_t param_count) const {
    if (!body_) return false;
    const auto it = body_->by_name.find(name);
    if (it == body_->by_name.end()) return false;
    // Unlike find, this counts any definition with that name and arity, typed methods included.
    return std::any_of(it->second.begin(), it->second.end(),
                       [&](const FnDef* fn) { return fn->params.size() == param_count; });
}

namespace {

// These names may not be used as variable, parameter or function names.
bool is_special_name(std::string_view name) {
    return name == "Fn" || name == "call" || name == "curry" || name == "type_of" || name == "print" ||
           name == "debug" || name == "eval" || name == "is_def_var" || name == "is_def_fn" || name == "is_shared";
}

// Phrasing for the duplicate-definition error: 0 gives "no parameters", 2 gives "2 parameters".
std::string parameters_text(std::size_t n) {
    if (n == 0) return "no parameters";
    if (n == 1) return "1 parameter";
    return fmt::format("{} parameters", n);
}

}  // namespace

// The source size is kept so parse_script can presize the name table.
Parser::Parser(std::string_view source, const ParserConfig& config)
    : lexer_(source, config.limits.max_string_size, config.disabled_keywords), config_(config), source_size_(source.size()) {}

void Parser::advance() { tok_ = lexer_.next(); }

bool Parser::accept(Tok kind) {
    if (tok_.kind != kind) return false;
    advance();
    return true;
}

// Throws a Parse error via throw_error; callers write the code after it as if it never returns.
void Parser::fail(std::string message, Position pos) const { throw_error(ErrorKind::Parse, std::move(message), pos); }

void Parser::unexpected() const {
    // End of input is reported as an incomplete script rather than as an unexpected token.
    if (tok_.kind == Tok::End) fail("Script is incomplete", tok_.pos);
    std::string text;
    switch (tok_.kind) {
    // Identifiers and integers are quoted by their text or value; floats, strings and characters
    // only by their kind.
    case Tok::Ident: text = tok_.text; break;
    case Tok::Int: text = fmt::format("{}", tok_.int_value); break;
    case Tok::Float: text = "number"; break;
    case Tok::String: text = "string"; break;
    case Tok::Char: text = "character"; break;
    default: text = std::string(token_text(tok_.kind));
    }
    fail(fmt::format("Unexpected '{}'", text), tok_.pos);
}

void Parser::expect(Tok kind, std::string_view explanation) {
    if (tok_.kind == kind) {
        advance();
        return;
    }
    if (tok_.kind == Tok::End) fail("Script is incomplete", tok_.pos);
    // For example expect(Tok::Comma, "to separate ...") on a wrong token produces "Expecting
    // '<comma text>' to separate ...".
    fail(fmt::format("Expecting '{}' {}", token_text(kind), explanation), tok_.pos);
}

std::uint32_t Parser::up(std::uint32_t level, Position pos, std::uint32_t by) const {
    const std::uint32_t next = level + by;
    // With max_depth 64, level 63 and by 2 the result 65 fails; every call also counts one node
    // toward the current scope's total, later handed to compile_body.
    if (next > scope_->max_depth) fail("Expression exceeds maximum complexity", pos);
    ++scope_->nodes;
    return next;
}

// --- scopes --------------------------------------------------------------

Parser::BlockMark Parser::push_block() {
    ++scope_->block_depth;
    // The mark records how many declarations and which declaration-chain head existed, so
    // pop_block can undo exactly this block's names.
    return {scope_->declared.size(), scope_->declaration_head};
}

void Parser::pop_block(BlockMark mark) {
    --scope_->block_depth;
    while (scope_->declared.size() > mark.declared) {
        std::int32_t& innermost = *scope_->declared.back();
        // Each declared entry points at the visible slot for its name; setting it back to the
        // variable's shadowed index re-exposes the outer variable of that name, or -1 if there was
        // none.
        innermost = scope_->vars[static_cast<std::size_t>(innermost)].shadowed;
        scope_->declared.pop_back();
        scope_->vars.pop_back();
    }
    // Slot numbers are not given back here: slot_count only grows, so every declaration in a scope
    // keeps its own slot.
    scope_->declaration_head = mark.declaration_head;
}

std::int32_t Parser::declare(const std::string& name, bool is_const) {
    const auto slot = static_cast<std::int32_t>(scope_->slot_count++);
    // This relies on references into visible staying valid as later names are added, since
    // declared stores their addresses.
    std::int32_t& innermost = scope_->visible.try_emplace(name, -1).first->second;
    scope_->vars.push_back({slot, is_const, innermost});
    innermost = static_cast<std::int32_t>(scope_->vars.size() - 1);
    scope_->declared.push_back(&innermost);
    // The new record links to the previous head, forming a chain through the declarations that are
    // visible at each point; pop_block restores the head.
    body_->declarations.push_back({name, scope_->declaration_head, slot, scope_->id, is_const});
    scope_->declaration_head = static_cast<std::int32_t>(body_->declarations.size() - 1);
    return slot;
}

// The lookup order is current visible names, then earlier captures, then, for closures only, the
// enclosing scope. Plain functions never see outer variables. An empty Resolved has a negative
// slot, as the check on outer shows.
Parser::Resolved Parser::resolve(Scope& scope, const std::string& name) {
    if (const auto it = scope.visible.find(name); it != scope.visible.end() && it->second >= 0) {
        const Variable& v = scope.vars[static_cast<std::size_t>(it->second)];
        return {v.slot, v.is_const};
    }
    if (const auto it = scope.capture_index.find(name); it != scope.capture_index.end()) {
        const Capture& c = scope.captures[it->second];
        return {c.inner_slot, c.is_const};
    }
    if (scope.is_closure && scope.parent != nullptr) {
        const Resolved outer = resolve(*scope.parent, name);
        if (outer.slot < 0) return {};
        // A captured name gets a new slot in the closure, and both that slot and the outer one are
        // flagged as captured. A closure nested in a closure captures through each level in turn,
        // because the recursive resolve captures in its parent first.
        const auto inner = static_cast<std::int32_t>(scope.slot_count++);
        scope.capture_index.emplace(name, scope.captures.size());
        scope.captures.push_back({name, inner, outer.slot, outer.is_const});
        scope.capture(inner);
        scope.parent->capture(outer.slot);
        return {inner, outer.is_const};
    }
    return {};
}

void Parser::check_variable_name(const std::string& name, Position pos) const {
    if (is_special_name(name)) fail(fmt::format("'{}' is a reserved keyword", name), pos);
}

void Parser::check_bool_literal(const Expr& expr) const {
    // Only constant expressions are checked here; any other expression is left to be checked at
    // run time.
    if (expr.kind != ExprKind::Constant) return;
    const Value& v = static_cast<const ConstantExpr&>(expr).value;
    std::string_view what;
    switch (v.type()) {
    case Type::Bool: return;
    case Type::Int:
    case Type::Float: what = "a number"; break;
    case Type::String: what = "a string"; break;
    case Type::Char: what = "a character"; break;
    case Type::Unit: what = "()"; break;
    default: what = "a value"; break;
    }
    fail(fmt::format("Expecting a boolean expression, not {}", what), expr.pos);
}

// --- script ----------------------------------------------------------------

std::shared_ptr<ScriptBody> Parser::parse_script() {
    body_ = std::make_shared<ScriptBody>();
    Scope top;
    // About one name per 32 bytes of a script made of declarations: large
    // scripts do not grow the table step by step.
    top.visible.reserve(std::min<std::size_t>(source_size_ / 32, std::size_t{1} << 16));
    // A limit of 0 means the ceiling is used; any other limit is capped at the ceiling.
    top.max_depth = std::min(config_.limits.max_expr_depth, kMaxExprDepthCeiling);
    if (top.max_depth == 0) top.max_depth = kMaxExprDepthCeiling;
    scope_ = &top;
    // Loads the first token; every parse step expects tok_ to hold the current one.
    advance();
    body_->main = std::make_unique<BlockStmt>(Position{1, 1});
    parse_statements_until(*body_->main, Tok::End, 0);
    body_->main_slots = top.slot_count;
    // Every slot gets a captured flag, including slots never captured.
    top.captured.resize(top.slot_count);

    // Calls may precede the functions they name, so they are bound last.
    for (CallExpr* call : calls_) {
        // Special calls are skipped. Other calls bind by name and argument count only, so method
        // definitions are never bound here.
        if (call->special == Special::None) call->script_fn = body_->find(call->name, call->args.size());
    }
    for (ChainExpr* chain : method_chains_) {
        for (ChainStep& step : chain->steps) {
            // Only the presence of the name is recorded; arity and this type are left undecided
            // here.
            if (step.kind == ChainStep::Kind::Method) step.script_candidate = body_->by_name.count(step.name) != 0;
        }
    }
    for (VariableExpr* var : unresolved_) {
        // A bare name that no variable resolved but that names a script function is marked as a
        // function reference.
        if (body_->by_name.count(var->name) != 0) var->fn_ref = true;
    }
    for (GlobalExpr* global : globals_) {
        const auto it = global_consts_.find(global->name);
        if (it != global_consts_.end()) global->index = it->second;
    }
    for (const auto& fn : body_->functions) {
        body_->infos.push_back({fn->name, fn->params, fn->is_private});
    }
    for (const auto& fn : body_->functions) {
        // Functions are compiled after all binding above; main is compiled last, with its flag set
        // to true where functions pass false.
        fn->code = std::make_shared<const Code>(compile_body(*fn->body, fn->slot_count, fn->captured, false, fn->nodes));
    }
    body_->main_code =
        std::make_shared<const Code>(compile_body(*body_->main, top.slot_count, top.captured, true, top.nodes));
    return body_;
}

void Parser::parse_statements_until(BlockStmt& block, Tok end, std::uint32_t level) {
    while (tok_.kind != end) {
        if (tok_.kind == Tok::End) fail(fmt::format("Expecting '{}' to terminate this block", token_text(end)), tok_.pos);
        if (tok_.kind == Tok::Fn || tok_.kind == Tok::Private) {
            // A definition is accepted only at the top level of the main script, and it is not
            // added to the block.
            if (scope_->is_function || scope_->is_closure || scope_->block_depth > 0) {
                fail("Function definitions must be at global level and cannot be inside a block or another function",
                     tok_.pos);
            }
            parse_function(level);
            continue;
        }
        StmtPtr stmt = parse_statement(level);
        const bool terminated = self_terminated(*stmt);
        block.body.push_back(std::move(stmt));
        if (accept(Tok::Semicolon)) continue;
        if (tok_.kind == end || terminated) continue;
        // Input ended before end; the next loop check reports the unterminated block.
        if (tok_.kind == Tok::End) continue;
        // A ';' may be left out only after a block-like statement, before the block's end, or at
        // end of input: "if x {} y" is accepted, "a b" is not.
        fail("Expecting ';' to terminate this statement", tok_.pos);
    }
}

bool Parser::self_terminated(const Stmt& stmt) const {
    switch (stmt.kind) {
    case StmtKind::Block:
    case StmtKind::If:
    case StmtKind::Switch:
    case StmtKind::While:
    case StmtKind::For:
    case StmtKind::Try:
    case StmtKind::Noop: return true;
    default: return false;
    }
}

std::unique_ptr<BlockStmt> Parser::parse_block(std::uint32_t level) {
    auto block = std::make_unique<BlockStmt>(tok_.pos);
    if (tok_.kind != Tok::LBrace) {
        if (tok_.kind == Tok::End) fail("Script is incomplete", tok_.pos);
        fail("Expecting '{' to start a statement block", tok_.pos);
    }
    advance();
    const BlockMark mark = push_block();
    parse_statements_until(*block, Tok::RBrace, level);
    pop_block(mark);
    // The loop above stops only at '}', so this always consumes the closing brace.
    advance();  // the closing brace
    return block;
}

StmtPtr Parser::parse_statement(std::uint32_t level) {
    const Position pos = tok_.pos;
    // Every statement costs one level and one node.
    level = up(level, pos);
    switch (tok_.kind) {
    // The ';' is not consumed here; the caller's accept takes it.
    case Tok::Semicolon: return std::make_unique<NoopStmt>(pos);
    case Tok::LBrace: return parse_block(level);
    case Tok::Let: return parse_let(level, false);
    case Tok::Const: return parse_let(level, true);
    case Tok::If: return parse_if(level);
    case Tok::Switch: return parse_switch(level);
    case Tok::While: return parse_while(level, false);
    case Tok::Loop: return parse_while(level, true);
    case Tok::Do: return parse_do(level);
    case Tok::For: return parse_for(level);
    case Tok::Try: return parse_try(level);
    case Tok::Break:
    case Tok::Continue:
    case Tok::Return:
    case Tok::Throw: return parse_jump(level);
    case Tok::Import: fail("'import' is a reserved keyword", pos);
    case Tok::Export: fail("'export' is not supported here", pos);
    default: return parse_expression_statement(level);
    }
}

StmtPtr Parser::parse_let(std::uint32_t level, bool is_const) {
    auto stmt = std::make_unique<LetStmt>(tok_.pos);
    advance();
    if (tok_.kind != Tok::Ident) {
        if (tok_.kind == Tok::End) fail("Script is incomplete", tok_.pos);
        fail("Expecting name of a variable", tok_.pos);
    }
    stmt->name = tok_.text;
    check_variable_name(stmt->name, tok_.pos);
    advance();
    if (accept(Tok::Assign)) {
        // The value is parsed before the name is declared, so in "let x = x" the right side sees
        // the outer x.
        stmt->value = guarded(*stmt, [&] { return parse_expr(up(level, stmt->pos)); });
    }
    stmt->is_const = is_const;
    stmt->slot = declare(stmt->name, is_const);
    // Constants at the top of the main script, outside every block, get a global index.
    // Redeclaring one reuses the same index: with "const A = 1; const A = 2;" both map to 0.
    if (is_const && !scope_->is_function && !scope_->is_closure && scope_->block_depth == 0) {
        const auto [it, inserted] =
            global_consts_.emplace(stmt->name, static_cast<std::int32_t>(body_->globals.size()));
        if (inserted) body_->globals.push_back(stmt->name);
        stmt->global_index = it->second;
    }
    return stmt;
}

ExprPtr Parser::parse_condition(std::uint32_t level) {
    ExprPtr cond = parse_expr(level);
    // Catches "if x = 1", which would otherwise fail with a less helpful message.
    if (tok_.kind == Tok::Assign) fail("Possibly a typo of '=='?", tok_.pos);
    check_bool_literal(*cond);
    return cond;
}

StmtPtr Parser::parse_if(std::uint32_t level) {
    auto stmt = std::make_unique<IfStmt>(tok_.pos);
    advance();
    stmt->condition = guarded(*stmt, [&] { return parse_condition(up(level, stmt->pos)); });
    stmt->then_branch = parse_block(up(level, stmt->pos, 2));
    if (accept(Tok::Else)) {
        if (tok_.kind == Tok::If) {
            // An else-if nests another IfStmt as the else branch instead of a block.
            stmt->else_branch = parse_if(up(level, tok_.pos));
        } else {
            stmt->else_branch = parse_block(up(level, tok_.pos, 2));
        }
    }
    return stmt;
}

StmtPtr Parser::parse_while(std::uint32_t level, bool infinite) {
    auto stmt = std::make_unique<WhileStmt>(tok_.pos);
    advance();
    if (!infinite) {
        stmt->condition = guarded(*stmt, [&] { return parse_condition(up(level, stmt->pos)); });
    }
    // loop_depth is per Scope and lets break and continue inside the body pass parse_jump.
    ++scope_->loop_depth;
    stmt->body = parse_block(up(level, stmt->pos, 2));
    --scope_->loop_depth;
    return stmt;
}

StmtPtr Parser::parse_do(std::uint32_t level) {
    auto stmt = std::make_unique<DoStmt>(tok_.pos);
    advance();
    ++scope_->loop_depth;
    stmt->body = parse_block(up(level, stmt->pos, 2));
    --scope_->loop_depth;
    // until only records which keyword followed the body; the condition is parsed the same way for
    // both.
    if (accept(Tok::Until)) {
        stmt->until = true;
    } else if (!accept(Tok::While)) {
        fail("Expecting 'while' or 'until' to complete the do loop", tok_.pos);
    }
    stmt->condition = guarded(*stmt, [&] { return parse_condition(up(level, stmt->pos)); });
    return stmt;
}

StmtPtr Parser::parse_for(std::uint32_t level) {
    auto stmt = std::make_unique<ForStmt>(tok_.pos);
    advance();
    std::string name;
    std::string index_name;
    Position name_pos = tok_.pos;
    auto read_name = [&](std::string& out) {
        name_pos = tok_.pos;
        if (tok_.kind != Tok::Ident) fail("Expecting name of a variable", tok_.pos);
        out = tok_.text;
        check_variable_name(out, tok_.pos);
        advance();
    };
    if (accept(Tok::LParen)) {
        read_name(name);
        expect(Tok::Comma, "to separate the loop variable from the counter");
        read_name(index_name);
        // name_pos now holds the second name's position, so the error points at the repeated name.
        if (index_name == name) fail(fmt::format("Duplicated variable name: {}", name), name_pos);
        expect(Tok::RParen, "to close the list of loop variables");
    } else {
        read_name(name);
    }
    expect(Tok::In, "after the loop variable");
    stmt->iterable = guarded(*stmt, [&] { return parse_expr(up(level, stmt->pos)); });
    if (stmt->iterable->kind == ExprKind::Chain) {
        ChainStep& last = static_cast<ChainExpr&>(*stmt->iterable).steps.back();
        // The walked flag is set only when the last chain step is a method call.
        last.walked = last.kind == ChainStep::Kind::Method;
    }
    if (stmt->iterable->kind == ExprKind::Constant) {
        const Value& v = static_cast<const ConstantExpr&>(*stmt->iterable).value;
        // Literals that can never be iterated are rejected at parse time.
        if (v.is_int() || v.is_float()) fail("Expecting an iterable value, not a number", stmt->iterable->pos);
        if (v.is_bool()) fail("Expecting an iterable value, not a boolean", stmt->iterable->pos);
        if (v.is_unit() || v.is_char()) fail("Expecting an iterable value, not a value of this kind", stmt->iterable->pos);
    }
    // The loop variables are declared after the iterable is parsed, so the iterable cannot see
    // them. They live in a block around the body's own block.
    const BlockMark mark = push_block();
    stmt->var_slot = declare(name, false);
    if (!index_name.empty()) stmt->index_slot = declare(index_name, false);
    ++scope_->loop_depth;
    stmt->body = parse_block(up(level, stmt->pos, 2));
    --scope_->loop_depth;
    pop_block(mark);
    return stmt;
}

StmtPtr Parser::parse_try(std::uint32_t level) {
    auto stmt = std::make_unique<TryStmt>(tok_.pos);
    advance();
    stmt->body = parse_block(up(level, stmt->pos, 2));
    expect(Tok::Catch, "for the 'try' statement");
    // The optional catch variable is scoped to the handler alone.
    const BlockMark mark = push_block();
    if (accept(Tok::LParen)) {
        if (tok_.kind != Tok::Ident) fail("Expecting name of a variable", tok_.pos);
        check_variable_name(tok_.text, tok_.pos);
        stmt->catch_slot = declare(tok_.text, false);
        advance();
        expect(Tok::RParen, "to enclose the catch variable");
    }
    stmt->handler = parse_block(up(level, stmt->pos, 2));
    pop_block(mark);
    return stmt;
}

StmtPtr Parser::parse_jump(std::uint32_t level) {
    const Tok kind = tok_.kind;
    const Position pos = tok_.pos;
    StmtKind stmt_kind = StmtKind::Break;
    switch (kind) {
    case Tok::Break: stmt_kind = StmtKind::Break; break;
    case Tok::Continue: stmt_kind = StmtKind::Continue; break;
    case Tok::Return: stmt_kind = StmtKind::Return; break;
    default: stmt_kind = StmtKind::Throw; break;
    }
    // break and continue are checked against the current Scope's loop count.
    if ((kind == Tok::Break || kind == Tok::Continue) && scope_->loop_depth == 0) {
        fail(kind == Tok::Break ? "Break statement should only be used inside a loop"
                                : "Continue statement should only be used inside a loop",
             pos);
    }
    advance();
    auto stmt = std::make_unique<JumpStmt>(stmt_kind, pos);
    if (kind != Tok::Continue) {
        // continue never takes a value; the others take one unless the next token closes the
        // statement or an enclosing list or group.
        const bool ends = tok_.kind == Tok::Semicolon || tok_.kind == Tok::RBrace || tok_.kind == Tok::End ||
                          tok_.kind == Tok::Comma || tok_.kind == Tok::RParen || tok_.kind == Tok::RBracket;
        if (!ends) {
            stmt->value = guarded(*stmt, [&] { return parse_expr(up(level, pos)); });
        }
    }
    // Counts break, continue and return so that parse_expression_statement can tell whether one
    // appeared inside the expression it just parsed.
    if (kind != Tok::Throw) ++jumps_;
    return stmt;
}

StmtPtr Parser::parse_expression_statement(std::uint32_t level) {
    const Position pos = tok_.pos;
    const std::uint64_t before = jumps_;
    // The target is parsed as a full expression; only the token after it decides whether this is
    // an assignment.
    ExprPtr expr = parse_expr(level);
    const Tok op = tok_.kind;
    // The Add default only matters when compound stays true.
    BinOp bin = BinOp::Add;
    bool compound = true;
    switch (op) {
    case Tok::Assign: compound = false; break;
    case Tok::PlusAssign: bin = BinOp::Add; break;
    case Tok::MinusAssign: bin = BinOp::Sub; break;
    case Tok::StarAssign: bin = BinOp::Mul; break;
    case Tok::SlashAssign: bin = BinOp::Div; break;
    case Tok::PercentAssign: bin = BinOp::Mod; break;
    case Tok::PowAssign: bin = BinOp::Pow; break;
    case Tok::ShlAssign: bin = BinOp::Shl; break;
    case Tok::ShrAssign: bin = BinOp::Shr; break;
    case Tok::AmpAssign: bin = BinOp::BitAnd; break;
    case Tok::PipeAssign: bin = BinOp::BitOr; break;
    case Tok::CaretAssign: bin = BinOp::BitXor; break;
    default: {
        // A block-like expression at the start of a statement is that statement.
        if (expr->kind == ExprKind::Statement) {
            auto& wrapped = static_cast<StatementExpr&>(*expr);
            // Block-like statements come back as expressions here and are unwrapped to plain
            // statements; wrapped jumps stay inside an ExprStmt.
            if (wrapped.stmt->kind != StmtKind::Break && wrapped.stmt->kind != StmtKind::Continue &&
                wrapped.stmt->kind != StmtKind::Return && wrapped.stmt->kind != StmtKind::Throw) {
                return std::move(wrapped.stmt);
            }
        }
        auto stmt = std::make_unique<ExprStmt>(pos, std::move(expr));
        // guard is set when a break, continue or return was parsed anywhere inside this statement.
        stmt->guard = jumps_ != before;
        return stmt;
    }
    }
    const Position op_pos = tok_.pos;
    // Only variables, `this` and property/index chains rooted at them take values.
    bool assignable = false;
    if (expr->kind == ExprKind::Variable) {
        const auto& var = static_cast<const VariableExpr&>(*expr);
        // Only a resolved local constant is refused; names with a negative slot pass here.
        if (var.slot >= 0 && var.is_const) fail(fmt::format("Cannot assign to constant {}", var.name), expr->pos);
        assignable = true;
    } else if (expr->kind == ExprKind::This) {
        assignable = true;
    } else if (expr->kind == ExprKind::Chain) {
        const auto& chain = static_cast<const ChainExpr&>(*expr);
        // a.b[0] = 1 is assignable; a.f().b = 1 is not, because of its method step.
        assignable = (chain.root->kind == ExprKind::Variable || chain.root->kind == ExprKind::This) &&
                     std::all_of(chain.steps.begin(), chain.steps.end(),
                                 [](const ChainStep& s) { return s.kind != ChainStep::Kind::Method; });
    }
    if (!assignable) fail("Expression cannot be assigned to", op_pos);
    advance();
    auto stmt = std::make_unique<AssignStmt>(pos);
    stmt->target = std::move(expr);
    stmt->compound = compound;
    stmt->op = bin;
    stmt->value = parse_expr(up(level, op_pos));
    stmt->guard = jumps_ != before;
    return stmt;
}

void Parser::parse_function(std::uint32_t level) {
    (void)level;
    auto fn = std::make_unique<FnDef>();
    fn->pos = tok_.pos;
    if (accept(Tok::Private)) {
        fn->is_private = true;
        if (tok_.kind != Tok::Fn) fail("Expecting 'fn' after 'private'", tok_.pos);
    }
    advance();  // fn
    Position name_pos = tok_.pos;
    if (tok_.kind == Tok::String) {
        fn->this_type = tok_.text;
        advance();
        expect(Tok::Dot, "after the type of 'this'");
        name_pos = tok_.pos;
    }
    if (tok_.kind != Tok::Ident) {
        if (tok_.kind == Tok::End) fail("Script is incomplete", tok_.pos);
        fail("Expecting a name when defining a function", tok_.pos);
    }
    fn->name = tok_.text;
    advance();
    // Accepts both fn "Type".name and fn Type.name; the second form treats the first identifier as
    // the this type.
    if (fn->this_type.empty() && tok_.kind == Tok::Dot) {
        fn->this_type = fn->name;
        advance();
        name_pos = tok_.pos;
        if (tok_.kind != Tok::Ident) fail("Expecting a name when defining a function", tok_.pos);
        fn->name = tok_.text;
        advance();
    }
    // int and float are stored under the names i64 and f64, so a method defined as int.f matches
    // "i64".
    if (fn->this_type == "int") fn->this_type = "i64";
    if (fn->this_type == "float") fn->this_type = "f64";
    if (is_special_name(fn->name)) fail(fmt::format("'{}' is a reserved keyword", fn->name), name_pos);

    Scope scope;
    scope.is_function = true;
    scope.id = ++scope_count_;
    // A limit of 0 means the ceiling is used; any other limit is capped at the ceiling.
    scope.max_depth = std::min(config_.limits.max_function_expr_depth, kMaxExprDepthCeiling);
    if (scope.max_depth == 0) scope.max_depth = kMaxExprDepthCeiling;
    Scope* const outer = scope_;
    scope_ = &scope;
    // An empty list lexed as a single '()' token skips the parameter loop.
    const bool no_params = accept(Tok::Unit);
    if (!no_params) expect(Tok::LParen, "after the function name");
    while (!no_params && tok_.kind != Tok::RParen) {
        if (tok_.kind != Tok::Ident) {
            if (tok_.kind == Tok::End) fail("Script is incomplete", tok_.pos);
            fail("Expecting a parameter name", tok_.pos);
        }
        // The new scope holds only the parameters so far, so any visible entry means a repeated
        // parameter.
        if (const auto it = scope.visible.find(tok_.text); it != scope.visible.end() && it->second >= 0) {
            fail(fmt::format("Duplicated parameter {} for function {}", tok_.text, fn->name), tok_.pos);
        }
        check_variable_name(tok_.text, tok_.pos);
        fn->params.push_back(tok_.text);
        declare(tok_.text, false);
        advance();
        // A trailing comma is allowed: after it the loop sees ')' and stops.
        if (!accept(Tok::Comma)) break;
    }
    if (!no_params) expect(Tok::RParen, "to close the parameter list");
    for (const FnDef* other : body_->by_name[fn->name]) {
        if (other->params.size() == fn->params.size() && other->this_type == fn->this_type && !other->is_closure) {
            fail(fmt::format("Function {} with {} already exists", fn->name, parameters_text(fn->params.size())),
                 fn->pos);
        }
    }
    // The body is parsed before the function is registered; calls inside it bind later in
    // parse_script anyway.
    fn->body = parse_block(2);
    fn->slot_count = scope.slot_count;
    fn->captured = std::move(scope.captured);
    fn->captured.resize(fn->slot_count);
    fn->nodes = scope.nodes;
    std::unordered_map<std::string_view, std::int32_t> free_index;
    // Free names are deduplicated in order of first use: uses a, b, a get indices 0, 1, 0 and
    // free_names [a, b].
    for (VariableExpr* var : scope.free) {
        const auto [it, added] = free_index.emplace(var->name, static_cast<std::int32_t>(fn->free_names.size()));
        if (added) fn->free_names.push_back(var->name);
        var->free = it->second;
    }
    // Restores the enclosing scope; declarations of the main script resume there.
    scope_ = outer;
    body_->by_name[fn->name].push_back(fn.get());
    body_->functions.push_back(std::move(fn));
}

}  // namespace rhai
