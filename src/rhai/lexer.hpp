/*
 * Turns script source into tokens on demand: each call to next yields one Token with its kind,
 * start position, literal value or text, and whether whitespace came before it. The parser drives
 * it one token at a time. A back-tick string containing `${` comes back as an Interp piece; the
 * parser then reads the embedded block itself and calls resume_interpolation for the next piece,
 * until InterpEnd closes the string. Errors leave through fail and reserved_symbol, which never
 * return.
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "rhai/error.hpp"
#include "rhai/value.hpp"

namespace rhai {

// Kinds fit in one byte; Interp and InterpEnd split a back-tick string around its embedded blocks.
enum class Tok : std::uint8_t {
    End,
    Int,
    Float,
    String,      // "..." and #"..."#
    Char,
    Interp,      // back-tick text up to `${` (more follows) ...
    InterpEnd,   // ... or up to the closing back-tick
    Ident,
    Underscore,  // `_`
    // keywords
    True, False, Let, Const, If, Else, Switch, Do, While, Until, Loop, For, In, NotIn, Continue, Break,
    Return, Throw, Try, Catch, Fn, Private, Import, Export, As, Global, This,
    // symbols
    LParen, RParen, LBracket, RBracket, LBrace, RBrace, MapStart,  // #{
    Comma, Semicolon, Colon, DoubleColon, Dot, ElvisDot, ElvisBracket, FatArrow, Unit,  // ()
    Plus, Minus, Star, Slash, Percent, Pow, Shl, Shr, Amp, Pipe, Caret, Bang, AndAnd, OrOr,
    Eq, Ne, Lt, Le, Gt, Ge, Assign, PlusAssign, MinusAssign, StarAssign, SlashAssign, PercentAssign,
    PowAssign, ShlAssign, ShrAssign, AmpAssign, PipeAssign, CaretAssign, Range, RangeInclusive,
    Coalesce,
};

struct Token {
    Tok kind = Tok::End;
    Position pos;
    Int int_value = 0;
    double float_value = 0;
    char32_t char_value = 0;
    std::string text;  // identifier, string contents
    bool space_before = false;
};

std::string_view token_text(Tok kind);

// Reads tokens one at a time. Back-tick strings with `${` hand control to the
// parser for the embedded block; the parser calls `resume_interpolation` once
// it has consumed the block's closing `}`.
class Lexer {
public:
    Lexer(std::string_view source, std::uint64_t max_string_size,
          const std::vector<std::string>* disabled_keywords);

    Token next();
    Token resume_interpolation();

    [[noreturn]] void fail(std::string message, Position pos) const;
    [[noreturn]] void reserved_symbol(std::string_view symbol, Position pos) const;

private:
    // Looking past the end gives '\0' instead of reading out of bounds, so lookahead needs no
    // length check first; at_end tells a real NUL byte apart from the end.
    char peek(std::size_t ahead = 0) const {
        return offset_ + ahead < source_.size() ? source_[offset_ + ahead] : '\0';
    }
    bool at_end(std::size_t ahead = 0) const { return offset_ + ahead >= source_.size(); }
    void bump();
    // Line and column both count from 1.
    Position here() const { return {line_, column_}; }
    bool skip_space_and_comments();
    Token number(Position start, bool negative);
    Token string_literal(Position start);
    Token raw_string(Position start, std::size_t hashes);
    Token back_tick(Position start, bool resumed);
    Token char_literal(Position start);
    Token identifier(Position start);
    char32_t escape(Position start, char quote);
    void check_string_size(const std::string& text, Position pos) const;
    bool unary_allowed() const;

    std::string_view source_;
    std::size_t offset_ = 0;
    std::uint32_t line_ = 1;
    std::uint32_t column_ = 1;
    std::uint64_t max_string_size_;
    const std::vector<std::string>* disabled_;
    Tok previous_ = Tok::Semicolon;
    // Counts the back-tick strings whose embedded blocks are still open, since strings can nest
    // inside those blocks.
    std::uint32_t interpolation_depth_ = 0;
};

bool is_reserved_word(std::string_view word);
bool is_keyword(std::string_view word);

}  // namespace rhai
