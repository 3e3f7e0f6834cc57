/*
 * Numeric accessors, member lookup and equality for Value. Integers convert between the signed and
 * unsigned alternatives only when the number fits. Equality for integers is built on those
 * conversions.
 */
#include "core/json_value.hpp"

#include <limits>

namespace core::json {

std::optional<std::int64_t> Value::as_i64() const {
    if (const auto* i = get_if<std::int64_t>()) return *i;
    if (const auto* u = get_if<std::uint64_t>()) {
        // UInt values up to INT64_MAX convert; 2^63 and above give nullopt.
        if (*u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return static_cast<std::int64_t>(*u);
        }
    }
    return std::nullopt;
}

std::optional<std::uint64_t> Value::as_u64() const {
    if (const auto* u = get_if<std::uint64_t>()) return *u;
    if (const auto* i = get_if<std::int64_t>()) {
        // Negative Int values give nullopt.
        if (*i >= 0) return static_cast<std::uint64_t>(*i);
    }
    return std::nullopt;
}

std::optional<double> Value::as_f64() const {
    if (const auto* d = get_if<double>()) return *d;
    if (const auto* i = get_if<std::int64_t>()) return static_cast<double>(*i);
    if (const auto* u = get_if<std::uint64_t>()) return static_cast<double>(*u);
    return std::nullopt;
}

const Value* Value::find(std::string_view key) const {
    const auto* object = get_if<Object>();
    if (object == nullptr) return nullptr;
    auto it = object->find(key);
    return it == object->end() ? nullptr : &it->second;
}

Value* Value::find(std::string_view key) {
    // This reuses the const lookup and casts the result back, which is sound because *this is
    // itself non-const.
    return const_cast<Value*>(std::as_const(*this).find(key));
}

std::string_view Value::kind_name() const {
    // Cases follow the order of alternatives in Storage, and both integer alternatives share one
    // word.
    switch (data.index()) {
        case 0: return "null";
        case 1: return "boolean";
        case 2:
        case 3: return "integer";
        case 4: return "float";
        case 5: return "string";
        case 6: return "array";
        default: return "object";
    }
}

// UInt 5 and Int 5 both convert to int64 5 and compare equal, while UInt 2^63 against any Int
// fails both checks and is unequal. Other kinds use variant comparison, which compares array
// elements and object members with this same operator.
bool operator==(const Value& a, const Value& b) {
    if (a.is_integer() && b.is_integer()) {
        // Equal exactly when both fit the same 64-bit type with one value.
        if (auto x = a.as_i64(), y = b.as_i64(); x && y) return *x == *y;
        if (auto x = a.as_u64(), y = b.as_u64(); x && y) return *x == *y;
        return false;
    }
    return a.data == b.data;
}

}  // namespace core::json
