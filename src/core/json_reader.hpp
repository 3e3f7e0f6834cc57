#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/json_messages.hpp"
#include "core/json_value.hpp"

// Strict pull reader over one whole JSON text (RFC 8259: no comments, no
// trailing commas, no NaN, no leading zeros, UTF-8 only). Every refusal is a
// core::Error whose message ends in " at line {} column {}" (lines from 1,
// columns counted in bytes).
//
// Values are pulled in document order. Objects and arrays are walked with
// begin_*/next_*/end_*; after next_key() the next read takes the member's
// value. Nesting deeper than max_depth arrays and objects fails with
// "recursion limit exceeded", so no input makes the reader recurse without
// bound.
//
// Typed records and containers are read through json_codec.hpp, which drives
// this class.
namespace core::json {

inline constexpr int max_depth = 127;

// Parses one whole text into a free-form value; only whitespace may follow.
Value parse(std::string_view text);

class Reader {
public:
    explicit Reader(std::string_view text);

    // What the next value is, judged by its first byte (after the pending
    // colon of a member and whitespace); End at the end of the text, Invalid
    // for a byte that starts no value.
    enum class Next : std::uint8_t { Null, Bool, Number, String, Array, Object, End, Invalid };
    Next peek();
    // The next byte after whitespace (and a pending colon), or -1 at the end.
    int peek_byte() { return skip_whitespace(); }

    // Scalars. A value of another kind fails with
    // "invalid type: {found}, expected {expected}".
    void read_null();                   // expects "unit"
    bool read_bool();                   // expects "a boolean"
    std::string read_string();          // expects "a string"
    void read_string(std::string& out); // same, into a reused buffer
    // Integers are exact; a value outside I fails with
    // "invalid value: integer `{}`, expected {u8|i32|...}", a fraction with
    // "invalid type: floating point `{}`, expected ...".
    template <std::integral I>
    I read_integer();
    double read_f64();                  // expects "f64"; integers convert
    float read_f32();                   // expects "f32"; integers convert

    // True (and consumed) when the next value is null: the rule of an
    // optional value.
    bool read_null_if_present();

    // Any value as a free-form value; skip_value() checks and drops one.
    Value read_value();
    void skip_value();

    // Arrays: begin_array fails with an invalid type against `expected` when
    // the next value is not an array. next_element() is true while an element
    // follows (read it before asking again); at "]" it is false and leaves
    // the bracket for end_array(), which also refuses surplus elements
    // ("trailing characters").
    void begin_array(std::string_view expected);
    bool next_element();
    void end_array();

    // Objects: next_key() gives the next member's decoded key, or false at
    // "}" (left for end_object()). The colon is taken by the following read.
    void begin_object(std::string_view expected);
    bool next_key(std::string& key);
    void end_object();

    // Only whitespace may follow the value read ("trailing characters").
    void finish();

    // Key paths. Once name_keys() is called, a refusal raised while a member
    // or an element is read names where it is, as the TOML reader does:
    // "{message} for key `{path}` at line {} column {}", the path built from
    // keys and indices ("sequences[0].frames[2].origin"). Codecs mark each
    // member and element they read with enter_key/enter_index and leave_path;
    // these cost nothing while keys are not named.
    void name_keys() { name_keys_ = true; }
    void enter_key(std::string_view key) {
        if (name_keys_) enter_key_named(key);
    }
    void enter_index(std::size_t index) {
        if (name_keys_) enter_index_named(index);
    }
    void leave_path() {
        if (name_keys_) leave_path_named();
    }

    // Fails at the current position (just after the last byte taken).
    [[noreturn]] void fail(std::string_view message) const;
    // The same for a refusal of a record's keys (unknown, repeated or
    // missing), whose message names the field itself.
    [[noreturn]] void fail_field(std::string_view message) const;
    // Fails at the next byte to be read.
    [[noreturn]] void fail_at_next(std::string_view message);
    // Takes the next value and fails with "invalid type: {its kind}, expected
    // {expected}" positioned after it (before it, for arrays and objects).
    [[noreturn]] void fail_invalid_type(std::string_view expected);

    // Line and column (in bytes) of a byte offset, as used in messages.
    struct Position {
        std::size_t line;
        std::size_t column;
    };
    Position position_of(std::size_t offset) const;
    std::size_t offset() const { return index_; }

    // A number as read from the text: unsigned, negative or float.
    struct Number {
        enum class Kind : std::uint8_t { Unsigned, Negative, Float } kind;
        std::uint64_t u = 0;
        std::int64_t i = 0;
        double f = 0;
    };

private:
    // Enters the array or object that `open` starts, or fails as begin_array
    // and begin_object say.
    void begin_container(char open, std::string_view expected);
    [[noreturn]] void fail_at(std::size_t offset, std::string_view message, bool with_path = true) const;
    void enter_key_named(std::string_view key);
    void enter_index_named(std::size_t index);
    void leave_path_named();
    int skip_whitespace();           // next byte or -1, after the pending colon
    int skip_whitespace_only();      // next byte or -1
    void take_colon();
    void parse_ident(std::string_view rest);
    void enter();                    // one level deeper, or the recursion error
    Number parse_number();           // at '-' or a digit
    Number parse_integer(bool positive);
    Number finish_float(std::size_t start, bool positive, bool exact_integer, std::uint64_t significand);
    void parse_string_body(std::string& out);
    void parse_escape(std::string& out);
    std::uint32_t parse_hex4();
    Value parse_any();
    std::string describe_number(const Number& number) const;
    template <std::integral I>
    I integer_from(const Number& number, std::string_view expected) const;

    std::string_view text_;
    std::size_t index_ = 0;
    int depth_ = 0;
    bool colon_pending_ = false;
    std::string scratch_;
    bool name_keys_ = false;
    std::string path_;                    // of the value being read, when naming keys
    std::vector<std::size_t> path_ends_;  // path_'s length before each step
    // Per open array or object: whether no element or member was seen yet.
    std::array<bool, max_depth + 1> first_{};
};

template <std::integral I>
I Reader::integer_from(const Number& number, std::string_view expected) const {
    switch (number.kind) {
        case Number::Kind::Unsigned:
            if (number.u <= static_cast<std::uint64_t>(std::numeric_limits<I>::max())) {
                return static_cast<I>(number.u);
            }
            fail(invalid_value(describe_unsigned(number.u), expected));
        case Number::Kind::Negative:
            if constexpr (std::is_signed_v<I>) {
                if (number.i >= static_cast<std::int64_t>(std::numeric_limits<I>::min())) {
                    return static_cast<I>(number.i);
                }
            }
            fail(invalid_value(describe_integer(number.i), expected));
        case Number::Kind::Float:
            break;
    }
    fail(invalid_type(describe_float(number.f), expected));
}

template <std::integral I>
I Reader::read_integer() {
    static_assert(!std::is_same_v<I, bool>, "read_bool reads booleans");
    static_assert(sizeof(I) <= 8);
    const std::string_view expected = integer_type_name(int{sizeof(I) * 8}, std::is_signed_v<I>);
    int c = skip_whitespace();
    if (c == '-' || (c >= '0' && c <= '9')) return integer_from<I>(parse_number(), expected);
    if (c < 0) fail_at_next("EOF while parsing a value");
    fail_invalid_type(expected);
}

}  // namespace core::json
