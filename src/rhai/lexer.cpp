/*
 * Turns script source text into tokens one at a time. next skips blanks and comments, records the
 * start position and whether space came before, then hands off by first character to the number,
 * identifier, string, raw-string, back-tick or character readers, or to its operator switch. Every
 * reader moves forward only through bump, which keeps line_ and column_ in step with offset_, and
 * reports problems as Parse errors at a Position. previous_ holds the last token kind so a '-'
 * right before a digit becomes part of a negative literal only where no value precedes it.
 * Back-tick literals stop at each ${ and are continued by resume_interpolation, with nesting
 * counted in interpolation_depth_.
 */
#include "rhai/lexer.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

#include <fmt/format.h>

#include "rhai/text.hpp"

namespace rhai {
namespace {

// Pairs a keyword's spelling with its token kind; kKeywords is searched linearly both by
// identifier to map a word to a kind and by token_text to map a kind back to its word.
struct KeywordEntry {
    std::string_view text;
    Tok kind;
};

constexpr std::array kKeywords{
    KeywordEntry{"true", Tok::True},       KeywordEntry{"false", Tok::False},
    KeywordEntry{"let", Tok::Let},         KeywordEntry{"const", Tok::Const},
    KeywordEntry{"if", Tok::If},           KeywordEntry{"else", Tok::Else},
    KeywordEntry{"switch", Tok::Switch},   KeywordEntry{"do", Tok::Do},
    KeywordEntry{"while", Tok::While},     KeywordEntry{"until", Tok::Until},
    KeywordEntry{"loop", Tok::Loop},       KeywordEntry{"for", Tok::For},
    KeywordEntry{"in", Tok::In},           KeywordEntry{"continue", Tok::Continue},
    KeywordEntry{"break", Tok::Break},     KeywordEntry{"return", Tok::Return},
    KeywordEntry{"throw", Tok::Throw},     KeywordEntry{"try", Tok::Try},
    KeywordEntry{"catch", Tok::Catch},     KeywordEntry{"fn", Tok::Fn},
    KeywordEntry{"private", Tok::Private}, KeywordEntry{"import", Tok::Import},
    KeywordEntry{"export", Tok::Export},   KeywordEntry{"as", Tok::As},
    KeywordEntry{"this", Tok::This},
};

// Words that cannot be used as names even though no token kind exists for them; identifier rejects
// them after the keyword lookup fails.
constexpr std::array<std::string_view, 29> kReservedWords{
    "var",   "static", "shared", "is",     "goto",  "match", "case",  "public", "protected", "new",
    "use",   "with",   "module", "package", "super", "spawn", "thread", "go",    "sync",      "async",
    "await", "yield",  "default", "void",  "null",  "nil",   "exit",  "sleep",  "__unused__",
};

// ASCII only: a byte of a multi-byte UTF-8 character is never an identifier character, so such
// input reaches the "Unexpected" branch of next.
bool is_ident_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_ident_char(char c) { return is_ident_start(c) || (c >= '0' && c <= '9'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Letters map to 10 through 35 so one function serves every radix; the result 99 is larger than
// any radix used, so callers can reject a character with a single "d >= radix" test.
int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

}  // namespace

// "__unused__" is listed in kReservedWords but is excluded here along with exit and sleep, so all
// three lex as ordinary identifiers.
bool is_reserved_word(std::string_view word) {
    // `exit` and `sleep` are ordinary names here: the packages that give them
    // meaning are not part of this engine.
    if (word == "exit" || word == "sleep" || word == "__unused__") return false;
    return std::find(kReservedWords.begin(), kReservedWords.end(), word) != kReservedWords.end();
}

// Only spellings in kKeywords count; reserved words from kReservedWords are not keywords by this
// test.
bool is_keyword(std::string_view word) {
    return std::any_of(kKeywords.begin(), kKeywords.end(), [&](const KeywordEntry& k) { return k.text == word; });
}

// Gives the printable spelling of a token kind for messages: punctuation comes from the switch,
// keywords from kKeywords, and kinds with no fixed spelling, such as Int or Ident, yield "token".
std::string_view token_text(Tok kind) {
    switch (kind) {
    case Tok::End: return "end of script";
    case Tok::LParen: return "(";
    case Tok::RParen: return ")";
    case Tok::LBracket: return "[";
    case Tok::RBracket: return "]";
    case Tok::LBrace: return "{";
    case Tok::RBrace: return "}";
    case Tok::MapStart: return "#{";
    case Tok::Comma: return ",";
    case Tok::Semicolon: return ";";
    case Tok::Colon: return ":";
    case Tok::DoubleColon: return "::";
    case Tok::Dot: return ".";
    case Tok::ElvisDot: return "?.";
    case Tok::ElvisBracket: return "?[";
    case Tok::FatArrow: return "=>";
    case Tok::Unit: return "()";
    case Tok::Plus: return "+";
    case Tok::Minus: return "-";
    case Tok::Star: return "*";
    case Tok::Slash: return "/";
    case Tok::Percent: return "%";
    case Tok::Pow: return "**";
    case Tok::Shl: return "<<";
    case Tok::Shr: return ">>";
    case Tok::Amp: return "&";
    case Tok::Pipe: return "|";
    case Tok::Caret: return "^";
    case Tok::Bang: return "!";
    case Tok::AndAnd: return "&&";
    case Tok::OrOr: return "||";
    case Tok::Eq: return "==";
    case Tok::Ne: return "!=";
    case Tok::Lt: return "<";
    case Tok::Le: return "<=";
    case Tok::Gt: return ">";
    case Tok::Ge: return ">=";
    case Tok::Assign: return "=";
    case Tok::PlusAssign: return "+=";
    case Tok::MinusAssign: return "-=";
    case Tok::StarAssign: return "*=";
    case Tok::SlashAssign: return "/=";
    case Tok::PercentAssign: return "%=";
    case Tok::PowAssign: return "**=";
    case Tok::ShlAssign: return "<<=";
    case Tok::ShrAssign: return ">>=";
    case Tok::AmpAssign: return "&=";
    case Tok::PipeAssign: return "|=";
    case Tok::CaretAssign: return "^=";
    case Tok::Range: return "..";
    case Tok::RangeInclusive: return "..=";
    case Tok::Coalesce: return "??";
    case Tok::NotIn: return "!in";
    case Tok::Underscore: return "_";
    default: break;
    }
    for (const auto& k : kKeywords) {
        if (k.kind == kind) return k.text;
    }
    return "token";
}

// disabled may be null, meaning no words are disabled; a max_string_size of 0 means string
// literals have no length limit.
Lexer::Lexer(std::string_view source, std::uint64_t max_string_size, const std::vector<std::string>* disabled)
    : source_(source), max_string_size_(max_string_size), disabled_(disabled) {}

void Lexer::fail(std::string message, Position pos) const { throw_error(ErrorKind::Parse, std::move(message), pos); }

void Lexer::reserved_symbol(std::string_view symbol, Position pos) const {
    fail(fmt::format("'{}' is a reserved symbol", symbol), pos);
}

// Advances one byte. Column counts code points, not bytes: UTF-8 continuation bytes (10xxxxxx)
// leave column_ unchanged. For "é" (bytes C3 A9), C3 advances the column and A9 does not.
void Lexer::bump() {
    const char c = source_[offset_++];
    if (c == '\n') {
        ++line_;
        column_ = 1;
    } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
        ++column_;
    }
}

// Skips whitespace and comments; block comments nest. True if anything was
// skipped.
bool Lexer::skip_space_and_comments() {
    const std::size_t start = offset_;
    for (;;) {
        const char c = peek();
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f') {
            bump();
        } else if (c == '/' && peek(1) == '/') {
            while (!at_end() && peek() != '\n') bump();
        } else if (c == '/' && peek(1) == '*') {
            // The opening position is kept so an unterminated comment is reported where it began,
            // not at the end of input.
            const Position open = here();
            bump();
            bump();
            std::uint64_t depth = 1;
            while (depth > 0) {
                if (at_end()) fail("Script is incomplete", open);
                if (peek() == '/' && peek(1) == '*') {
                    bump();
                    bump();
                    ++depth;
                } else if (peek() == '*' && peek(1) == '/') {
                    bump();
                    bump();
                    --depth;
                } else {
                    bump();
                }
            }
        } else {
            // Comparing offsets rather than tracking a flag reports true for any mix of blanks and
            // comments; next stores this in space_before.
            return offset_ != start;
        }
    }
}

// A '-' after a token that can end a value is a binary minus: in "x-1" the previous token is
// Ident, so this returns false and the lexer produces Minus then Int 1. After "(" it returns true,
// so "(-1" yields the single Int -1.
bool Lexer::unary_allowed() const {
    switch (previous_) {
    case Tok::Int:
    case Tok::Float:
    case Tok::String:
    case Tok::Char:
    case Tok::InterpEnd:
    case Tok::Ident:
    case Tok::True:
    case Tok::False:
    case Tok::This:
    case Tok::RParen:
    case Tok::RBracket:
    case Tok::RBrace:
    case Tok::Unit:
    case Tok::Underscore: return false;
    default: return true;
    }
}

Token Lexer::next() {
    // token carries the start position and space_before; the sub-readers build a separate result,
    // and both fields are copied onto it at the end.
    Token token;
    token.space_before = skip_space_and_comments();
    token.pos = here();
    // Consumes length bytes of an operator and returns token with the given kind; operator tokens
    // need no value fields.
    auto simple = [&](Tok kind, std::size_t length) {
        for (std::size_t i = 0; i < length; ++i) bump();
        token.kind = kind;
        return token;
    };
    auto reserved = [&](std::string_view symbol) { reserved_symbol(symbol, token.pos); };
    Token result;
    // End is returned before any dispatch, and previous_ is updated here because this path skips
    // the update at the end of next.
    if (at_end()) {
        token.kind = Tok::End;
        previous_ = Tok::End;
        return token;
    }
    const char c = peek();
    if (is_digit(c)) {
        result = number(token.pos, false);
    } else if (c == '-' && is_digit(peek(1)) && unary_allowed()) {
        bump();
        result = number(token.pos, true);
    } else if (is_ident_start(c)) {
        result = identifier(token.pos);
    } else if (c == '"') {
        result = string_literal(token.pos);
    } else if (c == '`') {
        result = back_tick(token.pos, false);
    } else if (c == '\'') {
        result = char_literal(token.pos);
    } else {
        const char d = peek(1);
        const char e = peek(2);
        switch (c) {
        case '(':
            if (d == ')') {
                result = simple(Tok::Unit, 2);
            } else if (d == '*') {
                // "(*" is rejected with a hint so a comment written in another language's style is
                // not read as a parenthesis followed by multiplication.
                fail("'(*' is a reserved symbol; block comments are written /* */", token.pos);
            } else {
                result = simple(Tok::LParen, 1);
            }
            break;
        case ')': result = simple(Tok::RParen, 1); break;
        case '[': result = simple(Tok::LBracket, 1); break;
        case ']': result = simple(Tok::RBracket, 1); break;
        case '{': result = simple(Tok::LBrace, 1); break;
        case '}': result = simple(Tok::RBrace, 1); break;
        case ',': result = simple(Tok::Comma, 1); break;
        case ';': result = simple(Tok::Semicolon, 1); break;
        case ':':
            if (d == ':') {
                // "::<" is rejected even though "::" alone is valid; the check on e happens before
                // the two-byte DoubleColon is taken.
                if (e == '<') reserved("::<");
                result = simple(Tok::DoubleColon, 2);
            } else if (d == '=') {
                reserved(":=");
            } else if (d == ';') {
                reserved(":;");
            } else {
                result = simple(Tok::Colon, 1);
            }
            break;
        case '.':
            if (d == '.') {
                // A third dot is reserved; otherwise "..=" is the inclusive range and ".." the
                // exclusive one.
                if (e == '.') reserved("...");
                result = e == '=' ? simple(Tok::RangeInclusive, 3) : simple(Tok::Range, 2);
            } else {
                result = simple(Tok::Dot, 1);
            }
            break;
        case '?':
            if (d == '.') {
                result = simple(Tok::ElvisDot, 2);
            } else if (d == '[') {
                result = simple(Tok::ElvisBracket, 2);
            } else if (d == '?') {
                result = simple(Tok::Coalesce, 2);
            } else {
                reserved("?");
            }
            break;
        case '=':
            if (d == '=') {
                if (e == '=') {
                    fail("'===' is not a valid operator. This is not JavaScript! Should it be '=='?", token.pos);
                }
                result = simple(Tok::Eq, 2);
            } else if (d == '>') {
                result = simple(Tok::FatArrow, 2);
            } else {
                result = simple(Tok::Assign, 1);
            }
            break;
        case '!':
            if (d == '=') {
                if (e == '=') {
                    fail("'!==' is not a valid operator. This is not JavaScript! Should it be '!='?", token.pos);
                }
                result = simple(Tok::Ne, 2);
            } else if (d == 'i' && e == 'n' && !is_ident_char(peek(3))) {
                result = simple(Tok::NotIn, 3);
            } else if (d == '.') {
                reserved("!.");
            } else {
                result = simple(Tok::Bang, 1);
            }
            break;
        case '+':
            // "++" and "--" are rejected with a suggestion instead of being read as two unary
            // operators.
            if (d == '+') fail("'++' is not a valid operator. Should it be '+= 1'?", token.pos);
            result = d == '=' ? simple(Tok::PlusAssign, 2) : simple(Tok::Plus, 1);
            break;
        case '-':
            if (d == '-') fail("'--' is not a valid operator. Should it be '-= 1'?", token.pos);
            if (d == '>') reserved("->");
            result = d == '=' ? simple(Tok::MinusAssign, 2) : simple(Tok::Minus, 1);
            break;
        case '*':
            if (d == '*') {
                result = e == '=' ? simple(Tok::PowAssign, 3) : simple(Tok::Pow, 2);
            } else if (d == ')') {
                reserved("*)");
            } else {
                result = d == '=' ? simple(Tok::StarAssign, 2) : simple(Tok::Star, 1);
            }
            break;
        case '/': result = d == '=' ? simple(Tok::SlashAssign, 2) : simple(Tok::Slash, 1); break;
        case '%': result = d == '=' ? simple(Tok::PercentAssign, 2) : simple(Tok::Percent, 1); break;
        case '<':
            if (d == '<') {
                result = e == '=' ? simple(Tok::ShlAssign, 3) : simple(Tok::Shl, 2);
            } else if (d == '=') {
                result = simple(Tok::Le, 2);
            } else if (d == '-') {
                reserved("<-");
            } else if (d == '|') {
                reserved("<|");
            } else {
                result = simple(Tok::Lt, 1);
            }
            break;
        case '>':
            if (d == '>') {
                result = e == '=' ? simple(Tok::ShrAssign, 3) : simple(Tok::Shr, 2);
            } else {
                result = d == '=' ? simple(Tok::Ge, 2) : simple(Tok::Gt, 1);
            }
            break;
        case '&':
            if (d == '&') {
                result = simple(Tok::AndAnd, 2);
            } else {
                result = d == '=' ? simple(Tok::AmpAssign, 2) : simple(Tok::Amp, 1);
            }
            break;
        case '|':
            if (d == '|') {
                result = simple(Tok::OrOr, 2);
            } else if (d == '>') {
                reserved("|>");
            } else {
                result = d == '=' ? simple(Tok::PipeAssign, 2) : simple(Tok::Pipe, 1);
            }
            break;
        case '^': result = d == '=' ? simple(Tok::CaretAssign, 2) : simple(Tok::Caret, 1); break;
        case '#':
            if (d == '{') {
                result = simple(Tok::MapStart, 2);
            } else if (d == '"' || d == '#') {
                // The count starts at the current '#', so for ##"text"## hashes is 2 and the
                // closing quote must be followed by two '#'.
                std::size_t hashes = 0;
                while (peek(hashes) == '#') ++hashes;
                // A run of hashes that does not end in a quote, such as "##x", is a reserved use
                // of '#'.
                if (peek(hashes) != '"') reserved("#");
                result = raw_string(token.pos, hashes);
            } else {
                reserved("#");
            }
            break;
        case '~':
        case '@':
        case '$': reserved_symbol(std::string_view(&source_[offset_], 1), token.pos);
        default: {
            std::size_t at = offset_;
            // The full UTF-8 code point is decoded so the message shows the whole character
            // instead of a lone lead byte.
            const char32_t bad = decode_utf8(source_, at);
            std::string text;
            append_utf8(text, bad);
            fail(fmt::format("Unexpected '{}'", text), token.pos);
        }
        }
    }
    // Sub-readers set their own pos, but overwriting it here ensures a negative literal starts at
    // its '-' and not at the first digit.
    result.pos = token.pos;
    result.space_before = token.space_before;
    // Recorded for unary_allowed on the next call.
    previous_ = result.kind;
    return result;
}

Token Lexer::number(Position start, bool negative) {
    Token token;
    token.pos = start;
    const std::size_t first = offset_;
    // Consumes the rest of the malformed word, including dots, so the message shows all of it, for
    // example "Invalid number: '12abc'".
    auto fail_number = [&]() {
        while (!at_end() && (is_ident_char(peek()) || peek() == '.')) bump();
        fail(fmt::format("Invalid number: '{}'", source_.substr(first, offset_ - first)), start);
    };
    if (peek() == '0' && (peek(1) == 'x' || peek(1) == 'X' || peek(1) == 'o' || peek(1) == 'O' || peek(1) == 'b' ||
                          peek(1) == 'B')) {
        // OR-ing with 0x20 lowercases an ASCII letter, so 'X', 'O' and 'B' select the same radix
        // as their lowercase forms.
        const char prefix = static_cast<char>(peek(1) | 0x20);
        const int radix = prefix == 'x' ? 16 : prefix == 'o' ? 8 : 2;
        bump();
        bump();
        std::uint64_t value = 0;
        std::size_t digits = 0;
        bool overflow = false;
        while (!at_end()) {
            const char c = peek();
            // Underscores are separators only after the first digit, so "0x_1" has zero digits at
            // the '_' and fails.
            if (c == '_' && digits > 0) {
                bump();
                continue;
            }
            const int d = digit_value(c);
            if (d >= radix) break;
            // value * radix + d exceeds UINT64_MAX exactly when value > (UINT64_MAX - d) / radix.
            // The flag is set instead of failing at once so the whole literal is consumed before
            // fail_number reports it.
            if (value > (UINT64_MAX - static_cast<std::uint64_t>(d)) / static_cast<std::uint64_t>(radix)) {
                overflow = true;
            }
            value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(d);
            ++digits;
            bump();
        }
        // Rejects "0x" with no digits, a trailing letter such as "0x1g", and a fraction such as
        // "0x1.5"; a dot followed by a non-digit is left for a later Dot or Range token.
        if (digits == 0 || overflow || is_ident_char(peek()) || (peek() == '.' && is_digit(peek(1)))) fail_number();
        Int result = static_cast<Int>(value);
        if (negative) {
            // INT64_MIN has no positive counterpart in Int, so negating it is refused and the
            // literal is reported invalid.
            if (result == INT64_MIN) fail_number();
            result = -result;
        }
        token.kind = Tok::Int;
        token.int_value = result;
        return token;
    }
    // digits holds the integer part without underscores; text starts as a copy and also receives
    // the fraction and exponent for float parsing.
    std::string digits;
    while (!at_end() && (is_digit(peek()) || peek() == '_')) {
        if (peek() != '_') digits += peek();
        bump();
    }
    bool is_float = false;
    std::string text = digits;
    // A digit is required after the dot so "1..5" lexes as Int 1 then Range, and "x.0" style
    // access is unaffected.
    if (peek() == '.' && is_digit(peek(1))) {
        is_float = true;
        bump();
        text += '.';
        while (!at_end() && (is_digit(peek()) || peek() == '_')) {
            if (peek() != '_') text += peek();
            bump();
        }
    } else if (peek() == '.' && !at_end(1) && !is_ident_start(peek(1)) && peek(1) != '.') {
        // `42.` is a float unless a name or another dot follows.
        is_float = true;
        bump();
        text += ".0";
    }
    // An 'e' counts as an exponent only if a digit, or a sign and a digit, follows; otherwise "1e"
    // leaves 'e' to the identifier check below, which fails it.
    if ((peek() == 'e' || peek() == 'E') &&
        (is_digit(peek(1)) || ((peek(1) == '+' || peek(1) == '-') && is_digit(peek(2))))) {
        is_float = true;
        text += 'e';
        bump();
        if (peek() == '+' || peek() == '-') {
            text += peek();
            bump();
        }
        while (!at_end() && (is_digit(peek()) || peek() == '_')) {
            if (peek() != '_') text += peek();
            bump();
        }
    }
    if (is_ident_char(peek())) fail_number();
    if (!is_float) {
        std::uint64_t value = 0;
        auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // A negative literal may reach 2^63 because -2^63 is INT64_MIN. Computing 0 - value in
        // unsigned arithmetic and casting gives that value without signed overflow.
        const std::uint64_t limit = negative ? (std::uint64_t{1} << 63) : static_cast<std::uint64_t>(INT64_MAX);
        if (ec == std::errc() && ptr == digits.data() + digits.size() && value <= limit) {
            token.kind = Tok::Int;
            token.int_value = negative ? static_cast<Int>(0 - value) : static_cast<Int>(value);
            return token;
        }
        // Too large for an integer: read as a float.
    }
    double value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Out-of-range results are accepted; only text from_chars cannot fully parse fails.
    if (ptr != text.data() + text.size() || (ec != std::errc() && ec != std::errc::result_out_of_range)) {
        fail_number();
    }
    token.kind = Tok::Float;
    token.float_value = negative ? -value : value;
    return token;
}

// Called with the offset on the backslash; quote is the delimiter of the enclosing literal, which
// is the only extra character that may be escaped.
char32_t Lexer::escape(Position start, char quote) {
    // Errors about the escape point at the backslash, while an unterminated literal is reported at
    // start.
    const Position at = here();
    bump();  // the backslash
    if (at_end()) fail("Open string is not terminated", start);
    const char c = peek();
    auto hex = [&](int count) -> char32_t {
        std::string seen = std::string("\\") + c;
        bump();
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            const int d = at_end() ? 99 : digit_value(peek());
            if (d >= 16) fail(fmt::format("Invalid escape sequence: '{}'", seen), at);
            seen += peek();
            value = value * 16 + static_cast<std::uint32_t>(d);
            bump();
        }
        // Values above 0x10FFFF and UTF-16 surrogates (D800 to DFFF) are not code points, so
        // append_utf8 never receives one from here.
        if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            fail(fmt::format("Invalid escape sequence: '{}'", seen), at);
        }
        return value;
    };
    switch (c) {
    case '\\': bump(); return '\\';
    case 't': bump(); return '\t';
    case 'r': bump(); return '\r';
    case 'n': bump(); return '\n';
    case 'x': return hex(2);
    case 'u': return hex(4);
    case 'U': return hex(8);
    default:
        if (c == quote) {
            bump();
            return static_cast<char32_t>(c);
        }
        {
            std::size_t o = offset_;
            std::string text = "\\";
            append_utf8(text, decode_utf8(source_, o));
            fail(fmt::format("Invalid escape sequence: '{}'", text), at);
        }
    }
}

// The limit counts bytes of the UTF-8 text, not characters; 0 disables it.
void Lexer::check_string_size(const std::string& text, Position pos) const {
    if (max_string_size_ != 0 && text.size() > max_string_size_) {
        fail(fmt::format("Length of string exceeds the maximum limit ({})", max_string_size_), pos);
    }
}

Token Lexer::string_literal(Position start) {
    Token token;
    token.kind = Tok::String;
    // Saved before the quote is consumed, so it is the quote's own column; line continuation uses
    // it to trim indentation.
    const std::uint32_t quote_column = column_;
    bump();
    std::string& out = token.text;
    for (;;) {
        if (at_end()) fail("Open string is not terminated", start);
        const char c = peek();
        if (c == '"') {
            // A doubled quote inside the literal stands for one quote character and does not end
            // the string.
            if (peek(1) == '"') {
                out += '"';
                bump();
                bump();
                continue;
            }
            bump();
            break;
        }
        // A raw line break, LF or CRLF, ends the line without closing the string, which is an
        // error; multi-line text needs a backslash continuation or a back-tick literal.
        if (c == '\n' || (c == '\r' && peek(1) == '\n')) fail("Open string is not terminated", start);
        if (c == '\\') {
            if (peek(1) == '\n' || (peek(1) == '\r' && peek(2) == '\n')) {
                // Line continuation: no line break; leading blanks up to the
                // opening quote's column are skipped.
                bump();
                if (peek() == '\r') bump();
                bump();
                while (!at_end() && (peek() == ' ' || peek() == '\t') && column_ <= quote_column) bump();
                continue;
            }
            append_utf8(out, escape(start, '"'));
            continue;
        }
        out += c;
        bump();
        // Checked after each byte so an oversized literal fails without first being copied in
        // full; the final check also covers growth from escapes.
        if (max_string_size_ != 0 && out.size() > max_string_size_) check_string_size(out, start);
    }
    check_string_size(out, start);
    return token;
}

Token Lexer::raw_string(Position start, std::size_t hashes) {
    Token token;
    token.kind = Tok::String;
    // Consumes the hashes that opened the literal plus its quote; no escapes are processed inside.
    for (std::size_t i = 0; i <= hashes; ++i) bump();  // the hashes and the quote
    for (;;) {
        if (at_end()) fail("Open string is not terminated", start);
        if (peek() == '"') {
            std::size_t n = 0;
            while (n < hashes && peek(1 + n) == '#') ++n;
            if (n == hashes) {
                for (std::size_t i = 0; i <= hashes; ++i) bump();
                break;
            }
        }
        // CRLF is stored as a single LF, so raw strings read the same whatever line endings the
        // file has.
        if (peek() == '\r' && peek(1) == '\n') bump();
        token.text += peek();
        bump();
        if (max_string_size_ != 0 && token.text.size() > max_string_size_) check_string_size(token.text, start);
    }
    return token;
}

Token Lexer::back_tick(Position start, bool resumed) {
    Token token;
    token.pos = start;
    // Only a fresh literal has an opening back-tick; a resumed one continues after an
    // interpolation.
    if (!resumed) {
        bump();
        // A line break right after the opening back-tick is dropped.
        std::size_t skip = 0;
        while (peek(skip) == ' ' || peek(skip) == '\t') ++skip;
        // The blanks are skipped only if a line break follows them; otherwise they stay as
        // content.
        if (peek(skip) == '\n' || (peek(skip) == '\r' && peek(skip + 1) == '\n')) {
            for (std::size_t i = 0; i < skip; ++i) bump();
            if (peek() == '\r') bump();
            bump();
        }
    }
    std::string& out = token.text;
    for (;;) {
        if (at_end()) fail("Open string is not terminated", start);
        const char c = peek();
        if (c == '`') {
            // A doubled back-tick stands for one back-tick and does not close the literal.
            if (peek(1) == '`') {
                out += '`';
                bump();
                bump();
                continue;
            }
            bump();
            token.kind = resumed ? Tok::InterpEnd : Tok::String;
            break;
        }
        // "\${" produces literal "${" text instead of starting an interpolation.
        if (c == '\\' && peek(1) == '$' && peek(2) == '{') {
            out += "${";
            bump();
            bump();
            bump();
            continue;
        }
        // Stops at "${" and returns the text so far as Interp. The expression inside is lexed by
        // ordinary next calls, and resume_interpolation continues the literal afterwards.
        if (c == '$' && peek(1) == '{') {
            bump();
            bump();
            token.kind = Tok::Interp;
            ++interpolation_depth_;
            break;
        }
        if (c == '\r' && peek(1) == '\n') bump();
        out += peek();
        bump();
        if (max_string_size_ != 0 && out.size() > max_string_size_) check_string_size(out, start);
    }
    // Set here because resume_interpolation calls back_tick directly without going through next.
    previous_ = token.kind;
    return token;
}

// Continues a back-tick literal from the current offset: the next piece is InterpEnd if a closing
// back-tick comes first, or another Interp at the next "${". The guard keeps the depth from going
// below zero.
Token Lexer::resume_interpolation() {
    if (interpolation_depth_ > 0) --interpolation_depth_;
    Token token = back_tick(here(), true);
    return token;
}

Token Lexer::char_literal(Position start) {
    Token token;
    token.kind = Tok::Char;
    bump();
    // All characters up to the closing quote are collected so that 'ab' or '' can be reported in
    // full; exactly one is required.
    std::string seen;
    std::vector<char32_t> chars;
    for (;;) {
        if (at_end() || peek() == '\n') fail(fmt::format("Invalid character: '{}'", seen), start);
        if (peek() == '\'') {
            bump();
            break;
        }
        if (peek() == '\\') {
            const char32_t c = escape(start, '\'');
            chars.push_back(c);
            append_utf8(seen, c);
        } else {
            std::size_t o = offset_;
            const char32_t c = decode_utf8(source_, o);
            while (offset_ < o) bump();
            chars.push_back(c);
            append_utf8(seen, c);
        }
        // Caps the scan and the message at 64 bytes when a quote is missing on the line, for
        // example when an apostrophe is used in text.
        if (seen.size() > 64) fail(fmt::format("Invalid character: '{}'", seen), start);
    }
    if (chars.size() != 1) fail(fmt::format("Invalid character: '{}'", seen), start);
    token.char_value = chars[0];
    return token;
}

// Called only when the first byte is a letter or underscore, so word is never empty.
Token Lexer::identifier(Position start) {
    Token token;
    const std::size_t first = offset_;
    while (!at_end() && is_ident_char(peek())) bump();
    const std::string_view word = source_.substr(first, offset_ - first);
    const auto letter = word.find_first_not_of('_');
    // An identifier made only of underscores is allowed only as the single "_" placeholder; "__"
    // is rejected.
    if (letter == std::string_view::npos) {
        if (word.size() == 1) {
            token.kind = Tok::Underscore;
            return token;
        }
        fail(fmt::format("Variable name is not proper: '{}'", word), start);
    }
    // A digit right after leading underscores, as in "_1", is rejected.
    if (is_digit(word[letter])) fail(fmt::format("Variable name is not proper: '{}'", word), start);
    // Disabled words are checked before the keyword table so a disabled keyword is refused instead
    // of producing its keyword token. Keywords and other disabled names get different messages.
    if (disabled_ != nullptr && std::find(disabled_->begin(), disabled_->end(), word) != disabled_->end()) {
        if (is_keyword(word)) fail(fmt::format("'{}' is a reserved keyword", word), start);
        fail(fmt::format("reserved keyword '{}' is disabled", word), start);
    }
    for (const auto& k : kKeywords) {
        if (k.text == word) {
            token.kind = k.kind;
            return token;
        }
    }
    if (is_reserved_word(word)) fail(fmt::format("'{}' is a reserved keyword", word), start);
    token.kind = Tok::Ident;
    // Keywords carry no text; only Ident tokens store their name, copied into the token so it does
    // not depend on source_.
    token.text = std::string(word);
    return token;
}

}  // namespace rhai
