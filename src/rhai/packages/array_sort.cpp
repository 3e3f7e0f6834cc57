/*
 * Implements sort, sort_desc and sort_by, which replace the script's array, and order, order_desc
 * and order_by, which return a sorted array and leave the argument alone. Natural ordering
 * requires every element to share one sortable type and compares with natural_less. Comparer
 * ordering turns a script callback's answer into a less-than test. Both feed merge_sort, a
 * bottom-up merge that alternates between the array and a second buffer.
 */
#include <functional>

#include <fmt/format.h>

#include "rhai/packages/callbacks.hpp"
#include "rhai/packages/packages.hpp"
#include "rhai/packages/support.hpp"

// Sorting: a stable merge sort that stays well-defined whatever a script
// comparer answers (inconsistent answers only give some order) and whose
// comparer may fail at any point: the array is sorted as a copy and replaced
// at the end.
namespace rhai::packages {
namespace {

using Less = std::function<bool(const Value&, const Value&)>;

// Each pass merges neighbouring runs of `width` into the buffer and swaps, so run length doubles:
// 5 elements take passes at widths 1, 2 and 4. Only less(right, left) moves a right element first,
// so equal elements keep their order, and any answers still yield a permutation.
void merge_sort(Array& items, const Less& less) {
    const std::size_t n = items.size();
    Array buffer(n);
    for (std::size_t width = 1; width < n; width *= 2) {
        for (std::size_t lo = 0; lo < n; lo += 2 * width) {
            const std::size_t mid = std::min(lo + width, n);
            const std::size_t hi = std::min(lo + 2 * width, n);
            std::size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) buffer[k++] = less(items[j], items[i]) ? items[j++] : items[i++];
            while (i < mid) buffer[k++] = items[i++];
            while (j < hi) buffer[k++] = items[j++];
        }
        // The swap makes this pass's output the next pass's input, so after the last pass `items`
        // holds the final order.
        items.swap(buffer);
    }
}

// The natural order of one kind of scalar; NaN is unordered.
bool natural_less(const Value& a, const Value& b) {
    switch (a.type()) {
    case Type::Int: return a.as_int() < b.as_int();
    case Type::Float: return a.as_float() < b.as_float();
    case Type::Char: return a.as_char() < b.as_char();
    case Type::String: return a.as_string() < b.as_string();
    // false sorts before true.
    case Type::Bool: return !a.as_bool() && b.as_bool();
    // Unit and the remaining types compare equal, so a Unit array keeps its order.
    default: return false;
    }
}

// Needs a nonempty array, as it reads front(); sorted only calls it with two or more elements.
// Mixed types such as [1, 2.0] throw before any comparison.
void require_sortable(const Array& items) {
    const Type kind = items.front().type();
    for (const Value& v : items) {
        if (v.type() != kind) {
            throw_function_not_found("elements of different types cannot be sorted");
        }
    }
    switch (kind) {
    case Type::Int:
    case Type::Float:
    case Type::Char:
    case Type::String:
    case Type::Bool:
    case Type::Unit: return;
    default:
        throw_function_not_found(fmt::format("elements of type {} cannot be sorted", type_name(items.front())));
    }
}

Array sorted(Array items, bool descending) {
    // Zero or one element is already sorted, which also spares require_sortable an empty array.
    if (items.size() < 2) return items;
    require_sortable(items);
    if (descending) {
        // Swapping the arguments gives descending order while ties still keep their input order.
        merge_sort(items, [](const Value& a, const Value& b) { return natural_less(b, a); });
    } else {
        merge_sort(items, natural_less);
    }
    return items;
}

// A comparer answers an INT (its sign) or a bool (true: `a` comes first);
// anything else counts as equal.
Array sorted_by(CallContext& ctx, Array items, const FnPtr& comparer) {
    if (items.size() < 2) return items;
    const Callback cb{ctx, comparer};
    // merge_sort asks less(right, left), so the comparer sees the right-hand element first. E.g.
    // |a, b| a - b on [3, 1] is called with (1, 3), answers -2, and gives [1, 3]; other answers
    // keep the left element first.
    merge_sort(items, [&](const Value& a, const Value& b) {
        Value pair[2] = {a, b};
        const Value order = cb(pair);
        if (order.is_int()) return order.as_int() < 0;
        if (order.is_bool()) return order.as_bool();
        return false;
    });
    return items;
}

Value sort(CallContext&, Args args) {
    // sorted takes its own copy, so an unsortable array throws before args[0] is assigned.
    args[0]->array_mut() = sorted(args[0]->as_array(), false);
    return Value();
}
Value sort_desc(CallContext&, Args args) {
    args[0]->array_mut() = sorted(args[0]->as_array(), true);
    return Value();
}
Value sort_by(CallContext& ctx, Args args) {
    const FnPtr comparer = callback_fn(*args[1]);
    args[0]->array_mut() = sorted_by(ctx, args[0]->as_array(), comparer);
    return Value();
}
Value order(CallContext&, Args args) { return Value::array(sorted(args[0]->as_array(), false)); }
Value order_desc(CallContext&, Args args) { return Value::array(sorted(args[0]->as_array(), true)); }
Value order_by(CallContext& ctx, Args args) {
    const Value comparer = *args[1];
    // order_by is registered only for function pointers, so the argument is read with as_fn_ptr
    // directly.
    return Value::array(sorted_by(ctx, args[0]->as_array(), comparer.as_fn_ptr()));
}

}  // namespace

void register_array_sort(Engine& engine) {
    constexpr FnFlags mut = FnFlags::Mutating;
    engine.register_fn("sort", {kArray}, sort, mut);
    engine.register_fn("sort", {kArray, kFnPtr | kString}, sort_by, mut);  // text: a function's name (deprecated)
    engine.register_fn("sort_by", {kArray, kFnPtr}, sort_by, mut);
    engine.register_fn("sort_desc", {kArray}, sort_desc, mut);
    engine.register_fn("order", {kArray}, order);
    engine.register_fn("order", {kArray, kFnPtr}, order_by);
    engine.register_fn("order_by", {kArray, kFnPtr}, order_by);
    engine.register_fn("order_desc", {kArray}, order_desc);
}

}  // namespace rhai::packages
