#pragma once

#include <cstdint>
#include <optional>

#include "rhai/value.hpp"

// Comparison, identity and size of values.
namespace rhai {

enum class CompareOp : std::uint8_t { Eq, Ne, Lt, Le, Gt, Ge };

// The built-in comparison: numbers across INT and FLOAT (floats with a
// relative tolerance), strings with chars, units; different non-numeric kinds
// compare unequal. Arrays and maps compare element-wise for Eq/Ne. Empty when
// the kinds have no such comparison (e.g. `<` on arrays, `==` on pointers).
std::optional<bool> compare_values(CompareOp op, const Value& a, const Value& b);
bool compare_floats(CompareOp op, double x, double y);

// `==` as `in`, `contains` and `index_of` use it; empty as above.
std::optional<bool> values_equal(const Value& a, const Value& b);

// Same kind and same value (switch cases): no numeric or string/char mixing,
// floats by bits.
bool values_identical(const Value& a, const Value& b);
std::uint64_t hash_value(const Value& value);

// The aggregate size of a value: elements of all arrays (and blob bytes),
// entries of all maps and bytes of all strings at any depth, function pointer
// arguments counted as array elements.
struct DataSize {
    std::uint64_t array = 0;
    std::uint64_t map = 0;
    std::uint64_t string = 0;
};
DataSize data_size(const Value& value);

// Remembers `size` as the aggregate size of `container` (an array, map or
// function pointer) until its next write.
inline void remember_size(const Value& container, const DataSize& size) {
    SizeMemo& memo = *container.size_memo();
    memo.array = size.array;
    memo.map = size.map;
    memo.string = size.string;
    memo.valid = true;
}

// Adds the size of a value without nested containers, or of a container
// whose size is remembered, to `out`; false (adding nothing) for a container
// that would have to be walked.
inline bool add_known_size(const Value& v, DataSize& out) {
    switch (v.type()) {
    case Type::String: out.string += v.as_string().size(); return true;
    case Type::Blob: out.array += v.as_blob().size(); return true;
    case Type::Array:
    case Type::Map:
    case Type::FnPtr: {
        const SizeMemo* memo = v.size_memo();
        if (!memo->valid) return false;
        out.array += memo->array;
        out.map += memo->map;
        out.string += memo->string;
        return true;
    }
    default: return true;  // scalars; shared cells are variables of their own, checked when written
    }
}

}  // namespace rhai
