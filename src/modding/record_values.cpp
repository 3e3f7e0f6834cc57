#include "modding/record_values.hpp"

#include <algorithm>
#include <array>
#include <concepts>
#include <cstdint>
#include <limits>
#include <numeric>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "simulation/state_fields.hpp"

namespace modding {

namespace {

using rhai::Value;
using simulation::fields::Record;

template <typename T>
struct is_optional : std::false_type {};
template <typename T>
struct is_optional<std::optional<T>> : std::true_type {};

// A record's field keys in declaration order, and their positions sorted by
// key, which is the order of a value form's keys; found once per record type.
struct FieldKeys {
    std::vector<std::string_view> keys;
    std::vector<std::size_t> sorted;
};

template <Record T>
const FieldKeys& field_keys() {
    static const FieldKeys fields = [] {
        FieldKeys found;
        simulation::fields::visit(T{}, [&found](const char* key, const auto&) { found.keys.emplace_back(key); });
        found.sorted.resize(found.keys.size());
        std::iota(found.sorted.begin(), found.sorted.end(), std::size_t{0});
        std::sort(found.sorted.begin(), found.sorted.end(),
                  [&found](std::size_t a, std::size_t b) { return found.keys[a] < found.keys[b]; });
        return found;
    }();
    return fields;
}

template <typename T>
Value convert(const T& v) {
    if constexpr (std::same_as<T, bool>) {
        return Value::boolean(v);
    } else if constexpr (std::signed_integral<T>) {
        return Value::integer(v);
    } else if constexpr (std::unsigned_integral<T>) {
        // As a JSON number too large for a script integer reads: a float.
        if (v <= static_cast<std::uint64_t>(std::numeric_limits<rhai::Int>::max())) {
            return Value::integer(static_cast<rhai::Int>(v));
        }
        return Value::floating(static_cast<rhai::Float>(v));
    } else if constexpr (std::same_as<T, content::ContentId>) {
        return Value::string(v.str());
    } else if constexpr (is_optional<T>::value) {
        return v ? convert(*v) : Value::unit();
    } else if constexpr (std::same_as<T, simulation::Point>) {
        return Value::array(rhai::Array{convert(v.x), convert(v.y)});
    } else if constexpr (Record<T>) {
        std::vector<Value> values;
        values.reserve(field_keys<T>().keys.size());
        simulation::fields::visit(v, [&values](const char*, const auto& field) { values.push_back(convert(field)); });
        rhai::Map map;
        for (const std::size_t i : field_keys<T>().sorted) {
            map.emplace_hint(map.end(), field_keys<T>().keys[i], std::move(values[i]));
        }
        return Value::map(std::move(map));
    } else if constexpr (requires { v.begin()->second; }) {
        rhai::Map map;
        for (const auto& [key, value] : v) map.emplace(key.str(), convert(value));
        return Value::map(std::move(map));
    } else {
        rhai::Array items;
        items.reserve(v.size());
        for (const auto& item : v) items.push_back(convert(item));
        return Value::array(std::move(items));
    }
}

// Writes the form of `v` into `slot`; numbers and flags in place.
template <typename T>
void set_converted(Value& slot, const T& v) {
    if constexpr (std::same_as<T, bool>) {
        slot.set_bool(v);
    } else if constexpr (std::signed_integral<T>) {
        slot.set_int(v);
    } else if constexpr (std::unsigned_integral<T>) {
        if (v <= static_cast<std::uint64_t>(std::numeric_limits<rhai::Int>::max())) {
            slot.set_int(static_cast<rhai::Int>(v));
        } else {
            slot = convert(v);
        }
    } else {
        slot = convert(v);
    }
}

template <typename T>
struct optional_record : std::false_type {};
template <Record T>
struct optional_record<std::optional<T>> : std::true_type {};

// Points `slots` at the field entries of `map`, the form of a T; false when
// the map lacks one of them.
// The most fields a record may have to be refilled in place.
constexpr std::size_t max_fields = 64;

template <Record T>
bool find_slots(rhai::Map& map, FormSlots& slots) {
    const FieldKeys& fields = field_keys<T>();
    if (fields.keys.size() > max_fields) return false;
    slots.fields.assign(fields.keys.size(), nullptr);
    slots.nested.clear();
    // One walk along the keys pairs each field with its entry; keys that are
    // not fields (an enemy's "ground") are passed over.
    auto entry = map.begin();
    for (const std::size_t i : fields.sorted) {
        const std::string_view key = fields.keys[i];
        while (entry != map.end() && rhai::KeyLess::less(entry->first, key)) ++entry;
        if (entry == map.end() || entry->first != key) return false;
        slots.fields[i] = &entry->second;
        ++entry;
    }
    return true;
}

template <Record T>
void refill(Value& value, FormSlots& slots, const T& before, const T& now) {
    if (!value.is_map()) {
        value = convert(now);
        slots = FormSlots{};
        return;
    }
    // Copies a map someone else holds; the slots follow the map.
    rhai::Map& map = value.map_mut();
    if (slots.map != value.heap_identity()) {
        slots.map = nullptr;
        if (!find_slots<T>(map, slots)) {
            value = convert(now);
            slots = FormSlots{};
            return;
        }
        slots.map = value.heap_identity();
    }
    // The fields of `before`, to compare with those of `now` in the same
    // order: each one is of the type its counterpart has.
    std::array<const void*, max_fields> was;  // the first `count` are set
    std::size_t count = 0;
    // The visits are written out in line: a call per field costs as much as
    // comparing it. (GCC ignores the attribute on a lambda in the [[]] form.)
    simulation::fields::visit(before, [&was, &count](const char*, const auto& field) __attribute__((always_inline)) {
        was[count++] = &field;
    });
    std::size_t i = 0;
    std::size_t nested = 0;
    simulation::fields::visit(now, [&](const char*, const auto& field) __attribute__((always_inline)) {
        using F = std::remove_cvref_t<decltype(field)>;
        const F& old = *static_cast<const F*>(was[i]);
        Value& slot = *slots.fields[i++];
        if constexpr (Record<F> || optional_record<F>::value) {
            if (slots.nested.size() <= nested) slots.nested.resize(nested + 1);
            FormSlots& inner = slots.nested[nested++];
            if (old == field) return;
            if constexpr (Record<F>) {
                refill(slot, inner, old, field);
            } else if (old && field) {
                refill(slot, inner, *old, *field);
            } else {
                slot = convert(field);
                inner = FormSlots{};
            }
        } else {
            if (!(old == field)) set_converted(slot, field);
        }
    });
}

}  // namespace

Value script_value(const simulation::Player& player) { return convert(player); }
Value script_value(const simulation::Enemy& enemy) { return convert(enemy); }
Value script_value(const simulation::Projectile& projectile) { return convert(projectile); }
Value script_value(const simulation::Pickup& pickup) { return convert(pickup); }

template <typename R>
void refill_script_value(Value& value, FormSlots& slots, const R& before, const R& now) {
    refill(value, slots, before, now);
}
template void refill_script_value(Value&, FormSlots&, const simulation::Player&, const simulation::Player&);
template void refill_script_value(Value&, FormSlots&, const simulation::Enemy&, const simulation::Enemy&);
template void refill_script_value(Value&, FormSlots&, const simulation::Projectile&, const simulation::Projectile&);
template void refill_script_value(Value&, FormSlots&, const simulation::Pickup&, const simulation::Pickup&);

}  // namespace modding
