/*
 * Parses a TOML text with toml++ and copies its node tree into Values that keep each key's and
 * value's line and column. It also supplies the path building, failure messages and Table lookups
 * that record readers use. convert and convert_table recurse through tables and arrays, keeping
 * dates and times as their streamed text. When toml++ refuses the text, parse passes the error's
 * line to pair_at_line to name the key being read. join_path, element_path and fail shape every
 * message.
 */
#include "core/toml_reader.hpp"

#include <algorithm>
#include <cmath>
#include <sstream>

#include <fmt/format.h>
#include <toml++/toml.h>

#include "core/text.hpp"
#include "core/toml_keys.hpp"
#include "core/toml_writer.hpp"

namespace core::toml {

namespace {

Position position_of(const ::toml::source_region& region) {
    return Position{region.begin.line, region.begin.column};
}

// Orders by line first, then by column within a line.
bool before(const Position& a, const Position& b) {
    return a.line != b.line ? a.line < b.line : a.column < b.column;
}

template <typename T>
std::string streamed(const T& value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

Value convert(const ::toml::node& node);

Value convert_table(const ::toml::table& table) {
    Value out;
    out.kind = Value::Kind::Table;
    out.at = position_of(table.source());
    out.entries.reserve(table.size());
    for (auto&& [key, node] : table) {
        // Each entry records where its key is written, which can differ from where its value
        // starts.
        out.entries.push_back(Entry{std::string(key.str()), position_of(key.source()), convert(node)});
    }
    // toml++ keeps keys sorted; records name what they refuse in the order a
    // person reads the file.
    std::stable_sort(out.entries.begin(), out.entries.end(),
                     [](const Entry& a, const Entry& b) { return before(a.at, b.at); });
    return out;
}

Value convert(const ::toml::node& node) {
    Value out;
    out.at = position_of(node.source());
    switch (node.type()) {
        case ::toml::node_type::table: return convert_table(*node.as_table());
        case ::toml::node_type::array:
            out.kind = Value::Kind::Array;
            out.elements.reserve(node.as_array()->size());
            for (const ::toml::node& element : *node.as_array()) out.elements.push_back(convert(element));
            break;
        case ::toml::node_type::string:
            out.kind = Value::Kind::String;
            out.text = node.as_string()->get();
            break;
        case ::toml::node_type::integer:
            out.kind = Value::Kind::Integer;
            out.integer = node.as_integer()->get();
            break;
        case ::toml::node_type::floating_point:
            out.kind = Value::Kind::Float;
            out.floating = node.as_floating_point()->get();
            break;
        case ::toml::node_type::boolean:
            out.kind = Value::Kind::Boolean;
            out.boolean = node.as_boolean()->get();
            break;
        case ::toml::node_type::date:
            out.kind = Value::Kind::Date;
            out.text = streamed(node.as_date()->get());
            break;
        case ::toml::node_type::time:
            out.kind = Value::Kind::Time;
            out.text = streamed(node.as_time()->get());
            break;
        case ::toml::node_type::date_time:
            out.kind = Value::Kind::DateTime;
            out.text = streamed(node.as_date_time()->get());
            break;
        // A none node keeps the default kind, Table, with no entries.
        case ::toml::node_type::none: break;
    }
    return out;
}

std::string place(Position at) { return fmt::format(" at line {} column {}", at.line, at.column); }

}  // namespace

Value parse(std::string_view text) {
    try {
        const ::toml::table table = ::toml::parse(text);
        Value root = convert_table(table);
        // The root is never written in the text, so it gets 0/0, meaning no place.
        root.at = Position{};
        return root;
    } catch (const ::toml::parse_error& error) {
        const Position at = position_of(error.source());
        const std::string what = json::printable(error.description());
        // The parser quotes the key in some refusals ("cannot redefine
        // existing integer 'scale'") and only the place in others.
        if (const auto pair = pair_at_line(text, at.line)) {
            if (what.find(fmt::format("'{}'", pair->key.back())) == std::string::npos) {
                std::string path;
                // Header parts come first; each part is quoted as needed and joined with dots.
                for (const std::string& part : pair->key) path = join_path(path, part);
                fail(path, at, what);
            }
        }
        // Reached when no pair covers the line (a header, a comment or a blank line) or when the
        // parser already named the key.
        throw Error(what + place(at));
    }
}

std::string join_path(std::string_view path, std::string_view key) {
    std::string out(path);
    if (!out.empty()) out += '.';
    // Paths name keys in messages, also keys that can never be written.
    out += quote_key(is_utf8(key) ? key : utf8_lossy(key));
    return out;
}

// For example, path `mods` and index 2 give `mods[2]`.
std::string element_path(std::string_view path, std::size_t index) { return fmt::format("{}[{}]", path, index); }

void fail(std::string_view path, Position at, std::string_view message) {
    // The root's empty path has no key to name.
    if (path.empty()) throw Error(std::string(message) + place(at));
    throw Error(fmt::format("{} for key `{}`{}", message, json::printable(path), place(at)));
}

std::string describe(const Value& value) {
    switch (value.kind) {
        case Value::Kind::String: return json::describe_string(value.text);
        case Value::Kind::Integer: return json::describe_integer(value.integer);
        case Value::Kind::Float:
            // nan and the infinities are given TOML spellings here, ahead of the general float
            // description.
            if (std::isnan(value.floating)) return "floating point `nan`";
            if (std::isinf(value.floating)) {
                return value.floating < 0 ? "floating point `-inf`" : "floating point `inf`";
            }
            return json::describe_float(value.floating);
        case Value::Kind::Boolean: return json::describe_bool(value.boolean);
        case Value::Kind::Date: return fmt::format("date `{}`", value.text);
        case Value::Kind::Time: return fmt::format("time `{}`", value.text);
        case Value::Kind::DateTime: return fmt::format("date-time `{}`", value.text);
        case Value::Kind::Array: return "an array";
        case Value::Kind::Table: return "a table";
    }
    return "a value";
}

void fail_type(const Value& value, std::string_view path, std::string_view expected) {
    fail(path, value.at, json::invalid_type(describe(value), expected));
}

Table::Table(const Value& value, std::string path) : value_(&value), path_(std::move(path)) {}

// A linear search in document order that returns the first match.
const Entry* Table::find(std::string_view key) const {
    for (const Entry& entry : value_->entries) {
        if (entry.key == key) return &entry;
    }
    return nullptr;
}

void Table::expect_only(std::span<const std::string_view> expected) const {
    for (const Entry& entry : value_->entries) {
        if (std::find(expected.begin(), expected.end(), entry.key) == expected.end()) {
            // The error is placed where the unexpected key is written, not where its value starts.
            throw Error(json::unknown_field(join_path(path_, entry.key), expected) + place(entry.at));
        }
    }
}

}  // namespace core::toml
