/*
 * Builds TOML text in a string one key line at a time, quoting keys and strings so that the text
 * reads back as written. Methods that quote a value do so before begin_line, so a refused string
 * never leaves a bare `key = ` in out_. table_ holds the current header's path and serves only to
 * name keys in messages. Each quoting step runs inside with_context with a message naming the key
 * or table being written.
 */
#include "core/toml_writer.hpp"

#include <limits>

#include <fmt/format.h>

#include "core/error.hpp"
#include "core/text.hpp"
#include "core/toml_reader.hpp"

namespace core::toml {

namespace {

bool is_bare_key_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

constexpr std::string_view array_indent = "    ";

}  // namespace

std::string quote_string(std::string_view text) {
    // Escaping works byte by byte, so invalid UTF-8 is refused up front instead of being copied
    // through.
    require_utf8(text);
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default:
                // TOML allows no other control character, nor DEL, unescaped.
                if (byte < 0x20 || byte == 0x7F) {
                    out += fmt::format("\\u{:04X}", byte);
                } else {
                    // Bytes 0x80 and above pass through unchanged as parts of UTF-8 sequences
                    // already checked.
                    out += c;
                }
        }
    }
    out += '"';
    return out;
}

std::string quote_key(std::string_view key) {
    // An empty key cannot be bare and falls through to a quoted empty string.
    if (!key.empty()) {
        bool bare = true;
        for (char c : key) bare = bare && is_bare_key_char(c);
        if (bare) return std::string(key);
    }
    return quote_string(key);
}

void Writer::begin_line(std::string_view key) {
    out_ += with_context([&] { return fmt::format("cannot write key `{}`", join_path(table_, key)); },
                         [&] { return quote_key(key); });
    out_ += " = ";
}

std::string Writer::string_value(std::string_view key, std::string_view value) const {
    return with_context([&] { return fmt::format("cannot write key `{}`", join_path(table_, key)); },
                        [&] { return quote_string(value); });
}

void Writer::boolean(std::string_view key, bool value) {
    begin_line(key);
    out_ += value ? "true\n" : "false\n";
}

void Writer::signed_integer(std::string_view key, std::int64_t value) {
    begin_line(key);
    out_ += fmt::format("{}\n", value);
}

void Writer::unsigned_integer(std::string_view key, std::uint64_t value) {
    // Only values above INT64_MAX, such as 2^63, are refused; smaller ones take the signed path.
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        throw Error::format("cannot write key `{}`: integer `{}` is beyond TOML's 64-bit signed range",
                            join_path(table_, key), value);
    }
    signed_integer(key, static_cast<std::int64_t>(value));
}

void Writer::string(std::string_view key, std::string_view value) {
    // Quoting the value first means a refusal throws before the key reaches out_.
    std::string quoted = string_value(key, value);
    begin_line(key);
    out_ += quoted;
    out_ += '\n';
}

void Writer::string_array(std::string_view key, std::span<const std::string> items) {
    std::string line;
    // Zero or one element stays on one line as `[]` or `["a"]`. Two or more elements go one per
    // line, indented and each followed by a comma.
    if (items.size() < 2) {
        line = "[";
        if (!items.empty()) line += string_value(key, items.front());
        line += ']';
    } else {
        line = "[\n";
        for (const std::string& item : items) {
            line += array_indent;
            line += string_value(key, item);
            line += ",\n";
        }
        line += ']';
    }
    begin_line(key);
    out_ += line;
    out_ += '\n';
}

void Writer::table(std::span<const std::string_view> path) {
    std::string header;
    // table_ is rebuilt part by part, so an error names the table path up to and including the
    // part that failed.
    table_.clear();
    for (std::string_view key : path) {
        if (!header.empty()) header += '.';
        header += with_context([&] { return fmt::format("cannot write table `{}`", join_path(table_, key)); },
                               [&] { return quote_key(key); });
        table_ = join_path(table_, key);
    }
    // A blank line separates a header from earlier output, but none is written at the start of the
    // document.
    if (!out_.empty()) out_ += '\n';
    out_ += '[';
    out_ += header;
    out_ += "]\n";
}

void Writer::string_table(std::string_view key, const std::map<std::string, std::string>& entries) {
    table(key);
    // std::map iterates in byte order of its keys, which fixes the written order.
    for (const auto& [name, value] : entries) string(name, value);
}

}  // namespace core::toml
