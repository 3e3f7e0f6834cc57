#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

// The free-form JSON value: hook payloads, script states, schemas. Object keys
// are kept in byte order. Integers keep their exact 64-bit value: negative
// numbers as Int, non-negative ones read from text as UInt when they pass
// INT64_MAX (writers may use either for small non-negative values; equality
// compares the numbers, not the alternative).
namespace core::json {

struct Value;
using Array = std::vector<Value>;
using Object = std::map<std::string, Value, std::less<>>;
struct Null {
    friend bool operator==(Null, Null) { return true; }
};

struct Value {
    using Storage = std::variant<Null, bool, std::int64_t, std::uint64_t, double, std::string, Array, Object>;
    Storage data;

    Value() : data(Null{}) {}
    Value(Null) : data(Null{}) {}
    Value(bool b) : data(b) {}
    Value(std::int64_t i) : data(i) {}
    Value(int i) : data(static_cast<std::int64_t>(i)) {}
    Value(std::uint64_t u) : data(u) {}
    Value(unsigned u) : data(static_cast<std::uint64_t>(u)) {}
    Value(double d) : data(d) {}
    Value(std::string s) : data(std::move(s)) {}
    Value(std::string_view s) : data(std::string(s)) {}
    Value(const char* s) : data(std::string(s)) {}
    // A null pointer is no text; comparing an optional value with nullptr
    // would otherwise build a string from it at run time.
    Value(std::nullptr_t) = delete;
    Value(Array a) : data(std::move(a)) {}
    Value(Object o) : data(std::move(o)) {}

    bool is_null() const { return std::holds_alternative<Null>(data); }
    bool is_bool() const { return std::holds_alternative<bool>(data); }
    bool is_int() const { return std::holds_alternative<std::int64_t>(data); }
    bool is_uint() const { return std::holds_alternative<std::uint64_t>(data); }
    bool is_float() const { return std::holds_alternative<double>(data); }
    // Int or UInt.
    bool is_integer() const { return is_int() || is_uint(); }
    // Int, UInt or float.
    bool is_number() const { return is_integer() || is_float(); }
    bool is_string() const { return std::holds_alternative<std::string>(data); }
    bool is_array() const { return std::holds_alternative<Array>(data); }
    bool is_object() const { return std::holds_alternative<Object>(data); }

    template <typename T> T* get_if() { return std::get_if<T>(&data); }
    template <typename T> const T* get_if() const { return std::get_if<T>(&data); }

    // The integer as int64 / uint64 when it is an integer that fits.
    std::optional<std::int64_t> as_i64() const;
    std::optional<std::uint64_t> as_u64() const;
    // Any number as a double (integers converted, rounding to nearest).
    std::optional<double> as_f64() const;

    // Object member by key; null when this is no object or lacks the key.
    const Value* find(std::string_view key) const;
    Value* find(std::string_view key);

    // JSON kind as a word: "null", "boolean", "integer", "float", "string",
    // "array", "object".
    std::string_view kind_name() const;

    // Integers compare by value whatever their alternative; an integer never
    // equals a float (1 and 1.0 are different texts and stay apart);
    // floats compare with ==, so NaN equals nothing.
    friend bool operator==(const Value& a, const Value& b);
};

}  // namespace core::json
