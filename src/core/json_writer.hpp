#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_value.hpp"

// Streaming JSON output. One writer serves three targets:
//  - compact text: no whitespace at all (digests, cache keys, size limits);
//  - pretty text: two-space indentation, `"key": value`, no final newline
//    (files for people);
//  - a free-form Value (hook payloads, schema defaults).
// Callers write a document token by token, so a record can be written field by
// field inside a larger object that the caller opened.
namespace core::json {

enum class Style : std::uint8_t { Compact, Pretty };

class Writer {
public:
    // Appends text to `out`.
    explicit Writer(std::string& out, Style style = Style::Compact);
    // Builds one value into `target`, which is replaced when the first token
    // arrives.
    explicit Writer(Value& target);

    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void null();
    void boolean(bool value);
    template <std::integral I>
    void integer(I value) {
        if constexpr (std::same_as<I, bool>) {
            boolean(value);
        } else if constexpr (std::is_signed_v<I>) {
            signed_integer(static_cast<std::int64_t>(value));
        } else {
            unsigned_integer(static_cast<std::uint64_t>(value));
        }
    }
    // Shortest text that reads back to the same double; null when not finite.
    void number(double value);
    // Shortest text that reads back to the same float; null when not finite.
    void number(float value);
    void string(std::string_view text);
    void value(const Value& value);

    void begin_object();
    // The next member's key; the member's value is the next token written.
    void key(std::string_view key);
    void end_object();
    void begin_array();
    void end_array();

    // Text that is already one complete compact JSON value (text targets only;
    // a value target parses it).
    void raw(std::string_view json_text);

    Style style() const { return style_; }

private:
    enum class Target : std::uint8_t { Text, Tree };

    void signed_integer(std::int64_t value);
    void unsigned_integer(std::uint64_t value);
    // Separators and indentation before a value (array element, member value
    // or the document itself).
    void before_value();
    void newline_indent(std::size_t depth);
    // Tree target: where the next value goes.
    Value& tree_slot();
    void tree_scalar(Value value);

    Target target_;
    Style style_ = Style::Compact;
    std::string* out_ = nullptr;
    Value* root_ = nullptr;
    bool root_written_ = false;

    struct Frame {
        bool object;
        bool has_value;
        Value* container;  // tree target only
    };
    std::vector<Frame> frames_;
    bool after_key_ = false;
    std::string pending_key_;  // tree target only
};

// Appends the string in quotes with the escapes of compact JSON: quotation
// mark and backslash escaped, \b \t \n \f \r, other control bytes as \u00xx
// (lowercase hex), everything else (slash and non-ASCII included) unchanged.
void append_quoted(std::string& out, std::string_view text);

// Shortest round-trip text of a finite double: whole numbers keep ".0"
// (1.0, 1000000000000000.0); from 1e16 up and below 1e-5 an exponent without
// "+" or leading zeros (1e16, 1.5e-7).
std::string format_double(double value);
std::string format_float(float value);

}  // namespace core::json
