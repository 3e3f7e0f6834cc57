/*
 * Implements the array functions that run a script callback over the elements: iteration, mapping,
 * filtering, searching, testing, splitting, dedup, folding and zipping, plus the registration that
 * binds them to script names and argument types. Each worker turns its function argument into a
 * function pointer with callback_fn and wraps it with the call context in a Callback. It then
 * walks the elements, passing each one and, in most cases, its index. Functions that change the
 * array build the new contents in a local and assign through args[0] only after the loop; the
 * registration marks exactly those as Mutating. map, for_each and zip also hand each produced
 * element to a GrowthGuard.
 */
#include "rhai/packages/callbacks.hpp"
#include "rhai/packages/packages.hpp"
#include "rhai/packages/support.hpp"

// Array functions driven by a callback. They work on a copy of the array and
// store the outcome at the end, so a failing callback leaves the array as it
// was.
namespace rhai::packages {
namespace {


// Asks `pred` about each element from `start` on; the first index it accepts.
std::optional<std::size_t> first_match(CallContext& ctx, const Array& items, const Value& pred, Int start) {
    const FnPtr fn = callback_fn(pred);
    const Callback cb{ctx, fn};
    // The scan starts at the position clamp_slice computes from `start` and the length, and the
    // first truthy answer ends it; when nothing is accepted the result is empty.
    for (std::size_t i = clamp_slice(items.size(), start, 0).start; i < items.size(); ++i) {
        Value arg[1] = {items[i]};
        const Value index = Value::integer(to_int(i));
        if (truthy(cb(arg, &index, 0))) return i;
    }
    return std::nullopt;
}

Value for_each(CallContext& ctx, Args args) {
    // Working on `work` means a callback that throws part way leaves the script's array unchanged;
    // the edited copy replaces it only after the loop.
    Array work = args[0]->as_array();
    const FnPtr fn = callback_fn(*args[1]);
    const Callback cb{ctx, fn};
    GrowthGuard guard(ctx);
    for (std::size_t i = 0; i < work.size(); ++i) {
        cb.on_element(work[i], to_int(i));
        guard.add_element(work[i]);
    }
    args[0]->array_mut() = std::move(work);
    return Value();
}

Value map(CallContext& ctx, Args args) {
    // items is read from this local rather than through args[0], and the source array is never
    // written here.
    const Value source = *args[0];
    const Array& items = source.as_array();
    const FnPtr fn = callback_fn(*args[1]);
    const Callback cb{ctx, fn};
    GrowthGuard guard(ctx);
    Array out;
    // There is one answer per element, so reserving the source size avoids regrowth.
    out.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        Value arg[1] = {items[i]};
        const Value index = Value::integer(to_int(i));
        out.push_back(cb(arg, &index, 0));
        guard.add_element(out.back());
    }
    return Value::array(std::move(out));
}

Value filter(CallContext& ctx, Args args) {
    const Value source = *args[0];
    const Array& items = source.as_array();
    const FnPtr fn = callback_fn(*args[1]);
    const Callback cb{ctx, fn};
    Array out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        Value arg[1] = {items[i]};
        const Value index = Value::integer(to_int(i));
        // The original element is kept, not the callback's answer; e.g. [1,2,3] with |x| x > 1
        // gives [2,3].
        if (truthy(cb(arg, &index, 0))) out.push_back(items[i]);
    }
    return Value::array(std::move(out));
}

Value index_of_pred(CallContext& ctx, Args args, Int start) {
    const Value source = *args[0];
    const auto at = first_match(ctx, source.as_array(), *args[1], start);
    // A miss answers -1, so [5,6] with |x| x == 7 gives -1 and with |x| x == 6 gives 1.
    return Value::integer(at ? to_int(*at) : -1);
}
Value index_of(CallContext& ctx, Args args) { return index_of_pred(ctx, args, 0); }
// The third argument is the start position, which goes through clamp_slice inside the search.
Value index_of_start(CallContext& ctx, Args args) { return index_of_pred(ctx, args, args[2]->as_int()); }

// `index_of("name")` names a predicate function in the older form; a text
// that names no function taking an element (and maybe its index) is looked
// for as a value, so searching an array of strings keeps working.
Value index_of_text_from(CallContext& ctx, Args args, Int start) {
    const FnPtr named = callback_fn(*args[1]);
    // E.g. ["a","b"].index_of("b") finds no function named b taking one or two arguments, so it
    // searches for the text and answers 1; if a function b(x) exists, it is called as a predicate
    // instead.
    if (ctx.can_call(named, 1) || ctx.can_call(named, 2)) return index_of_pred(ctx, args, start);
    return Value::integer(index_of_value(args[0]->as_array(), *args[1], start));
}
Value index_of_text(CallContext& ctx, Args args) { return index_of_text_from(ctx, args, 0); }
Value index_of_text_start(CallContext& ctx, Args args) { return index_of_text_from(ctx, args, args[2]->as_int()); }

Value find_pred(CallContext& ctx, Args args, Int start) {
    const Value source = *args[0];
    const auto at = first_match(ctx, source.as_array(), *args[1], start);
    // No match answers unit, which is also what a matching unit element gives.
    return at ? source.as_array()[*at] : Value();
}
Value find(CallContext& ctx, Args args) { return find_pred(ctx, args, 0); }
Value find_start(CallContext& ctx, Args args) { return find_pred(ctx, args, args[2]->as_int()); }

Value find_map_from(CallContext& ctx, Args args, Int start) {
    const Value source = *args[0];
    const Array& items = source.as_array();
    const FnPtr fn = callback_fn(*args[1]);
    const Callback cb{ctx, fn};
    for (std::size_t i = clamp_slice(items.size(), start, 0).start; i < items.size(); ++i) {
        Value arg[1] = {items[i]};
        const Value index = Value::integer(to_int(i));
        Value result = cb(arg, &index, 0);
        // The first answer that is not unit is returned as is, so the callback both tests and
        // transforms: one answering unit for 1 and x * 10 otherwise gives 30 on [1,3,4].
        if (!result.is_unit()) return result;
    }
    return Value();
}
Value find_map(CallContext& ctx, Args args) { return find_map_from(ctx, args, 0); }
Value find_map_start(CallContext& ctx, Args args) { return find_map_from(ctx, args, args[2]->as_int()); }

Value some(CallContext& ctx, Args args) {
    const Value source = *args[0];
    // The search stops at the first accepted element; an empty array answers false.
    return Value::boolean(first_match(ctx, source.as_array(), *args[1], 0).has_value());
}

Value all(CallContext& ctx, Args args) {
    const Value source = *args[0];
    const Array& items = source.as_array();
    const FnPtr fn = callback_fn(*args[1]);
    const Callback cb{ctx, fn};
    for (std::size_t i = 0; i < items.size(); ++i) {
        Value arg[1] = {items[i]};
        const Value index = Value::integer(to_int(i));
        // Stops at the first falsy answer; an empty array answers true.
        if (!truthy(cb(arg, &index, 0))) return Value::boolean(false);
    }
    return Value::boolean(true);
}

// Splits the array by `pred`: the accepted elements are returned when
// `return_accepted`, and the others stay (drain); or the other way round
// (retain).
Value partition(CallContext& ctx, Args args, bool return_accepted) {
    const Value source = *args[0];
    const Array& items = source.as_array();
    const FnPtr fn = callback_fn(*args[1]);
    const Callback cb{ctx, fn};
    Array stay;
    Array leave;
    for (std::size_t i = 0; i < items.size(); ++i) {
        Value arg[1] = {items[i]};
        const Value index = Value::integer(to_int(i));
        // An answer equal to return_accepted sends the element to the returned list. E.g.
        // [1,2,3,4] with |x| x > 2: drain returns [3,4] and leaves [1,2]; retain returns [1,2] and
        // leaves [3,4].
        const bool accepted = truthy(cb(arg, &index, 0));
        (accepted == return_accepted ? leave : stay).push_back(items[i]);
    }
    // Assigned only after every callback has answered, so a throw leaves the array whole.
    args[0]->array_mut() = std::move(stay);
    return Value::array(std::move(leave));
}
Value drain(CallContext& ctx, Args args) { return partition(ctx, args, true); }
Value retain(CallContext& ctx, Args args) { return partition(ctx, args, false); }

// `same(previous_kept, current)` true drops `current`.
Value dedup_by(CallContext& ctx, Args args) {
    const Value source = *args[0];
    const Array& items = source.as_array();
    // Fewer than two elements can hold no duplicate, so the array is left untouched.
    if (items.size() < 2) return Value();
    const FnPtr fn = callback_fn(*args[1]);
    const Callback cb{ctx, fn};
    Array kept{items[0]};
    for (std::size_t i = 1; i < items.size(); ++i) {
        // Compares with the last kept element, not the previous one, and passes no index:
        // [1,2,3,10] with |a, b| b < a + 2 drops 2 (against 1) but keeps 3 (against 1), giving
        // [1,3,10].
        Value pair[2] = {kept.back(), items[i]};
        if (!truthy(cb(pair))) kept.push_back(items[i]);
    }
    args[0]->array_mut() = std::move(kept);
    return Value();
}

Value fold(CallContext& ctx, Args args, Value acc, bool reverse) {
    const Value source = *args[0];
    const Array& items = source.as_array();
    const FnPtr fn = callback_fn(*args[1]);
    const Callback cb{ctx, fn};
    for (std::size_t k = 0; k < items.size(); ++k) {
        // reverse walks from the last index down: for three elements k = 0, 1, 2 gives i = 2, 1,
        // 0.
        const std::size_t i = reverse ? items.size() - 1 - k : k;
        // acc is moved into the pair and then replaced by the answer; without an initial value,
        // the first call sees unit as the accumulator.
        Value pair[2] = {std::move(acc), items[i]};
        const Value index = Value::integer(to_int(i));
        acc = cb(pair, &index, 1);
        ctx.check_data_size(acc);
    }
    return acc;
}
Value reduce(CallContext& ctx, Args args) { return fold(ctx, args, Value(), false); }
Value reduce_init(CallContext& ctx, Args args) { return fold(ctx, args, *args[2], false); }
Value reduce_rev(CallContext& ctx, Args args) { return fold(ctx, args, Value(), true); }
Value reduce_rev_init(CallContext& ctx, Args args) { return fold(ctx, args, *args[2], true); }

Value zip(CallContext& ctx, Args args) {
    const Value left = *args[0];
    const Value right = *args[1];
    // Stops at the shorter array: [1,2,3] and [10,20] make two calls and a two-element result.
    const std::size_t n = std::min(left.as_array().size(), right.as_array().size());
    const FnPtr fn = callback_fn(*args[2]);
    const Callback cb{ctx, fn};
    GrowthGuard guard(ctx);
    Array out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Neither input is written; each call gets one element from each side plus their shared
        // index.
        Value pair[2] = {left.as_array()[i], right.as_array()[i]};
        const Value index = Value::integer(to_int(i));
        out.push_back(cb(pair, &index));
        guard.add_element(out.back());
    }
    return Value::array(std::move(out));
}

}  // namespace

void register_array_callbacks(Engine& engine) {
    // Mutating marks the functions that assign through args[0]: for_each, drain, retain and dedup.
    constexpr FnFlags mut = FnFlags::Mutating;
    // The functions that also take a function's name as text (deprecated).
    constexpr TypeMask kNamedFn = kFnPtr | kString;
    engine.register_fn("for_each", {kArray, kFnPtr}, for_each, mut);
    engine.register_fn("map", {kArray, kNamedFn}, map);
    engine.register_fn("filter", {kArray, kNamedFn}, filter);
    engine.register_fn("index_of", {kArray, kFnPtr}, index_of);
    engine.register_fn("index_of", {kArray, kFnPtr, kInt}, index_of_start);
    // The text overloads go through index_of_text_from, which chooses between a predicate call and
    // a value search.
    engine.register_fn("index_of", {kArray, kString}, index_of_text);
    engine.register_fn("index_of", {kArray, kString, kInt}, index_of_text_start);
    engine.register_fn("find", {kArray, kFnPtr}, find);
    engine.register_fn("find", {kArray, kFnPtr, kInt}, find_start);
    engine.register_fn("find_map", {kArray, kFnPtr}, find_map);
    engine.register_fn("find_map", {kArray, kFnPtr, kInt}, find_map_start);
    engine.register_fn("some", {kArray, kNamedFn}, some);
    engine.register_fn("all", {kArray, kNamedFn}, all);
    engine.register_fn("drain", {kArray, kNamedFn}, drain, mut);
    engine.register_fn("retain", {kArray, kNamedFn}, retain, mut);
    engine.register_fn("dedup", {kArray, kNamedFn}, dedup_by, mut);
    engine.register_fn("reduce", {kArray, kNamedFn}, reduce);
    engine.register_fn("reduce", {kArray, kNamedFn, kAny}, reduce_init);
    engine.register_fn("reduce_rev", {kArray, kNamedFn}, reduce_rev);
    engine.register_fn("reduce_rev", {kArray, kNamedFn, kAny}, reduce_rev_init);
    engine.register_fn("zip", {kArray, kArray, kFnPtr}, zip);
}

}  // namespace rhai::packages
