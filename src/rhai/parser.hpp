#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "rhai/ast.hpp"
#include "rhai/lexer.hpp"
#include "rhai/limits.hpp"
#include "rhai/script.hpp"

// Recursive-descent parser. Every level of recursion raises a depth counter
// that is checked against the expression-depth limit, which also bounds the
// native stack both here and in the evaluator.
namespace rhai {

struct ParserConfig {
    Limits limits;
    const std::vector<std::string>* disabled_keywords = nullptr;
};

class Parser {
public:
    Parser(std::string_view source, const ParserConfig& config);
    std::shared_ptr<ScriptBody> parse_script();

private:
    struct Variable {
        std::int32_t slot;
        bool is_const;
        std::int32_t shadowed;  // the variable of the same name it hides, -1 for none
    };
    struct Capture {
        std::string name;
        std::int32_t inner_slot;
        std::int32_t outer_slot;
        bool is_const;
    };
    // One function being parsed: the script's top level, a fn or a closure.
    // Names resolve through hash maps so that scripts with many variables
    // compile in linear time.
    struct Scope {
        Scope* parent = nullptr;  // closures only: the enclosing function
        bool is_closure = false;
        bool is_function = false;
        // Each name's innermost variable in `vars` (-1: none in view); a
        // declaration's entry in `declared`, in order, for leaving blocks.
        std::unordered_map<std::string, std::int32_t> visible;
        std::vector<Variable> vars;
        std::vector<std::int32_t*> declared;
        std::vector<Capture> captures;
        std::unordered_map<std::string, std::size_t> capture_index;
        std::int32_t declaration_head = -1;  // newest entry of the declaration log in view
        std::uint32_t id = 0;                // tells this function's declarations from its parent's
        std::vector<VariableExpr*> free;     // functions: names used but not declared in view
        std::vector<bool> captured;          // slots that closures turn into shared cells
        void capture(std::int32_t slot) {
            if (captured.size() <= static_cast<std::size_t>(slot)) captured.resize(static_cast<std::size_t>(slot) + 1);
            captured[static_cast<std::size_t>(slot)] = true;
        }
        std::uint32_t slot_count = 0;
        std::uint32_t block_depth = 0;
        std::uint32_t loop_depth = 0;
        std::uint32_t max_depth = 0;
        mutable std::uint32_t nodes = 0;  // statements and expressions parsed, a size hint for compiling
    };
    struct BlockMark {
        std::size_t declared;
        std::int32_t declaration_head;
    };
    struct Resolved {
        std::int32_t slot = -1;
        bool is_const = false;
    };

    // tokens
    void advance();
    bool accept(Tok kind);
    void expect(Tok kind, std::string_view explanation);
    [[noreturn]] void fail(std::string message, Position pos) const;
    [[noreturn]] void unexpected() const;
    std::uint32_t up(std::uint32_t level, Position pos, std::uint32_t by = 1) const;

    // statements
    StmtPtr parse_statement(std::uint32_t level);
    std::unique_ptr<BlockStmt> parse_block(std::uint32_t level);
    void parse_statements_until(BlockStmt& block, Tok end, std::uint32_t level);
    bool self_terminated(const Stmt& stmt) const;
    StmtPtr parse_let(std::uint32_t level, bool is_const);
    StmtPtr parse_if(std::uint32_t level);
    StmtPtr parse_switch(std::uint32_t level);
    StmtPtr parse_while(std::uint32_t level, bool infinite);
    StmtPtr parse_do(std::uint32_t level);
    StmtPtr parse_for(std::uint32_t level);
    StmtPtr parse_try(std::uint32_t level);
    StmtPtr parse_jump(std::uint32_t level);
    StmtPtr parse_expression_statement(std::uint32_t level);
    void parse_function(std::uint32_t level);
    ExprPtr parse_condition(std::uint32_t level);

    // expressions
    ExprPtr parse_expr(std::uint32_t level);
    ExprPtr parse_binary(int parent_precedence, ExprPtr lhs, std::uint32_t& level);
    ExprPtr parse_unary(std::uint32_t level);
    ExprPtr parse_primary(std::uint32_t level);
    ExprPtr parse_postfix(ExprPtr expr, std::uint32_t level);
    ExprPtr parse_identifier(std::uint32_t level);
    ExprPtr parse_call(std::string name, Position pos, std::uint32_t level);
    std::vector<ExprPtr> parse_arguments(std::uint32_t level);
    ExprPtr parse_array(std::uint32_t level);
    ExprPtr parse_map(std::uint32_t level);
    ExprPtr parse_interpolated(std::uint32_t level);
    ExprPtr parse_closure(std::uint32_t level);
    ExprPtr parse_range_end(std::uint32_t level, bool inclusive);
    ExprPtr statement_expr(StmtPtr stmt);
    // Parses an expression of `stmt`; a break, continue or return inside it
    // marks the statement as one that must catch them.
    template <typename ParseFn>
    ExprPtr guarded(Stmt& stmt, ParseFn parse) {
        const std::uint64_t before = jumps_;
        ExprPtr expr = parse();
        if (jumps_ != before) stmt.guard = true;
        return expr;
    }

    // scopes
    BlockMark push_block();
    void pop_block(BlockMark mark);
    std::int32_t declare(const std::string& name, bool is_const);
    Resolved resolve(Scope& scope, const std::string& name);
    void check_variable_name(const std::string& name, Position pos) const;
    void check_bool_literal(const Expr& expr) const;
    void check_literal_index(const Expr& root, const Expr& index, Position pos) const;

    Lexer lexer_;
    ParserConfig config_;
    std::size_t source_size_;
    Token tok_;
    std::shared_ptr<ScriptBody> body_;
    Scope* scope_ = nullptr;
    std::uint64_t jumps_ = 0;
    std::unordered_map<std::string, std::int32_t> global_consts_;
    std::vector<CallExpr*> calls_;
    std::vector<ChainExpr*> method_chains_;
    std::vector<VariableExpr*> unresolved_;
    std::vector<GlobalExpr*> globals_;
    bool no_pipe_ = false;  // switch cases: `|` separates alternatives
    std::uint32_t closure_count_ = 0;
    std::uint32_t scope_count_ = 0;
};

// A literal expression's value, if it is one (numbers, strings, chars, bools,
// unit, ranges of integers, arrays and maps of literals).
std::optional<Value> literal_value(const Expr& expr);

}  // namespace rhai
