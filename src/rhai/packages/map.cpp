/*
 * Implements the script functions on object maps and registers them on an engine. Reads go through
 * view() and writes through map_mut(). set checks the map size limit before it adds a new key, and
 * map_values passes each result through a GrowthGuard. map, filter, drain and retain take their
 * own Value of the receiver before the first callback and walk it in key order. keys and values
 * also have iterator forms built on EntryWalk, and walk_keys and walk_values fill in the sizes of
 * what those iterators list.
 */
#include <memory>
#include <vector>

#include "rhai/packages/callbacks.hpp"
#include "rhai/packages/packages.hpp"
#include "rhai/packages/support.hpp"
#include "rhai/text.hpp"

// Object map functions. Maps keep their keys in byte order, so keys(),
// values() and every callback see the entries in that order.
namespace rhai::packages {
namespace {

// Read-only access to the receiver; remove, clear and merge_into use it to decide whether a write
// is needed before they call map_mut().
const Map& view(Args args) { return args[0]->as_map(); }

Value len(CallContext&, Args args) { return Value::integer(to_int(view(args).size())); }
Value is_empty(CallContext&, Args args) { return Value::boolean(view(args).empty()); }

// A key counts as present even when the value stored under it is ().
Value contains(CallContext&, Args args) { return Value::boolean(view(args).get(*args[1]) != nullptr); }

Value get(CallContext&, Args args) {
    const Value* entry = view(args).get(*args[1]);
    // A missing key yields (), so get cannot tell a missing key from one that holds ().
    return entry == nullptr ? Value() : *entry;
}

Value set(CallContext& ctx, Args args) {
    // The limit applies only when a new key would be added, because overwriting an existing key
    // leaves the entry count alone; a max_map_size of 0 skips the check.
    if (ctx.limits().max_map_size != 0 && view(args).get(*args[1]) == nullptr) {
        // With a limit of 10 and data_size reporting 10 entries, a new key gives 11 > 10 and
        // throws before the map is touched.
        if (data_size(*args[0]).map + 1 > ctx.limits().max_map_size) {
            throw_error(ErrorKind::DataTooLarge, "Size of object map too large");
        }
    }
    args[0]->map_mut().insert_or_assign(*args[1], *args[2]);
    return Value();
}

Value remove(CallContext&, Args args) {
    // A missing key returns () without calling map_mut().
    if (view(args).count(args[1]->as_string()) == 0) return Value();
    Map& map = args[0]->map_mut();
    const auto it = map.find(args[1]->as_string());
    // The value is moved out before erase invalidates the iterator, then returned to the script.
    Value out = std::move(it->second);
    map.erase(it);
    return out;
}

Value clear(CallContext&, Args args) {
    if (!view(args).empty()) args[0]->map_mut().clear();
    return Value();
}

// Entries of the second map go into the first: all of them, or only those
// whose keys are new.
Value merge_into(Args args, bool replace) {
    // The loop reads this Value rather than args[0], whose map is handed out for writing by
    // map_mut() below.
    const Value other = *args[1];
    if (other.as_map().empty()) return Value();
    Map& map = args[0]->map_mut();
    for (const auto& [k, v] : other.as_map()) {
        // mixin lets the second map's values win; fill_with's emplace leaves existing keys alone,
        // so {a:1}.fill_with({a:2, b:3}) gives {a:1, b:3}.
        if (replace) {
            map.insert_or_assign(k, v);
        } else {
            map.emplace(k, v);
        }
    }
    return Value();
}

Value mixin(CallContext&, Args args) { return merge_into(args, true); }
Value fill_with(CallContext&, Args args) { return merge_into(args, false); }

Value merge(CallContext&, Args args) {
    // Neither operand changes: the result starts from the left map and the right map wins on
    // shared keys, so {a:1} + {a:2, b:3} gives {a:2, b:3}.
    Map out = view(args);
    for (const auto& [k, v] : args[1]->as_map()) out.insert_or_assign(k, v);
    return Value::map(std::move(out));
}

Value keys(CallContext&, Args args) {
    Array out;
    out.reserve(view(args).size());
    // Keys come out in the map's byte order, each turned back into a script value.
    for (const auto& entry : view(args)) out.push_back(entry.first.value());
    return Value::array(std::move(out));
}

Value values(CallContext&, Args args) {
    Array out;
    out.reserve(view(args).size());
    for (const auto& entry : view(args)) out.push_back(entry.second);
    return Value::array(std::move(out));
}

// The keys or the values of a map for a for loop, one by one: the loop holds
// the map as it was (later writes to the variable copy it first).
class EntryWalk final : public IterSource {
public:
    // keys_ chooses whether next() yields the keys or the values of the held map.
    EntryWalk(Value map, bool keys) : map_(std::move(map)), keys_(keys) {}
    std::string_view type_name() const override { return "array"; }
    std::string to_string() const override { return "[...]"; }
    // The state is the position in key order, starting at 0.
    std::uint64_t begin() const override { return 0; }
    bool next(std::uint64_t& state, Value& out) const override {
        const Map& map = map_.as_map();
        // For a two-entry map, states 0 and 1 yield entries and state 2 ends the loop.
        if (state >= map.size()) return false;
        const MapEntry& entry = map.nth_in_order(state++);
        out = keys_ ? entry.first.value() : entry.second;
        return true;
    }

private:
    Value map_;
    bool keys_;
};

// Fills `listed` with what the key listing holds: one array slot per entry plus the bytes of every
// key, so keys "a" and "bc" give array 2 and string 3.
Value walk_keys(CallContext&, Args args, DataSize& listed) {
    listed.array = view(args).size();
    for (const MapEntry& entry : view(args).entries()) listed.string += entry.first.size();
    return Value::iterator(std::make_unique<EntryWalk>(*args[0], true));
}

// Like walk_keys, except that each value's own nested array, map and string sizes are added on top
// of the per-entry slots.
Value walk_values(CallContext&, Args args, DataSize& listed) {
    listed.array = view(args).size();
    for (const MapEntry& entry : view(args).entries()) {
        const DataSize inner = data_size(entry.second);
        listed.array += inner.array;
        listed.map += inner.map;
        listed.string += inner.string;
    }
    return Value::iterator(std::make_unique<EntryWalk>(*args[0], false));
}

// Equality as searches use it; != is its exact negation.
Value equals(CallContext&, Args args) { return Value::boolean(equals_for_search(*args[0], *args[1])); }
Value not_equals(CallContext&, Args args) { return Value::boolean(!equals_for_search(*args[0], *args[1])); }

// Callbacks take (key, value), or (key) with the value bound to `this`.
Value ask(const Callback& cb, const MapKey& key, const Value& value) {
    // Key first, then value, matching the (key, value) callback form.
    Value pair[2] = {key.value(), value};
    return cb(pair, nullptr, 1);
}

Value map_values(CallContext& ctx, Args args) {
    // The loop walks this Value, not args[0], which callbacks may write to.
    const Value source = *args[0];
    const Callback cb{ctx, args[1]->as_fn_ptr()};
    // Each result goes through guard.add_entry before it is stored, so growth is checked entry by
    // entry while the new map is built.
    GrowthGuard guard(ctx);
    Map out;
    for (const auto& [k, v] : source.as_map()) {
        Value result = ask(cb, k, v);
        guard.add_entry(result);
        out.emplace(k, std::move(result));
    }
    return Value::map(std::move(out));
}

Value filter(CallContext& ctx, Args args) {
    const Value source = *args[0];
    const Callback cb{ctx, args[1]->as_fn_ptr()};
    Map out;
    for (const auto& [k, v] : source.as_map()) {
        // Only the truthiness of the callback result matters; kept entries keep their original
        // values.
        if (truthy(ask(cb, k, v))) out.emplace(k, v);
    }
    return Value::map(std::move(out));
}

// Entries the callback accepts leave the map (drain) or stay (retain); the
// others are returned.
Value partition(CallContext& ctx, Args args, bool return_accepted) {
    const Value source = *args[0];
    const Callback cb{ctx, args[1]->as_fn_ptr()};
    Map stay;
    Map leave;
    for (const auto& [k, v] : source.as_map()) {
        // For drain return_accepted is true, so accepted entries go to `leave` and are returned;
        // for retain the rejected ones are. With {a:1, b:2} and a callback that accepts b, drain
        // returns {b:2} and keeps {a:1}, and retain returns {a:1} and keeps {b:2}.
        const bool accepted = truthy(ask(cb, k, v));
        (accepted == return_accepted ? leave : stay).emplace(k, v);
    }
    // Assigned after the loop, so the receiver ends up as `stay` whatever the callbacks did to it
    // in the meantime.
    args[0]->map_mut() = std::move(stay);
    return Value::map(std::move(leave));
}
Value drain(CallContext& ctx, Args args) { return partition(ctx, args, true); }
Value retain(CallContext& ctx, Args args) { return partition(ctx, args, false); }

void append_json(std::string& out, const Map& map, int depth);

// Keys in byte order; nested maps as JSON, () as null, other values in their
// debug form.
void append_json(std::string& out, const Map& map, int depth) {
    // Each nested map adds one to depth; past kMaxValueNesting it throws NestingTooDeep instead of
    // recursing further.
    if (depth > kMaxValueNesting) throw_error(ErrorKind::NestingTooDeep, "Data nested too deeply");
    out += '{';
    bool first = true;
    for (const auto& [k, v] : map) {
        // Commas go only between entries, so an empty map gives {}.
        if (!first) out += ',';
        first = false;
        out += quote_string(k);
        out += ':';
        if (v.is_map()) {
            append_json(out, v.as_map(), depth + 1);
        } else if (v.is_unit()) {
            out += "null";
        } else {
            append_debug(out, v);
        }
    }
    out += '}';
}

Value to_json(CallContext&, Args args) {
    std::string out;
    append_json(out, view(args), 0);
    return Value::string(std::move(out));
}

}  // namespace

void register_map(Engine& engine) {
    constexpr FnFlags mut = FnFlags::Mutating;
    // Methods only: `m.len` reads the key "len".
    engine.register_fn("len", {kMap}, len);
    engine.register_fn("is_empty", {kMap}, is_empty);
    engine.register_fn("contains", {kMap, kString}, contains);
    engine.register_fn("get", {kMap, kString}, get);
    // Functions flagged mut change their first argument in place.
    engine.register_fn("set", {kMap, kString, kAny}, set, mut);
    engine.register_fn("remove", {kMap, kString}, remove, mut);
    engine.register_fn("clear", {kMap}, clear, mut);
    engine.register_fn("mixin", {kMap, kMap}, mixin, mut);
    engine.register_fn("+", {kMap, kMap}, merge);
    engine.register_fn("fill_with", {kMap, kMap}, fill_with, mut);
    engine.register_fn("keys", {kMap}, keys, walk_keys);
    engine.register_fn("values", {kMap}, values, walk_values);
    engine.register_fn("map", {kMap, kFnPtr}, map_values);
    engine.register_fn("filter", {kMap, kFnPtr}, filter);
    engine.register_fn("drain", {kMap, kFnPtr}, drain, mut);
    engine.register_fn("retain", {kMap, kFnPtr}, retain, mut);
    engine.register_fn("to_json", {kMap}, to_json);
    engine.register_fn("==", {kMap, kMap}, equals);
    engine.register_fn("!=", {kMap, kMap}, not_equals);
}

}  // namespace rhai::packages
