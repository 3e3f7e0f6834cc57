/*
 * Implements the scripting language's comparisons, equality, strict identity, hashing and
 * aggregate data size. compare_at and equal_at call each other: ordering and mixed-kind rules live
 * in compare_at, while element-wise walks of arrays and maps live in equal_at. Both, along with
 * identical_at and hash_at, throw NestingTooDeep past kMaxValueNesting. data_size first tries the
 * remembered size, then a single shallow pass, and only then walks stale containers with an
 * explicit stack, storing each result with remember_size.
 */
#include "rhai/value_ops.hpp"

#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "rhai/error.hpp"
#include "rhai/limits.hpp"
#include "rhai/small_stack.hpp"
#include "rhai/text.hpp"

namespace rhai {

bool compare_floats(CompareOp op, double x, double y) {
    // Any comparison involving NaN is false, including Ne.
    if (std::isnan(x) || std::isnan(y)) return false;
    // Infinities are compared exactly, because the relative difference below would turn into NaN
    // or infinity.
    if (std::isinf(x) || std::isinf(y)) {
        switch (op) {
        case CompareOp::Eq: return x == y;
        case CompareOp::Ne: return x != y;
        case CompareOp::Lt: return x < y;
        case CompareOp::Le: return x <= y;
        case CompareOp::Gt: return x > y;
        case CompareOp::Ge: return x >= y;
        }
    }
    constexpr double e = DBL_EPSILON;
    // The difference is scaled by the larger magnitude, or by 1 when either value is zero (or the
    // product underflows to zero). For example, 1.0 against 1.0 + DBL_EPSILON gives a scaled
    // difference of about eps/(1+eps), which is at most eps, so the two are Eq.
    const double m = (x * y == 0.0) ? 1.0 : std::fmax(std::fabs(x), std::fabs(y));
    switch (op) {
    case CompareOp::Eq: return std::fabs(x - y) / m <= e;
    case CompareOp::Ne: return std::fabs(x - y) / m > e;
    case CompareOp::Gt: return (x - y) / m > e;
    // Ge and Le also accept values within the tolerance, so Ge holds whenever Eq does.
    case CompareOp::Ge: return (x - y) / m > -e;
    case CompareOp::Lt: return (y - x) / m > e;
    case CompareOp::Le: return (y - x) / m > -e;
    }
    return false;
}

namespace {

template <typename T>
bool ordered(CompareOp op, const T& a, const T& b) {
    switch (op) {
    case CompareOp::Eq: return a == b;
    case CompareOp::Ne: return a != b;
    case CompareOp::Lt: return a < b;
    case CompareOp::Le: return a <= b;
    case CompareOp::Gt: return a > b;
    case CompareOp::Ge: return a >= b;
    }
    return false;
}

bool is_number(Type t) { return t == Type::Int || t == Type::Float; }
bool is_text(Type t) { return t == Type::String || t == Type::Char; }

// buffer supplies the storage for a char's UTF-8 text, so the returned view is only valid while
// the buffer lives and is unchanged.
std::string_view text_of(const Value& v, std::string& buffer) {
    if (v.is_string()) return v.as_string();
    buffer.clear();
    append_utf8(buffer, v.as_char());
    return buffer;
}

std::optional<bool> equal_at(const Value& a, const Value& b, int depth);

std::optional<bool> compare_at(CompareOp op, const Value& a, const Value& b, int depth) {
    // Shared cells are compared by their contents, by flattening them and retrying.
    if (a.is_shared() || b.is_shared()) return compare_at(op, a.flatten(), b.flatten(), depth);
    const Type ta = a.type();
    const Type tb = b.type();
    // Two ints are compared exactly; only mixed int/float or float pairs go through the tolerance.
    if (ta == Type::Int && tb == Type::Int) return ordered(op, a.as_int(), b.as_int());
    if (is_number(ta) && is_number(tb)) {
        const double x = ta == Type::Int ? static_cast<double>(a.as_int()) : a.as_float();
        const double y = tb == Type::Int ? static_cast<double>(b.as_int()) : b.as_float();
        return compare_floats(op, x, y);
    }
    if (is_text(ta) && is_text(tb)) {
        // Two chars are compared by code point; any pair containing a string is compared as UTF-8
        // text, so 'a' == "a".
        if (ta == Type::Char && tb == Type::Char) return ordered(op, a.as_char(), b.as_char());
        std::string ba, bb;
        return ordered(op, text_of(a, ba), text_of(b, bb));
    }
    // A bool against an int, for example, is simply unequal: Ne is true and every other operator,
    // Lt included, is false.
    if (ta != tb) {
        // Different kinds that are not both numbers or both texts.
        return op == CompareOp::Ne;
    }
    switch (ta) {
    case Type::Bool: return ordered(op, a.as_bool(), b.as_bool());
    case Type::Unit:
        // Unit equals unit, so Eq, Le and Ge hold and the strict operators do not.
        if (op == CompareOp::Eq || op == CompareOp::Le || op == CompareOp::Ge) return true;
        return false;
    case Type::Array:
    case Type::Map:
    case Type::Blob:
    case Type::Range:
    case Type::RangeInclusive: {
        // Containers and ranges support only Eq and Ne; any ordering yields nullopt.
        if (op != CompareOp::Eq && op != CompareOp::Ne) return std::nullopt;
        const auto eq = equal_at(a, b, depth);
        if (!eq) return std::nullopt;
        return op == CompareOp::Eq ? *eq : !*eq;
    }
    default: return std::nullopt;
    }
}

std::optional<bool> equal_at(const Value& a, const Value& b, int depth) {
    if (depth > kMaxValueNesting) throw_error(ErrorKind::NestingTooDeep, "Data nested too deeply");
    if (a.type() == Type::Array && b.type() == Type::Array) {
        const Array& x = a.as_array();
        const Array& y = b.as_array();
        // The same underlying container is equal to itself without walking its elements.
        if (&x == &y) return true;
        if (x.size() != y.size()) return false;
        for (std::size_t i = 0; i < x.size(); ++i) {
            const auto e = equal_at(x[i], y[i], depth + 1);
            // An element pair with no defined equality makes the whole comparison undefined rather
            // than false.
            if (!e) return std::nullopt;
            if (!*e) return false;
        }
        return true;
    }
    if (a.type() == Type::Map && b.type() == Type::Map) {
        const Map& x = a.as_map();
        const Map& y = b.as_map();
        if (&x == &y) return true;
        if (x.size() != y.size()) return false;
        // Entries are paired by iteration position, and both key and value must match at each
        // position.
        for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j) {
            if (i->first != j->first) return false;
            const auto e = equal_at(i->second, j->second, depth + 1);
            if (!e) return std::nullopt;
            if (!*e) return false;
        }
        return true;
    }
    if (a.type() == b.type()) {
        if (a.type() == Type::Blob) return a.as_blob() == b.as_blob();
        if (a.is_range()) return a.as_range().start == b.as_range().start && a.as_range().end == b.as_range().end;
    }
    // Scalars, texts and mixed kinds fall back to compare_at, which also flattens shared elements.
    return compare_at(CompareOp::Eq, a, b, depth);
}

// Stricter than equal_at: no int/float or string/char mixing, and no tolerance.
bool identical_at(const Value& a, const Value& b, int depth) {
    if (depth > kMaxValueNesting) throw_error(ErrorKind::NestingTooDeep, "Data nested too deeply");
    if (a.type() != b.type()) return false;
    switch (a.type()) {
    case Type::Unit: return true;
    case Type::Bool: return a.as_bool() == b.as_bool();
    case Type::Int: return a.as_int() == b.as_int();
    case Type::Float: {
        const double x = a.as_float();
        const double y = b.as_float();
        // Floats are compared by their bits, so 0.0 and -0.0 differ and identical NaNs match.
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    case Type::Char: return a.as_char() == b.as_char();
    case Type::String: return a.as_string() == b.as_string();
    case Type::Array: {
        const Array& x = a.as_array();
        const Array& y = b.as_array();
        if (x.size() != y.size()) return false;
        for (std::size_t i = 0; i < x.size(); ++i) {
            if (!identical_at(x[i], y[i], depth + 1)) return false;
        }
        return true;
    }
    case Type::Map: {
        const Map& x = a.as_map();
        const Map& y = b.as_map();
        if (x.size() != y.size()) return false;
        for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j) {
            if (i->first != j->first || !identical_at(i->second, j->second, depth + 1)) return false;
        }
        return true;
    }
    case Type::Blob: return a.as_blob() == b.as_blob();
    case Type::Range:
    case Type::RangeInclusive: return a.as_range().start == b.as_range().start && a.as_range().end == b.as_range().end;
    // Function pointers, iterators, shared cells and the rest are identical only when they are the
    // same heap object.
    default: return a.heap_identity() == b.heap_identity();
    }
}

std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h;
}

std::uint64_t hash_at(const Value& v, int depth) {
    if (depth > kMaxValueNesting) throw_error(ErrorKind::NestingTooDeep, "Data nested too deeply");
    // Seeding with the type keeps, for example, Int 1 and Char 1 from starting out with the same
    // hash.
    std::uint64_t h = static_cast<std::uint64_t>(v.type()) + 1;
    switch (v.type()) {
    case Type::Bool: return mix(h, v.as_bool());
    case Type::Int: return mix(h, static_cast<std::uint64_t>(v.as_int()));
    case Type::Float: {
        std::uint64_t bits;
        const double f = v.as_float();
        // Floats are hashed by their bits, matching identical_at's bitwise rule.
        std::memcpy(&bits, &f, sizeof bits);
        return mix(h, bits);
    }
    case Type::Char: return mix(h, v.as_char());
    case Type::String: return mix(h, std::hash<std::string_view>()(v.as_string()));
    case Type::Array:
        for (const Value& e : v.as_array()) h = mix(h, hash_at(e, depth + 1));
        return h;
    case Type::Map:
        for (const auto& [k, e] : v.as_map()) h = mix(mix(h, std::hash<std::string_view>()(k)), hash_at(e, depth + 1));
        return h;
    case Type::Range:
    case Type::RangeInclusive:
        return mix(mix(h, static_cast<std::uint64_t>(v.as_range().start)), static_cast<std::uint64_t>(v.as_range().end));
    // Types without a case here hash by type alone.
    default: return h;
    }
}

}  // namespace

std::optional<bool> compare_values(CompareOp op, const Value& a, const Value& b) { return compare_at(op, a, b, 0); }

// Unlike compare_values, shared cells at the top level are flattened before equal_at runs.
std::optional<bool> values_equal(const Value& a, const Value& b) { return equal_at(a.flatten(), b.flatten(), 0); }

bool values_identical(const Value& a, const Value& b) { return identical_at(a, b, 0); }

std::uint64_t hash_value(const Value& value) { return hash_at(value, 0); }

namespace {

// One container being measured: its own counts, then its children in turn.
struct SizeFrame {
    const Value* node = nullptr;
    std::size_t index = 0;  // the next element or entry (maps in no particular order)
    DataSize total;
};

void add(DataSize& to, const DataSize& from) {
    to.array += from.array;
    to.map += from.map;
    to.string += from.string;
}

// The walk's stack: its first frames in place, since most walks are shallow
// and a walk runs for every new container.
using SizeStack = SmallStack<SizeFrame, 4>;

// A map or array whose elements all have known sizes, as most new ones are,
// measured and remembered in one pass; false when an element has none.
bool shallow_size(const Value& value, DataSize& out) {
    // The partial total is discarded when an element fails, so out gains nothing in that case.
    DataSize total;
    if (value.is_map()) {
        total.map = value.as_map().size();
        for (const MapEntry& entry : value.as_map().entries()) {
            if (!add_known_size(entry.second, total)) return false;
        }
    } else if (value.is_array()) {
        total.array = value.as_array().size();
        for (const Value& item : value.as_array()) {
            if (!add_known_size(item, total)) return false;
        }
    } else {
        return false;
    }
    remember_size(value, total);
    add(out, total);
    return true;
}

}  // namespace

// Post-order over the containers whose remembered sizes are stale, with an
// explicit stack: values can nest thousands deep.
DataSize data_size(const Value& value) {
    DataSize result;
    // Scalars and containers with a valid memo return immediately; flat new containers are
    // measured and memoized in one pass.
    if (add_known_size(value, result) || shallow_size(value, result)) return result;
    SizeStack stack;
    auto open = [&stack](const Value* node) {
        SizeFrame frame;
        frame.node = node;
        if (node->is_map()) {
            frame.total.map = node->as_map().size();
        } else if (node->is_array()) {
            frame.total.array = node->as_array().size();
        } else {
            // A function pointer counts its curried arguments as array elements.
            frame.total.array = node->as_fn_ptr().curry.size();
        }
        stack.push_back(frame);
    };
    open(&value);
    while (!stack.empty()) {
        SizeFrame& f = stack.back();
        const Value* child = nullptr;
        if (f.node->is_map()) {
            const std::span<const MapEntry> entries = f.node->as_map().entries();
            // Children with known sizes are added into the frame's total; the first stale child
            // stops the scan, and index saves where to resume.
            while (f.index < entries.size() && child == nullptr) {
                const Value& v = entries[f.index++].second;
                if (!add_known_size(v, f.total)) child = &v;
            }
        } else {
            const bool array = f.node->is_array();
            const Value* items = array ? f.node->as_array().data() : f.node->as_fn_ptr().curry.begin();
            const std::size_t count = array ? f.node->as_array().size() : f.node->as_fn_ptr().curry.size();
            while (f.index < count && child == nullptr) {
                const Value& v = items[f.index++];
                if (!add_known_size(v, f.total)) child = &v;
            }
        }
        if (child != nullptr) {
            // f is not used after the push, because pushing may move the frames it refers to.
            open(child);
            continue;
        }
        // For example, for ["ab", ["c"]] with the inner array stale: the outer frame gets array 2
        // and string 2, opens the inner frame, and the inner one finishes as {1,0,1}, is memoized,
        // and is added to the parent for {3,0,3}.
        remember_size(*f.node, f.total);
        const DataSize done = f.total;
        stack.pop_back();
        if (stack.empty()) return done;
        // The finished child's total goes into its parent, which then resumes after that child.
        add(stack.back().total, done);
    }
    return result;
}

}  // namespace rhai
