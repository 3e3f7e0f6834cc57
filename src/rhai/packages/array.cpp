/*
 * Implements the script array functions that take no callback: length, element access, growth,
 * slicing, searching and equality. Functions that change the array are registered with
 * FnFlags::Mutating and edit args[0] through items(), while the others read it through view().
 * Growth is checked with require_array_size before the array changes, so a limit error leaves it
 * as it was. Positions and lengths go through clamp_slice or checked_index, so out-of-range
 * indices give (), no change or an empty array instead of an error.
 */
#include <algorithm>

#include "rhai/packages/packages.hpp"
#include "rhai/packages/support.hpp"

// Array functions that take no callback: access, growth, slices.
namespace rhai::packages {
namespace {

// Callers check sizes and bounds through view() first and take items() only once they are about to
// change the array.
Array& items(Args args) { return args[0]->array_mut(); }
const Array& view(Args args) { return args[0]->as_array(); }

Value len(CallContext&, Args args) { return Value::integer(to_int(view(args).size())); }
Value is_empty(CallContext&, Args args) { return Value::boolean(view(args).empty()); }

// Out of range is (); a start further back than the first element reads the
// first (clamped like a slice start).
Value get(CallContext&, Args args) {
    const Array& a = view(args);
    // With a length of 0, only the clamped start is used.
    const Slice s = clamp_slice(a.size(), args[1]->as_int(), 0);
    return s.start < a.size() ? a[s.start] : Value();
}

Value set(CallContext&, Args args) {
    const Slice s = clamp_slice(view(args).size(), args[1]->as_int(), 0);
    // An index out of range changes nothing and still returns ().
    if (s.start < view(args).size()) items(args)[s.start] = *args[2];
    return Value();
}

Value push(CallContext& ctx, Args args) {
    require_array_size(ctx, view(args).size() + 1);
    args[0]->push_element(*args[1]);
    return Value();
}

Value append(CallContext& ctx, Args args) {
    // The tail is held in a local Value before items() is called, so the insert reads from that
    // local rather than from args[1], as when an array is appended to itself.
    const Value tail = *args[1];
    require_array_size(ctx, view(args).size() + tail.as_array().size());
    Array& a = items(args);
    a.insert(a.end(), tail.as_array().begin(), tail.as_array().end());
    return Value();
}

Value concat(CallContext& ctx, Args args) {
    require_array_size(ctx, view(args).size() + args[1]->as_array().size());
    // Copies the left array, so neither operand changes; this is the "+" overload that binary_op
    // reaches for two arrays once builtin_binary declines them.
    Array out = view(args);
    out.insert(out.end(), args[1]->as_array().begin(), args[1]->as_array().end());
    return Value::array(std::move(out));
}

Value insert(CallContext& ctx, Args args) {
    require_array_size(ctx, view(args).size() + 1);
    Array& a = items(args);
    const Int index = args[1]->as_int();
    std::size_t at = a.size();
    // An index at or past the end appends; a negative index counts from the end through
    // checked_index, and one reaching too far back inserts at the front.
    if (index < 0) {
        at = checked_index(index, a.size()).value_or(0);
    } else if (static_cast<std::uint64_t>(index) < a.size()) {
        at = static_cast<std::size_t>(index);
    }
    a.insert(a.begin() + static_cast<std::ptrdiff_t>(at), *args[2]);
    return Value();
}

Value pad(CallContext& ctx, Args args) {
    const Int target = args[1]->as_int();
    // A target no greater than the current length leaves the array unchanged.
    if (target <= 0 || static_cast<std::uint64_t>(target) <= view(args).size()) return Value();
    require_array_size(ctx, static_cast<std::uint64_t>(target));
    // The copies share the item's storage; the aggregate size is checked
    // before the array takes them.
    const Value item = *args[2];
    if (item.is_heap()) {
        DataSize total = data_size(*args[0]);
        const DataSize one = data_size(item);
        const auto extra = static_cast<std::uint64_t>(target) - view(args).size();
        // Each added copy counts as one array element plus whatever arrays, maps and strings it
        // holds. If data_size counts 2 array elements in the item, padding a 1-element array to 4
        // adds 3 × (2 + 1) = 9 to total.array. A limit of 0 means no limit.
        total.array += extra * (one.array + 1);
        total.map += extra * one.map;
        total.string += extra * one.string;
        const Limits& l = ctx.limits();
        // require_array_size is called here only to raise the error for the aggregate count.
        if (l.max_array_size != 0 && total.array > l.max_array_size) require_array_size(ctx, total.array);
        if (l.max_map_size != 0 && total.map > l.max_map_size) throw_error(ErrorKind::DataTooLarge, "Size of object map too large");
        require_string_size(ctx, total.string);
    }
    items(args).resize(static_cast<std::size_t>(target), item);
    return Value();
}

Value pop(CallContext&, Args args) {
    if (view(args).empty()) return Value();
    Array& a = items(args);
    Value out = std::move(a.back());
    a.pop_back();
    return out;
}

Value shift(CallContext&, Args args) {
    if (view(args).empty()) return Value();
    Array& a = items(args);
    // Removing the front moves every later element down by one.
    Value out = std::move(a.front());
    a.erase(a.begin());
    return out;
}

Value remove(CallContext&, Args args) {
    // An index that checked_index rejects returns () and leaves the array unchanged.
    const auto at = checked_index(args[1]->as_int(), view(args).size());
    if (!at) return Value();
    Array& a = items(args);
    Value out = std::move(a[*at]);
    a.erase(a.begin() + static_cast<std::ptrdiff_t>(*at));
    return out;
}

Value clear_all(Args args) {
    if (!view(args).empty()) items(args).clear();
    return Value();
}

Value clear(CallContext&, Args args) { return clear_all(args); }

Value truncate(CallContext&, Args args) {
    const Int keep = args[1]->as_int();
    // truncate keeps the first `keep` elements; a count of 0 or less empties the array.
    if (keep <= 0) return clear_all(args);
    if (static_cast<std::uint64_t>(keep) < view(args).size()) items(args).resize(static_cast<std::size_t>(keep));
    return Value();
}

Value chop(CallContext&, Args args) {
    const Int keep = args[1]->as_int();
    // chop keeps the last `keep` elements: [1, 2, 3, 4].chop(1) erases 3 from the front and leaves
    // [4].
    if (keep <= 0) return clear_all(args);
    const std::size_t n = view(args).size();
    if (static_cast<std::uint64_t>(keep) < n) {
        Array& a = items(args);
        a.erase(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(n - static_cast<std::size_t>(keep)));
    }
    return Value();
}

Value reverse(CallContext&, Args args) {
    if (view(args).size() > 1) {
        Array& a = items(args);
        std::reverse(a.begin(), a.end());
    }
    return Value();
}

Value slice_copy(const Array& a, Slice s) {
    const auto first = a.begin() + static_cast<std::ptrdiff_t>(s.start);
    return Value::array(Array(first, first + static_cast<std::ptrdiff_t>(s.len)));
}

Value extract_from(CallContext&, Args args) {
    // The largest Int as a length reaches to the end of the array.
    return slice_copy(view(args), clamp_slice(view(args).size(), args[1]->as_int(), std::numeric_limits<Int>::max()));
}
Value extract_len(CallContext&, Args args) {
    return slice_copy(view(args), clamp_slice(view(args).size(), args[1]->as_int(), args[2]->as_int()));
}
Value extract_range(CallContext&, Args args) {
    const auto [start, n] = range_start_len(*args[1]);
    return slice_copy(view(args), clamp_slice(view(args).size(), start, n));
}

// Replaces [start, start + len) with `with`; a start past the end appends.
void splice_at(CallContext& ctx, Args args, Int start, Int len, const Value& with) {
    const Array& replacement = with.as_array();
    const Slice s = clamp_slice(view(args).size(), start, len);
    // The size after the replacement is checked before anything is erased, so a failed check
    // leaves the array intact.
    require_array_size(ctx, view(args).size() - s.len + replacement.size());
    Array& a = items(args);
    const auto first = a.begin() + static_cast<std::ptrdiff_t>(s.start);
    a.erase(first, first + static_cast<std::ptrdiff_t>(s.len));
    a.insert(a.begin() + static_cast<std::ptrdiff_t>(s.start), replacement.begin(), replacement.end());
}

Value splice_len(CallContext& ctx, Args args) {
    const Value with = *args[3];
    splice_at(ctx, args, args[1]->as_int(), args[2]->as_int(), with);
    return Value();
}
Value splice_range(CallContext& ctx, Args args) {
    const Value with = *args[2];
    const auto [start, n] = range_start_len(*args[1]);
    splice_at(ctx, args, start, n, with);
    return Value();
}

// Cuts at `index` (negative from the end): returns the tail, keeps the head.
Value split(CallContext&, Args args) {
    // Example: if clamp_slice turns index 1 of [1, 2, 3, 4] into start 1 and length 3, [2, 3, 4]
    // is returned and [1] stays behind.
    const Slice s = clamp_slice(view(args).size(), args[1]->as_int(), std::numeric_limits<Int>::max());
    if (s.len == 0) return Value::array({});
    Array& a = items(args);
    const auto first = a.begin() + static_cast<std::ptrdiff_t>(s.start);
    Array tail(std::make_move_iterator(first), std::make_move_iterator(a.end()));
    a.erase(first, a.end());
    return Value::array(std::move(tail));
}

// Removes a slice and returns it.
Value drain_slice(Args args, Int start, Int len) {
    const Slice s = clamp_slice(view(args).size(), start, len);
    if (s.len == 0) return Value::array({});
    Array& a = items(args);
    const auto first = a.begin() + static_cast<std::ptrdiff_t>(s.start);
    const auto last = first + static_cast<std::ptrdiff_t>(s.len);
    Array out(std::make_move_iterator(first), std::make_move_iterator(last));
    a.erase(first, last);
    return Value::array(std::move(out));
}

// Keeps only a slice and returns everything else, in order.
Value retain_slice(Args args, Int start, Int len) {
    // Example: if the slice of [1, 2, 3, 4, 5] is start 1 and length 2, the array becomes [2, 3]
    // and [1, 4, 5] is returned.
    const Slice s = clamp_slice(view(args).size(), start, len);
    Array& a = items(args);
    const auto first = a.begin() + static_cast<std::ptrdiff_t>(s.start);
    const auto last = first + static_cast<std::ptrdiff_t>(s.len);
    Array removed(std::make_move_iterator(a.begin()), std::make_move_iterator(first));
    removed.insert(removed.end(), std::make_move_iterator(last), std::make_move_iterator(a.end()));
    Array kept(std::make_move_iterator(first), std::make_move_iterator(last));
    a = std::move(kept);
    return Value::array(std::move(removed));
}

Value drain_len(CallContext&, Args args) { return drain_slice(args, args[1]->as_int(), args[2]->as_int()); }
Value drain_range(CallContext&, Args args) {
    const auto [start, n] = range_start_len(*args[1]);
    return drain_slice(args, start, n);
}
Value retain_len(CallContext&, Args args) { return retain_slice(args, args[1]->as_int(), args[2]->as_int()); }
Value retain_range(CallContext&, Args args) {
    const auto [start, n] = range_start_len(*args[1]);
    return retain_slice(args, start, n);
}

// This is also what `x in array` calls through binary_op, with the array as args[0].
Value contains(CallContext&, Args args) {
    for (const Value& item : view(args)) {
        if (equals_for_search(item, *args[1])) return Value::boolean(true);
    }
    return Value::boolean(false);
}

Value index_of(CallContext&, Args args) { return Value::integer(index_of_value(view(args), *args[1], 0)); }
Value index_of_start(CallContext&, Args args) {
    return Value::integer(index_of_value(view(args), *args[1], args[2]->as_int()));
}

// Removes only runs of neighbouring duplicates, each element compared with the last one kept: [1,
// 1, 2, 1] becomes [1, 2, 1].
Value dedup(CallContext&, Args args) {
    if (view(args).size() < 2) return Value();
    Array& a = items(args);
    std::size_t kept = 1;
    for (std::size_t i = 1; i < a.size(); ++i) {
        if (!equals_for_search(a[kept - 1], a[i])) a[kept++] = std::move(a[i]);
    }
    a.resize(kept);
    return Value();
}

// Element-wise equality; elements of a kind without `==` are an error.
Value equals(CallContext&, Args args) { return Value::boolean(equals_for_search(*args[0], *args[1])); }
Value not_equals(CallContext&, Args args) { return Value::boolean(!equals_for_search(*args[0], *args[1])); }

}  // namespace

void register_array_callbacks(Engine& engine);
void register_array_sort(Engine& engine);

// Functions registered with `mut` change args[0] in place. The "+", "==" and "!=" entries are the
// overloads binary_op finds for two arrays under the operator symbols.
void register_array(Engine& engine) {
    constexpr TypeMask kAnyRange = kRange | kRangeInclusive;
    constexpr FnFlags mut = FnFlags::Mutating;
    register_method_property(engine, "len", kArray, len);
    register_method_property(engine, "is_empty", kArray, is_empty);
    engine.register_fn("get", {kArray, kInt}, get);
    engine.register_fn("set", {kArray, kInt, kAny}, set, mut);
    engine.register_fn("push", {kArray, kAny}, push, mut);
    engine.register_fn("append", {kArray, kArray}, append, mut);
    engine.register_fn("insert", {kArray, kInt, kAny}, insert, mut);
    engine.register_fn("pad", {kArray, kInt, kAny}, pad, mut);
    engine.register_fn("pop", {kArray}, pop, mut);
    engine.register_fn("shift", {kArray}, shift, mut);
    engine.register_fn("remove", {kArray, kInt}, remove, mut);
    engine.register_fn("clear", {kArray}, clear, mut);
    engine.register_fn("truncate", {kArray, kInt}, truncate, mut);
    engine.register_fn("chop", {kArray, kInt}, chop, mut);
    engine.register_fn("reverse", {kArray}, reverse, mut);
    engine.register_fn("extract", {kArray, kInt}, extract_from);
    engine.register_fn("extract", {kArray, kInt, kInt}, extract_len);
    engine.register_fn("extract", {kArray, kAnyRange}, extract_range);
    engine.register_fn("splice", {kArray, kInt, kInt, kArray}, splice_len, mut);
    engine.register_fn("splice", {kArray, kAnyRange, kArray}, splice_range, mut);
    engine.register_fn("split", {kArray, kInt}, split, mut);
    engine.register_fn("drain", {kArray, kInt, kInt}, drain_len, mut);
    engine.register_fn("drain", {kArray, kAnyRange}, drain_range, mut);
    engine.register_fn("retain", {kArray, kInt, kInt}, retain_len, mut);
    engine.register_fn("retain", {kArray, kAnyRange}, retain_range, mut);
    engine.register_fn("contains", {kArray, kAny}, contains);
    engine.register_fn("index_of", {kArray, kAny}, index_of);
    engine.register_fn("index_of", {kArray, kAny, kInt}, index_of_start);
    engine.register_fn("dedup", {kArray}, dedup, mut);
    engine.register_fn("+", {kArray, kArray}, concat);
    engine.register_fn("==", {kArray, kArray}, equals);
    engine.register_fn("!=", {kArray, kArray}, not_equals);
    register_array_callbacks(engine);
    register_array_sort(engine);
}

}  // namespace rhai::packages
