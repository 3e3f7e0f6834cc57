#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The wording of the JSON layer's refusals, shared by the text reader and by
// every other reader of JSON-shaped data (script values, TOML records) so the
// whole engine speaks one dialect.
namespace core::json {

// "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
std::string name_list(std::span<const std::string_view> names);

// The text in double quotes with its quotation marks, backslashes and control
// characters escaped: how a string value is named in messages.
std::string quoted(std::string_view text);
// The text with its control characters escaped as in quoted(), no quotes
// added: how a key or name read from input is named in messages.
std::string printable(std::string_view text);

// Describing the value that was found.
std::string describe_integer(std::int64_t value);   // "integer `-5`"
std::string describe_unsigned(std::uint64_t value); // "integer `300`"
std::string describe_float(double value);           // "floating point `1.5`"
std::string describe_bool(bool value);              // "boolean `true`"
std::string describe_string(std::string_view text); // "string \"x\""

// "u8", "i32", "u64", ...: how an integer type is named in expectations.
std::string_view integer_type_name(int bits, bool is_signed);

// "invalid type: {found}, expected {expected}"
std::string invalid_type(std::string_view found, std::string_view expected);
// "invalid value: {found}, expected {expected}"
std::string invalid_value(std::string_view found, std::string_view expected);
// "invalid length {length}, expected {expected}"
std::string invalid_length(std::size_t length, std::string_view expected);
// "missing field `{}`"
std::string missing_field(std::string_view field);
// "duplicate field `{}`"
std::string duplicate_field(std::string_view field);
// "unknown field `{}`, expected {name list}" or "..., there are no fields";
// the key with its control characters escaped (printable).
std::string unknown_field(std::string_view field, std::span<const std::string_view> expected);
// "unknown variant `{}`, expected {name list}" or "..., there are no variants"
std::string unknown_variant(std::string_view variant, std::span<const std::string_view> expected);
// "struct {name} with {count} element(s)": what the array form of a record expects.
std::string struct_length(std::string_view name, std::size_t count);

}  // namespace core::json
