/*
 * Produces the two text forms of script values: the plain form used by print and string joining,
 * and the debug form that quotes strings and shows unit. Both go through append_text, which
 * switches on the value's kind. Arrays and maps pass through append_elements, which carries a
 * nesting depth and throws once it exceeds the limit. Their elements always take the debug form.
 * Floats pick fixed or exponent notation by magnitude, with different bounds per form. Debug
 * strings are escaped by quote_string, which walks characters with decode_utf8.
 */
#include "rhai/text.hpp"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "rhai/error.hpp"
#include "rhai/limits.hpp"

namespace rhai {

// The lead byte's high bits give the count of continuation bytes (0 to 3) and its low bits start
// the code point. Each continuation byte then shifts in six more bits.
char32_t decode_utf8(std::string_view text, std::size_t& offset) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(offset);
    std::size_t count = 0;
    char32_t c = 0;
    if (lead < 0x80) {
        ++offset;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        count = 1;
        c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        count = 2;
        c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        count = 3;
        c = lead & 0x07;
    } else {
        ++offset;
        return 0xFFFD;
    }
    // The last continuation byte sits at offset + count, so it must be below the size. On any
    // failure only the lead byte is skipped, and decoding resumes at the next byte.
    if (offset + count >= text.size()) {
        ++offset;
        return 0xFFFD;
    }
    for (std::size_t i = 1; i <= count; ++i) {
        const unsigned char b = byte(offset + i);
        if ((b & 0xC0) != 0x80) {
            ++offset;
            return 0xFFFD;
        }
        c = (c << 6) | (b & 0x3F);
    }
    offset += count + 1;
    return c;
}

std::size_t utf8_length(std::string_view text) {
    std::size_t n = 0;
    // Counts every byte that is not a continuation byte (10xxxxxx), so the two-byte "é" counts as
    // one.
    for (unsigned char b : text) n += (b & 0xC0) != 0x80;
    return n;
}

namespace {

// Shortest round-trip digits in exponent form, written without '+' and
// without leading exponent zeros: 1e14, 1.5e-7.
std::string exponent_form(double value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string text(buffer, result.ptr);
    const auto e = text.find('e');
    if (e == std::string::npos) return text;
    std::string mantissa = text.substr(0, e);
    std::string exponent = text.substr(e + 1);
    bool negative = false;
    if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
        negative = exponent[0] == '-';
        exponent.erase(0, 1);
    }
    while (exponent.size() > 1 && exponent[0] == '0') exponent.erase(0, 1);
    return mantissa + "e" + (negative ? "-" : "") + exponent;
}

std::string fixed_form(double value) {
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    std::string text(buffer, result.ptr);
    // Shortest fixed text of a whole number has no point, so 5.0 would print as "5"; this makes it
    // "5.0".
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
}

std::string special_float(double value) {
    if (std::isnan(value)) return "NaN";
    return value < 0 ? "-inf" : "inf";
}

}  // namespace

std::string float_to_string(double value) {
    if (!std::isfinite(value)) return special_float(value);
    // Zero is caught first because its magnitude is below 1e-13 and would otherwise take the
    // exponent form. Negative zero also prints as "0.0" here.
    if (value == 0.0) return "0.0";
    const double magnitude = std::fabs(value);
    if (magnitude > 1e13 || magnitude < 1e-13) return exponent_form(value);
    return fixed_form(value);
}

std::string float_to_debug(double value) {
    if (!std::isfinite(value)) return special_float(value);
    // Only the debug form keeps the sign of negative zero, via signbit, since -0.0 == 0.0.
    if (value == 0.0) return std::signbit(value) ? "-0.0" : "0.0";
    const double magnitude = std::fabs(value);
    if (magnitude >= 1e16 || magnitude < 1e-4) return exponent_form(value);
    return fixed_form(value);
}

std::string quote_string(std::string_view text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = decode_utf8(text, i);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case 0: out += "\\0"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
            } else {
                append_utf8(out, c);
            }
        }
    }
    out += '"';
    return out;
}

namespace {

void append_text(std::string& out, const Value& value, bool debug, int depth);

void append_elements(std::string& out, const Value& value, int depth) {
    // depth grows by one per nested array or map, so deep nesting throws instead of recursing
    // without bound.
    if (depth > kMaxValueNesting) {
        throw_error(ErrorKind::NestingTooDeep, "Data nested too deeply");
    }
    if (value.is_array()) {
        out += '[';
        bool first = true;
        for (const Value& element : value.as_array()) {
            if (!first) out += ", ";
            first = false;
            // Elements are always written in their debug form, whatever form the outer call asked
            // for, so strings inside appear quoted.
            append_text(out, element, true, depth + 1);
        }
        out += ']';
    } else {
        out += "#{";
        bool first = true;
        for (const auto& [key, element] : value.as_map()) {
            if (!first) out += ", ";
            first = false;
            out += quote_string(key);
            out += ": ";
            append_text(out, element, true, depth + 1);
        }
        out += '}';
    }
}

void append_text(std::string& out, const Value& value, bool debug, int depth) {
    switch (value.type()) {
    case Type::Unit:
        // Unit prints as nothing in the plain form.
        if (debug) out += "()";
        break;
    case Type::Bool: out += value.as_bool() ? "true" : "false"; break;
    case Type::Int: {
        // format_int writes the digits into its own buffer, so no temporary string is built.
        const fmt::format_int digits(value.as_int());
        out.append(digits.data(), digits.size());
        break;
    }
    case Type::Float: out += debug ? float_to_debug(value.as_float()) : float_to_string(value.as_float()); break;
    case Type::Char: append_utf8(out, value.as_char()); break;
    case Type::String:
        if (debug) {
            out += quote_string(value.as_string());
        } else {
            out += value.as_string();
        }
        break;
    case Type::Array:
    case Type::Map: append_elements(out, value, depth); break;
    case Type::Range:
    case Type::RangeInclusive: {
        const RangeValue r = value.as_range();
        fmt::format_to(std::back_inserter(out), "{}{}{}", r.start, value.type() == Type::Range ? ".." : "..=",
                       r.end);
        break;
    }
    case Type::FnPtr: fmt::format_to(std::back_inserter(out), "Fn({})", value.as_fn_ptr().name); break;
    case Type::Blob: {
        out += '[';
        // Each byte is two lowercase hex digits with no separator: bytes 1 and 255 give [01ff].
        for (std::uint8_t b : value.as_blob()) fmt::format_to(std::back_inserter(out), "{:02x}", b);
        out += ']';
        break;
    }
    case Type::Iterator: out += value.as_iterator().to_string(); break;
    // A shared cell prints as its inner value at the same depth and in the same form.
    case Type::Shared: append_text(out, value.shared_inner(), debug, depth); break;
    }
}

}  // namespace

void append_string(std::string& out, const Value& value) { append_text(out, value, false, 0); }
void append_debug(std::string& out, const Value& value) { append_text(out, value, true, 0); }

std::string to_string(const Value& value) {
    std::string out;
    append_string(out, value);
    return out;
}

std::string to_debug(const Value& value) {
    std::string out;
    append_debug(out, value);
    return out;
}

}  // namespace rhai
