/*
 * Implements the strict JSON pull reader. The reader walks the text with one byte index, `index_`.
 * Numbers become a Number that is unsigned, negative or float. Strings are decoded with an
 * eight-byte scan and checked as UTF-8. Arrays and objects track their nesting through `depth_`
 * and a per-level `first_` flag. `next_key` leaves `colon_pending_` set, and the next
 * `skip_whitespace` consumes the colon, so every read after a key takes it. Each refusal throws a
 * core::Error that carries the line, the column and, when keys are named, the key path.
 */
#include "core/json_reader.hpp"

#include <array>
#include <charconv>
#include <cstring>

#include <fmt/format.h>

#include "core/error.hpp"
#include "core/text.hpp"

namespace core::json {

namespace {

// Takes an int so the -1 end marker from `skip_whitespace` can be passed straight in; it is never
// a digit.
bool is_digit(int c) { return c >= '0' && c <= '9'; }

// -1 marks a byte that is not hex; `parse_hex4` turns it into "invalid escape".
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Length of the well-formed UTF-8 sequence at `at`, or 0.
std::size_t utf8_sequence(std::string_view text, std::size_t at) {
    // Past the end a byte reads as 0, which is no continuation byte, so a truncated sequence
    // yields 0 instead of reading beyond the text.
    auto byte = [&](std::size_t i) -> unsigned {
        return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0u;
    };
    auto cont = [&](std::size_t i) { return (byte(i) & 0xC0u) == 0x80u; };
    unsigned lead = byte(0);
    // C0 and C1 are refused as leads, since they could only encode ASCII in two bytes.
    if (lead >= 0xC2 && lead <= 0xDF) return cont(1) ? 2 : 0;
    // After E0 the second byte must be at least A0; lower values would be overlong three-byte
    // forms.
    if (lead == 0xE0) return byte(1) >= 0xA0 && byte(1) <= 0xBF && cont(2) ? 3 : 0;
    // After ED the second byte must be at most 9F, which keeps the surrogates D800–DFFF out of
    // decoded text.
    if (lead == 0xED) return byte(1) >= 0x80 && byte(1) <= 0x9F && cont(2) ? 3 : 0;
    if (lead >= 0xE1 && lead <= 0xEF) return cont(1) && cont(2) ? 3 : 0;
    // After F0 the second byte must be at least 90 (not overlong). After F4 it must be at most 8F,
    // so nothing exceeds U+10FFFF.
    if (lead == 0xF0) return byte(1) >= 0x90 && byte(1) <= 0xBF && cont(2) && cont(3) ? 4 : 0;
    if (lead >= 0xF1 && lead <= 0xF3) return cont(1) && cont(2) && cont(3) ? 4 : 0;
    if (lead == 0xF4) return byte(1) >= 0x80 && byte(1) <= 0x8F && cont(2) && cont(3) ? 4 : 0;
    // Stray continuation bytes (80–BF) and F5 and above are invalid.
    return 0;
}

// Whether any of eight bytes needs a closer look inside a string: a quotation
// mark, a backslash, a control byte or a non-ASCII byte.
bool word_needs_attention(std::uint64_t x) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    // Nonzero when some byte of v is zero. Borrows may flag bytes above a real zero, but a zero
    // byte is never missed. A false alarm only sends the scan to the byte-wise loop.
    auto has_zero = [&](std::uint64_t v) { return (v - ones) & ~v & highs; };
    // Flags bytes below 0x20 whose high bit is clear; bytes with the high bit set are caught by `x
    // & highs`.
    std::uint64_t below_space = (x - ones * 0x20) & ~x & highs;
    // XOR with a repeated '"' turns every quotation-mark byte into zero, and the same holds for
    // the backslash.
    return ((below_space | has_zero(x ^ (ones * '"')) | has_zero(x ^ (ones * '\\')) | (x & highs))) != 0;
}

// The decimal magnitude of a number text whose float conversion fell out of
// range: positive means too large, otherwise too small.
long long decimal_magnitude(std::string_view number) {
    // `number` is the whole number text and is never empty. The result is the position of its
    // first nonzero digit plus the exponent. "1e400" gives 1 + 400 = 401, too large. "0.0001e-400"
    // gives -3 - 400 = -403, too small.
    std::size_t i = number.front() == '-' ? 1 : 0;
    long long int_digits = 0;
    long long zeros_after_point = 0;
    bool seen_nonzero = false;
    for (; i < number.size() && is_digit(number[i]); ++i) {
        if (number[i] != '0') seen_nonzero = true;
        if (seen_nonzero) ++int_digits;
    }
    if (i < number.size() && number[i] == '.') {
        for (++i; i < number.size() && is_digit(number[i]); ++i) {
            if (number[i] != '0') seen_nonzero = true;
            if (!seen_nonzero) ++zeros_after_point;
        }
    }
    long long exponent = 0;
    if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
        ++i;
        bool negative = false;
        // `finish_float` has already checked that a digit follows the exponent mark, so
        // `number[i]` is in range here.
        if (number[i] == '+' || number[i] == '-') negative = number[i++] == '-';
        for (; i < number.size(); ++i) {
            // Growth stops once the exponent reaches 1e9. The value stays that large, so the sign
            // of the result is unchanged and the sum cannot overflow.
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (number[i] - '0');
        }
        if (negative) exponent = -exponent;
    }
    return (int_digits > 0 ? int_digits : -zeros_after_point) + exponent;
}

}  // namespace

Value parse(std::string_view text) {
    Reader reader(text);
    Value value = reader.read_value();
    // Runs after the single value, so any non-whitespace left over fails.
    reader.finish();
    return value;
}

Reader::Reader(std::string_view text) : text_(text) {}

// Counts the newlines before `offset`; the column is the number of bytes since the last one. For
// "ab\ncd" at offset 4 the line is 2 and the column is 1.
Reader::Position Reader::position_of(std::size_t offset) const {
    Position position{1, 0};
    const char* data = text_.data();
    std::size_t start = 0;
    // An empty text may have no buffer at all: memchr is never given one.
    while (start < offset) {
        // The search length stops at `offset`, so newlines at or after the failing byte are not
        // counted.
        const void* found = std::memchr(data + start, '\n', offset - start);
        if (found == nullptr) break;
        ++position.line;
        start = static_cast<std::size_t>(static_cast<const char*>(found) - data) + 1;
    }
    position.column = offset - start;
    return position;
}

void Reader::fail_at(std::size_t offset, std::string_view message, bool with_path) const {
    Position position = position_of(offset);
    // `fail_field` passes false because its message already names the field.
    if (with_path && !path_.empty()) {
        throw Error(fmt::format("{} for key `{}` at line {} column {}", message, path_, position.line,
                                position.column));
    }
    throw Error(fmt::format("{} at line {} column {}", message, position.line, position.column));
}

void Reader::fail(std::string_view message) const { fail_at(index_, message); }

void Reader::fail_field(std::string_view message) const { fail_at(index_, message, false); }

void Reader::enter_key_named(std::string_view key) {
    // Records the path length before this step so the matching leave can cut back exactly.
    path_ends_.push_back(path_.size());
    // Keys are joined with dots but indices are not. Key "a", index 2, then key "b" builds
    // "a[2].b".
    if (!path_.empty()) path_ += '.';
    path_ += printable(key);
}

void Reader::enter_index_named(std::size_t index) {
    path_ends_.push_back(path_.size());
    path_ += fmt::format("[{}]", index);
}

void Reader::leave_path_named() {
    path_.resize(path_ends_.back());
    path_ends_.pop_back();
}

// The reported offset includes the byte at `index_`, clamped to the text size at the end.
void Reader::fail_at_next(std::string_view message) { fail_at(std::min(index_ + 1, text_.size()), message); }

int Reader::skip_whitespace_only() {
    while (index_ < text_.size()) {
        char c = text_[index_];
        // Returns the byte as unsigned char, so bytes of 0x80 and above stay positive and distinct
        // from -1. Only the four JSON whitespace bytes are skipped.
        if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return static_cast<unsigned char>(c);
        ++index_;
    }
    return -1;
}

int Reader::skip_whitespace() {
    // A key's colon is taken lazily here, so whatever reads the member value consumes it.
    if (colon_pending_) take_colon();
    return skip_whitespace_only();
}

void Reader::take_colon() {
    colon_pending_ = false;
    int c = skip_whitespace_only();
    if (c == ':') {
        ++index_;
        return;
    }
    // End of text and a wrong byte get different messages.
    if (c < 0) fail_at_next("EOF while parsing an object");
    fail_at_next("expected `:`");
}

Reader::Next Reader::peek() {
    // Judges by the first byte only and consumes nothing. "nope" still reports Null; the error
    // comes when it is read.
    switch (skip_whitespace()) {
        case -1: return Next::End;
        case 'n': return Next::Null;
        case 't':
        case 'f': return Next::Bool;
        case '"': return Next::String;
        case '[': return Next::Array;
        case '{': return Next::Object;
        case '-':
        case '0': case '1': case '2': case '3': case '4':
        case '5': case '6': case '7': case '8': case '9': return Next::Number;
        default: return Next::Invalid;
    }
}

// The first letter has already been taken. "tru" at the end fails with EOF, and "trux" fails with
// "expected ident" just past the bad byte.
void Reader::parse_ident(std::string_view rest) {
    for (char expected : rest) {
        if (index_ >= text_.size()) fail("EOF while parsing a value");
        if (text_[index_++] != expected) fail("expected ident");
    }
}

void Reader::enter() {
    // `depth_` counts open containers. It reaches at most 127, so `first_[depth_]` stays inside
    // its 128 slots.
    if (depth_ >= max_depth) fail_at_next("recursion limit exceeded");
    ++depth_;
}

Reader::Number Reader::parse_number() {
    // The minus is taken here; `parse_integer(false)` then knows the number text began one byte
    // earlier.
    if (text_[index_] == '-') {
        ++index_;
        return parse_integer(false);
    }
    return parse_integer(true);
}

Reader::Number Reader::parse_integer(bool positive) {
    // The start includes the minus sign, so the float conversion sees the sign.
    const std::size_t start = positive ? index_ : index_ - 1;
    if (index_ >= text_.size()) fail("EOF while parsing a value");
    char first = text_[index_++];
    std::uint64_t significand = 0;
    bool exact = true;
    if (first == '0') {
        // A digit after a leading zero ("01") is refused; "0.5" and "0e1" go on.
        if (index_ < text_.size() && is_digit(text_[index_])) fail_at_next("invalid number");
    } else if (first >= '1' && first <= '9') {
        significand = static_cast<std::uint64_t>(first - '0');
        while (index_ < text_.size() && is_digit(text_[index_])) {
            auto digit = static_cast<std::uint64_t>(text_[index_] - '0');
            // `significand * 10 + digit` fits exactly when `significand <= (UINT64_MAX - digit) /
            // 10`. 18446744073709551615 fits. For 18446744073709551616, 1844674407370955161
            // exceeds the bound 1844674407370955160 at the final 6.
            if (significand > (UINT64_MAX - digit) / 10) {
                // Too long for 64 bits: the value becomes a float.
                exact = false;
                while (index_ < text_.size() && is_digit(text_[index_])) ++index_;
                break;
            }
            significand = significand * 10 + digit;
            ++index_;
        }
    } else {
        // A minus with no digit after it ("-x", "-") ends up here.
        fail("invalid number");
    }
    return finish_float(start, positive, exact, significand);
}

Reader::Number Reader::finish_float(std::size_t start, bool positive, bool exact_integer,
                                    std::uint64_t significand) {
    // An integer too long for 64 bits is treated as a float even without a fraction or an
    // exponent.
    bool is_float = !exact_integer;
    if (index_ < text_.size() && text_[index_] == '.') {
        is_float = true;
        ++index_;
        std::size_t digits = 0;
        while (index_ < text_.size() && is_digit(text_[index_])) {
            ++index_;
            ++digits;
        }
        // "1." fails with EOF at the end of the text, otherwise with "invalid number" at the byte
        // after the point.
        if (digits == 0) {
            if (index_ < text_.size()) fail_at_next("invalid number");
            fail_at_next("EOF while parsing a value");
        }
    }
    if (index_ < text_.size() && (text_[index_] == 'e' || text_[index_] == 'E')) {
        is_float = true;
        ++index_;
        if (index_ < text_.size() && (text_[index_] == '+' || text_[index_] == '-')) ++index_;
        // An exponent needs at least one digit: "1e" fails with EOF and "1e+x" with "invalid
        // number".
        if (index_ >= text_.size()) fail("EOF while parsing a value");
        if (!is_digit(text_[index_++])) fail("invalid number");
        while (index_ < text_.size() && is_digit(text_[index_])) ++index_;
    }
    Number number{};
    // Plain integers return without any text conversion.
    if (!is_float) {
        if (positive) {
            number.kind = Number::Kind::Unsigned;
            number.u = significand;
            return number;
        }
        // "-0" is the float -0.0; below INT64_MIN the value becomes a float.
        if (significand != 0 && significand <= (std::uint64_t{1} << 63)) {
            number.kind = Number::Kind::Negative;
            number.i = static_cast<std::int64_t>(0 - significand);
            return number;
        }
    }
    number.kind = Number::Kind::Float;
    std::string_view textual = text_.substr(start, index_ - start);
    // The end check requires the conversion to use the whole number text.
    auto [end, ec] = std::from_chars(textual.data(), textual.data() + textual.size(), number.f);
    // On out of range the magnitude picks the outcome: overflow fails, and underflow becomes a
    // zero with the text's sign ("-1e-400" gives -0.0).
    if (ec == std::errc::result_out_of_range) {
        if (decimal_magnitude(textual) > 0) fail("number out of range");
        number.f = positive ? 0.0 : -0.0;
    } else if (ec != std::errc{} || end != textual.data() + textual.size()) {
        fail("invalid number");
    }
    return number;
}

std::uint32_t Reader::parse_hex4() {
    // With fewer than four bytes left, the index moves to the end so the error is placed at the
    // end of the text.
    if (text_.size() - index_ < 4) {
        index_ = text_.size();
        fail("EOF while parsing a string");
    }
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        int digit = hex_value(text_[index_++]);
        // The index has already passed the bad digit, so the error points just after it.
        if (digit < 0) fail("invalid escape");
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    return value;
}

// Called with the backslash already taken; appends the decoded text to `out`.
void Reader::parse_escape(std::string& out) {
    if (index_ >= text_.size()) fail("EOF while parsing a string");
    switch (text_[index_++]) {
        case '"': out += '"'; return;
        case '\\': out += '\\'; return;
        case '/': out += '/'; return;
        case 'b': out += '\b'; return;
        case 'f': out += '\f'; return;
        case 'n': out += '\n'; return;
        case 'r': out += '\r'; return;
        case 't': out += '\t'; return;
        case 'u': break;
        default: fail("invalid escape");
    }
    std::uint32_t first = parse_hex4();
    // A trailing surrogate with no leading one before it is refused.
    if (first >= 0xDC00 && first <= 0xDFFF) fail("lone leading surrogate in hex escape");
    if (first < 0xD800 || first > 0xDBFF) {
        core::append_utf8(out, first);
        return;
    }
    // A leading surrogate must be followed by an escaped trailing one.
    for (char expected : {'\\', 'u'}) {
        if (index_ >= text_.size()) fail("EOF while parsing a string");
        if (text_[index_++] != expected) fail("unexpected end of hex escape");
    }
    std::uint32_t second = parse_hex4();
    if (second < 0xDC00 || second > 0xDFFF) fail("lone leading surrogate in hex escape");
    core::append_utf8(out, 0x10000 + (((first - 0xD800) << 10) | (second - 0xDC00)));
}

void Reader::parse_string_body(std::string& out) {
    // Called just after the opening quote. Runs of plain bytes between `start` and `index_` are
    // appended in bulk; escapes are decoded in between.
    out.clear();
    const std::size_t size = text_.size();
    const char* data = text_.data();
    std::size_t start = index_;
    bool valid_utf8 = true;
    for (;;) {
        // Checks eight bytes per step. memcpy reads the word with no alignment requirement, and
        // the loop stops at the first word with a flagged byte.
        while (size - index_ >= 8) {
            std::uint64_t word;
            std::memcpy(&word, data + index_, 8);
            if (word_needs_attention(word)) break;
            index_ += 8;
        }
        // Byte by byte. Non-ASCII sequences are validated; a bad byte is remembered and skipped
        // alone.
        while (index_ < size) {
            auto byte = static_cast<unsigned char>(data[index_]);
            if (byte == '"' || byte == '\\' || byte < 0x20) break;
            if (byte >= 0x80) {
                std::size_t length = utf8_sequence(text_, index_);
                if (length == 0) {
                    valid_utf8 = false;
                    length = 1;
                }
                index_ += length;
                continue;
            }
            ++index_;
            // Once the offset reaches a multiple of eight, the inner loop exits. None of the
            // checks below match that byte, so the outer loop resumes the word scan.
            if ((index_ & 7) == 0) break;  // back to the word-wise scan
        }
        if (index_ >= size) fail("EOF while parsing a string");
        char c = data[index_];
        if (c == '"') {
            out.append(data + start, index_ - start);
            ++index_;
            // Checked at the end like every other string fault past the
            // opening quote, so an unterminated string reports that first.
            if (!valid_utf8) fail("invalid unicode code point");
            return;
        }
        if (c == '\\') {
            out.append(data + start, index_ - start);
            ++index_;
            parse_escape(out);
            start = index_;
            continue;
        }
        // The index moves past the control byte first, so the position points after it.
        if (static_cast<unsigned char>(c) < 0x20) {
            ++index_;
            fail("control character (\\u0000-\\u001F) found while parsing a string");
        }
    }
}

void Reader::read_null() {
    int c = skip_whitespace();
    if (c == 'n') {
        ++index_;
        parse_ident("ull");
        return;
    }
    if (c < 0) fail_at_next("EOF while parsing a value");
    // Another kind of value is read only to be named in the message.
    fail_invalid_type("unit");
}

bool Reader::read_null_if_present() {
    // Anything other than null stays unread, though whitespace and a pending colon are consumed.
    if (skip_whitespace() != 'n') return false;
    ++index_;
    parse_ident("ull");
    return true;
}

bool Reader::read_bool() {
    int c = skip_whitespace();
    if (c == 't') {
        ++index_;
        parse_ident("rue");
        return true;
    }
    if (c == 'f') {
        ++index_;
        parse_ident("alse");
        return false;
    }
    if (c < 0) fail_at_next("EOF while parsing a value");
    fail_invalid_type("a boolean");
}

void Reader::read_string(std::string& out) {
    int c = skip_whitespace();
    if (c == '"') {
        ++index_;
        parse_string_body(out);
        return;
    }
    if (c < 0) fail_at_next("EOF while parsing a value");
    fail_invalid_type("a string");
}

std::string Reader::read_string() {
    std::string out;
    read_string(out);
    return out;
}

double Reader::read_f64() {
    int c = skip_whitespace();
    if (c == '-' || is_digit(c)) {
        Number number = parse_number();
        switch (number.kind) {
            // Integers convert to double; values above 2^53 may round.
            case Number::Kind::Unsigned: return static_cast<double>(number.u);
            case Number::Kind::Negative: return static_cast<double>(number.i);
            case Number::Kind::Float: return number.f;
        }
    }
    if (c < 0) fail_at_next("EOF while parsing a value");
    fail_invalid_type("f64");
}

float Reader::read_f32() {
    int c = skip_whitespace();
    if (c == '-' || is_digit(c)) {
        Number number = parse_number();
        switch (number.kind) {
            case Number::Kind::Unsigned: return static_cast<float>(number.u);
            case Number::Kind::Negative: return static_cast<float>(number.i);
            case Number::Kind::Float: return static_cast<float>(number.f);
        }
    }
    if (c < 0) fail_at_next("EOF while parsing a value");
    fail_invalid_type("f32");
}

std::string Reader::describe_number(const Number& number) const {
    switch (number.kind) {
        case Number::Kind::Unsigned: return describe_unsigned(number.u);
        case Number::Kind::Negative: return describe_integer(number.i);
        case Number::Kind::Float: break;
    }
    return describe_float(number.f);
}

// Scalars are consumed, so the error sits after the found value. A '[' or '{' is not consumed, so
// the position is before it. A malformed value fails with its own message first. A 5 where a
// string is expected gives "invalid type: integer `5`, expected a string".
void Reader::fail_invalid_type(std::string_view expected) {
    std::string found;
    switch (skip_whitespace()) {
        case 'n':
            ++index_;
            parse_ident("ull");
            found = "null";
            break;
        case 't':
        case 'f': {
            bool value = text_[index_] == 't';
            ++index_;
            parse_ident(value ? "rue" : "alse");
            found = describe_bool(value);
            break;
        }
        case '-':
        case '0': case '1': case '2': case '3': case '4':
        case '5': case '6': case '7': case '8': case '9':
            found = describe_number(parse_number());
            break;
        case '"':
            ++index_;
            // The scratch buffer avoids a new allocation for a string read only to be described.
            parse_string_body(scratch_);
            found = describe_string(scratch_);
            break;
        case '[': found = "sequence"; break;
        case '{': found = "map"; break;
        default: fail_at_next("expected value");
    }
    fail(invalid_type(found, expected));
}

void Reader::begin_container(char open, std::string_view expected) {
    int c = skip_whitespace();
    if (c == open) {
        // The level is counted before the bracket is taken, so the recursion error points just
        // after the bracket.
        enter();
        ++index_;
        // This level's slot may still hold a flag from an earlier sibling, so it is reset.
        first_[static_cast<std::size_t>(depth_)] = true;
        return;
    }
    if (c < 0) fail_at_next("EOF while parsing a value");
    fail_invalid_type(expected);
}

void Reader::begin_array(std::string_view expected) { begin_container('[', expected); }

bool Reader::next_element() {
    int c = skip_whitespace();
    if (c < 0) fail_at_next("EOF while parsing a list");
    // The bracket is checked before the first flag, so "[]" yields no element.
    if (c == ']') return false;
    bool& first = first_[static_cast<std::size_t>(depth_)];
    if (first) {
        first = false;
        return true;
    }
    // Every element after the first needs a comma. No colon can be pending after it, hence
    // `skip_whitespace_only`. "[1,]" fails with "trailing comma".
    if (c != ',') fail_at_next("expected `,` or `]`");
    ++index_;
    c = skip_whitespace_only();
    if (c == ']') fail_at_next("trailing comma");
    if (c < 0) fail_at_next("EOF while parsing a value");
    return true;
}

void Reader::end_array() {
    int c = skip_whitespace();
    if (c == ']') {
        ++index_;
        --depth_;
        return;
    }
    // A comma here means the caller stopped before the last element. Reading two elements of
    // "[1,2,3]" fails with "trailing characters".
    if (c == ',') {
        ++index_;
        if (skip_whitespace_only() == ']') fail_at_next("trailing comma");
        fail_at_next("trailing characters");
    }
    if (c < 0) fail_at_next("EOF while parsing a list");
    fail_at_next("expected `,` or `]`");
}

void Reader::begin_object(std::string_view expected) { begin_container('{', expected); }

bool Reader::next_key(std::string& key) {
    int c = skip_whitespace();
    // "}" is checked before the first flag, so "{}" yields no member.
    if (c == '}') return false;
    bool& first = first_[static_cast<std::size_t>(depth_)];
    if (c < 0) fail_at_next("EOF while parsing an object");
    if (first) {
        first = false;
    } else if (c == ',') {
        ++index_;
        c = skip_whitespace_only();
    } else {
        fail_at_next("expected `,` or `}`");
    }
    // The key is decoded into the caller's buffer, and its colon is left pending for the member's
    // read.
    if (c == '"') {
        ++index_;
        parse_string_body(key);
        colon_pending_ = true;
        return true;
    }
    if (c == '}') fail_at_next("trailing comma");
    if (c < 0) fail_at_next("EOF while parsing a value");
    fail_at_next("key must be a string");
}

void Reader::end_object() {
    int c = skip_whitespace();
    if (c == '}') {
        ++index_;
        --depth_;
        return;
    }
    // A comma here means members remained unread.
    if (c == ',') fail_at_next("trailing comma");
    if (c < 0) fail_at_next("EOF while parsing an object");
    fail_at_next("trailing characters");
}

void Reader::finish() {
    if (skip_whitespace() >= 0) fail_at_next("trailing characters");
}

// Nesting is bounded by the `enter()` inside `begin_array` and `begin_object`, so this recursion
// goes at most `max_depth` levels deep.
Value Reader::parse_any() {
    switch (skip_whitespace()) {
        case -1: fail_at_next("EOF while parsing a value");
        case 'n':
            ++index_;
            parse_ident("ull");
            return Value{};
        case 't':
            ++index_;
            parse_ident("rue");
            return Value{true};
        case 'f':
            ++index_;
            parse_ident("alse");
            return Value{false};
        case '-':
        case '0': case '1': case '2': case '3': case '4':
        case '5': case '6': case '7': case '8': case '9': {
            Number number = parse_number();
            switch (number.kind) {
                case Number::Kind::Unsigned:
                    // Unsigned integers up to INT64_MAX become int64 values; only larger ones stay
                    // uint64.
                    if (number.u <= static_cast<std::uint64_t>(INT64_MAX)) {
                        return Value{static_cast<std::int64_t>(number.u)};
                    }
                    return Value{number.u};
                case Number::Kind::Negative: return Value{number.i};
                case Number::Kind::Float: return Value{number.f};
            }
            break;
        }
        case '"': {
            ++index_;
            std::string text;
            parse_string_body(text);
            return Value{std::move(text)};
        }
        case '[': {
            begin_array("a sequence");
            Array array;
            while (next_element()) array.push_back(parse_any());
            end_array();
            return Value{std::move(array)};
        }
        case '{': {
            begin_object("a map");
            Object object;
            std::string key;
            while (next_key(key)) {
                Value member = parse_any();
                // A repeated key goes through `insert_or_assign` again rather than being refused
                // here.
                object.insert_or_assign(std::move(key), std::move(member));
                // Resets the moved-from key to a known empty state before the next `next_key`.
                key = std::string();
            }
            end_object();
            return Value{std::move(object)};
        }
        default: break;
    }
    fail_at_next("expected value");
}

Value Reader::read_value() { return parse_any(); }

void Reader::skip_value() {
    // Strings and containers are walked without building a Value; keys and strings go into
    // `scratch_`. Nesting is still bounded by `enter()`.
    switch (skip_whitespace()) {
        case '"':
            ++index_;
            parse_string_body(scratch_);
            return;
        case '[':
            // This branch is taken only at '[', so the empty expectation is never used in a
            // message.
            begin_array({});
            while (next_element()) skip_value();
            end_array();
            return;
        case '{':
            begin_object({});
            while (next_key(scratch_)) skip_value();
            end_object();
            return;
        default:
            // Scalars and every fault: the same checks as a full read.
            (void)parse_any();
    }
}

}  // namespace core::json
