#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "core/json_messages.hpp"

// Strict reading of whole TOML 1.0.0 documents into records.
//
// parse() turns the text into a tree of Values that remembers where each key
// and value starts; a Table view then hands out typed fields. Every refusal
// names the offending key by its dotted path with its line and column:
//
//   "{what} for key `{path}` at line {} column {}"
//   "unknown field `{path}`, expected one of ... at line {} column {}"
//   "missing field `{path}`"
//
// Dotted keys, inline tables and [table] headers all make the same tree, so a
// record reads alike however its document spells it. parse() refuses syntax
// errors, keys given twice and numbers out of range as "{what} at line {}
// column {}", with " for key `{path}`" before the place when the refusal
// falls in a key/value pair whose key the parser's text does not name.
namespace core::toml {

// Lines and columns count from 1; 0 means no place (the document's root).
struct Position {
    std::uint32_t line = 0;
    std::uint32_t column = 0;
    friend bool operator==(const Position&, const Position&) = default;
};

struct Entry;

// One value of a parsed document.
struct Value {
    enum class Kind : std::uint8_t { String, Integer, Float, Boolean, Date, Time, DateTime, Array, Table };
    Kind kind = Kind::Table;
    Position at;
    std::string text;  // String: the string; dates and times: their TOML text
    std::int64_t integer = 0;
    double floating = 0;
    bool boolean = false;
    std::vector<Value> elements;  // Array
    std::vector<Entry> entries;   // Table, in the order the document first names each key
};

struct Entry {
    std::string key;
    Position at;  // where the key is first written
    Value value;
};

// The whole document's top-level table.
Value parse(std::string_view text);

// "key", "\"a key\"", "a.b", "list[2]": how a path appears in messages, each
// key written as TOML would write it.
std::string join_path(std::string_view path, std::string_view key);
std::string element_path(std::string_view path, std::size_t index);

// "{message} for key `{path}` at line {} column {}".
[[noreturn]] void fail(std::string_view path, Position at, std::string_view message);
// "invalid type: {what value holds}, expected {expected}", placed at the value.
[[noreturn]] void fail_type(const Value& value, std::string_view path, std::string_view expected);

// How a value of each kind is named when it is refused ("integer `5`",
// "string \"x\"", "an array", ...).
std::string describe(const Value& value);

template <typename T>
struct Convert;

// A table of a parsed document, named by its path. A view: the Value it was
// made from must outlive it.
class Table {
public:
    // `value` must be a table.
    explicit Table(const Value& value, std::string path = {});

    const Value& value() const { return *value_; }
    const std::string& path() const { return path_; }
    const std::vector<Entry>& entries() const { return value_->entries; }

    const Entry* find(std::string_view key) const;

    // Refuses the first key (in document order) that `expected` does not list.
    void expect_only(std::span<const std::string_view> expected) const;

    // The key's value as T, nothing when the key is absent.
    template <typename T>
    std::optional<T> get(std::string_view key) const {
        const Entry* entry = find(key);
        if (entry == nullptr) return std::nullopt;
        return Convert<T>::from(entry->value, join_path(path_, key));
    }

    // The key's value as T; absent fails with "missing field `{path}`".
    template <typename T>
    T required(std::string_view key) const {
        const Entry* entry = find(key);
        if (entry == nullptr) throw Error(json::missing_field(join_path(path_, key)));
        return Convert<T>::from(entry->value, join_path(path_, key));
    }

    // The key's value into `out`, which keeps its value when the key is absent.
    template <typename T>
    void read(std::string_view key, T& out) const {
        if (auto value = get<T>(key)) out = std::move(*value);
    }

private:
    const Value* value_;
    std::string path_;
};

// --- Conversions -------------------------------------------------------------

template <>
struct Convert<bool> {
    static bool from(const Value& value, std::string_view path) {
        if (value.kind != Value::Kind::Boolean) fail_type(value, path, "a boolean");
        return value.boolean;
    }
};

template <std::integral I>
    requires(!std::same_as<I, bool>)
struct Convert<I> {
    static I from(const Value& value, std::string_view path) {
        const std::string_view expected = json::integer_type_name(int{sizeof(I) * 8}, std::is_signed_v<I>);
        if (value.kind != Value::Kind::Integer) fail_type(value, path, expected);
        if (!std::in_range<I>(value.integer)) {
            fail(path, value.at, json::invalid_value(json::describe_integer(value.integer), expected));
        }
        return static_cast<I>(value.integer);
    }
};

template <>
struct Convert<std::string> {
    static std::string from(const Value& value, std::string_view path) {
        if (value.kind != Value::Kind::String) fail_type(value, path, "a string");
        return value.text;
    }
};

template <>
struct Convert<Table> {
    static Table from(const Value& value, std::string_view path) {
        if (value.kind != Value::Kind::Table) fail_type(value, path, "a table");
        return Table(value, std::string(path));
    }
};

template <typename T>
struct Convert<std::vector<T>> {
    static std::vector<T> from(const Value& value, std::string_view path) {
        if (value.kind != Value::Kind::Array) fail_type(value, path, "an array");
        std::vector<T> out;
        out.reserve(value.elements.size());
        for (std::size_t i = 0; i < value.elements.size(); ++i) {
            out.push_back(Convert<T>::from(value.elements[i], element_path(path, i)));
        }
        return out;
    }
};

// A table whose keys are data (action names, mod ids), each value a T.
template <typename T>
struct Convert<std::map<std::string, T>> {
    static std::map<std::string, T> from(const Value& value, std::string_view path) {
        if (value.kind != Value::Kind::Table) fail_type(value, path, "a table");
        std::map<std::string, T> out;
        for (const Entry& entry : value.entries) {
            out.emplace(entry.key, Convert<T>::from(entry.value, join_path(path, entry.key)));
        }
        return out;
    }
};

}  // namespace core::toml
