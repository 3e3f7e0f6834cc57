/*
 * Builds the wording of JSON read refusals. It covers lists of accepted names, quoted or printable
 * renderings of input text, descriptions of found values, and the invalid-type, invalid-value,
 * invalid-length, field and variant messages composed from these pieces. Control characters are
 * escaped so that every message stays one printable line.
 */
#include "core/json_messages.hpp"

#include <fmt/format.h>

#include "core/json_writer.hpp"

namespace core::json {

// Zero names give an empty string, and one or two are named directly. Three or more become a comma
// list, e.g. "air", "ground", "all" gives "one of `air`, `ground`, `all`".
std::string name_list(std::span<const std::string_view> names) {
    switch (names.size()) {
        case 0: return {};
        case 1: return fmt::format("`{}`", names[0]);
        case 2: return fmt::format("`{}` or `{}`", names[0], names[1]);
        default: break;
    }
    std::string out = "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i != 0) out += ", ";
        out += '`';
        out += names[i];
        out += '`';
    }
    return out;
}

namespace {

// Control characters written as escapes, so a message stays one printable
// line and never holds a NUL that would cut it short.
void append_escaped(std::string& out, std::string_view text, bool escape_quotes) {
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
            case '\\':
                // Quotes and backslashes get a backslash only for quoted(), whose result is
                // wrapped in double quotes; printable() leaves them as they are.
                if (escape_quotes) out += '\\';
                out += c;
                break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\0': out += "\\0"; break;
            default:
                if (byte < 0x20 || byte == 0x7F) {
                    out += fmt::format("\\u{{{:x}}}", byte);
                } else {
                    out += c;
                }
        }
    }
}

}  // namespace

std::string quoted(std::string_view text) {
    std::string out;
    // The two extra bytes are the quotes; escapes can still grow the string past this.
    out.reserve(text.size() + 2);
    out += '"';
    append_escaped(out, text, true);
    out += '"';
    return out;
}

std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    append_escaped(out, text, false);
    return out;
}

// These name the value that was found, as in "invalid type: integer `-5`, expected struct
// SoundDef".
std::string describe_integer(std::int64_t value) { return fmt::format("integer `{}`", value); }
std::string describe_unsigned(std::uint64_t value) { return fmt::format("integer `{}`", value); }
std::string describe_float(double value) { return fmt::format("floating point `{}`", format_double(value)); }
std::string describe_bool(bool value) { return value ? "boolean `true`" : "boolean `false`"; }
std::string describe_string(std::string_view text) { return "string " + quoted(text); }

// Any width other than 8, 16 or 32 falls to the 64-bit name.
std::string_view integer_type_name(int bits, bool is_signed) {
    switch (bits) {
        case 8: return is_signed ? "i8" : "u8";
        case 16: return is_signed ? "i16" : "u16";
        case 32: return is_signed ? "i32" : "u32";
        default: return is_signed ? "i64" : "u64";
    }
}

std::string invalid_type(std::string_view found, std::string_view expected) {
    return fmt::format("invalid type: {}, expected {}", found, expected);
}

std::string invalid_value(std::string_view found, std::string_view expected) {
    return fmt::format("invalid value: {}, expected {}", found, expected);
}

std::string invalid_length(std::size_t length, std::string_view expected) {
    return fmt::format("invalid length {}, expected {}", length, expected);
}

std::string missing_field(std::string_view field) { return fmt::format("missing field `{}`", field); }
std::string duplicate_field(std::string_view field) { return fmt::format("duplicate field `{}`", field); }

std::string unknown_field(std::string_view field, std::span<const std::string_view> expected) {
    // An empty list gets its own wording, because name_list would give an empty string there.
    if (expected.empty()) return fmt::format("unknown field `{}`, there are no fields", printable(field));
    return fmt::format("unknown field `{}`, expected {}", printable(field), name_list(expected));
}

std::string unknown_variant(std::string_view variant, std::span<const std::string_view> expected) {
    if (expected.empty()) return fmt::format("unknown variant `{}`, there are no variants", printable(variant));
    return fmt::format("unknown variant `{}`, expected {}", printable(variant), name_list(expected));
}

std::string struct_length(std::string_view name, std::size_t count) {
    // Only a count of 1 drops the plural, e.g. "struct SoundDef with 1 element" but "with 3
    // elements".
    return fmt::format("struct {} with {} element{}", name, count, count == 1 ? "" : "s");
}

}  // namespace core::json
