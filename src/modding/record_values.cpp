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

// Rewrites `slot` to the form of `v` in place where it has the shape of one:
// a map keeps its nodes and only its values change.
template <typename T>
void refill(Value& slot, const T& v);

template <Record T>
bool refill_fields(Value& slot, const T& v) {
    if (!slot.is_map()) return false;
    const FieldKeys& fields = field_keys<T>();
    std::array<Value*, 64> slots{};
    if (fields.keys.size() > slots.size()) return false;
    rhai::Map& map = slot.map_mut();
    // One walk along the keys pairs each field with its node; keys that are
    // not fields (an enemy's "ground") are passed over.
    auto node = map.begin();
    for (const std::size_t i : fields.sorted) {
        const std::string_view key = fields.keys[i];
        while (node != map.end() && rhai::KeyLess::less(node->first, key)) ++node;
        if (node == map.end() || node->first != key) return false;
        slots[i] = &(node++)->second;
    }
    std::size_t i = 0;
    simulation::fields::visit(v, [&slots, &i](const char*, const auto& field) { refill(*slots[i++], field); });
    return true;
}

template <typename T>
void refill(Value& slot, const T& v) {
    if constexpr (Record<T>) {
        if (refill_fields(slot, v)) return;
    } else if constexpr (is_optional<T>::value) {
        if (v && !slot.is_unit()) return refill(slot, *v);
    } else if constexpr (std::same_as<T, content::ContentId>) {
        if (slot.is_string() && slot.as_string() == v.str()) return;
    }
    slot = convert(v);
}

}  // namespace

Value script_value(const simulation::Player& player) { return convert(player); }
Value script_value(const simulation::Enemy& enemy) { return convert(enemy); }
Value script_value(const simulation::Projectile& projectile) { return convert(projectile); }
Value script_value(const simulation::Pickup& pickup) { return convert(pickup); }

void refill_script_value(Value& value, const simulation::Player& player) { refill(value, player); }
void refill_script_value(Value& value, const simulation::Enemy& enemy) { refill(value, enemy); }
void refill_script_value(Value& value, const simulation::Projectile& projectile) { refill(value, projectile); }
void refill_script_value(Value& value, const simulation::Pickup& pickup) { refill(value, pickup); }

}  // namespace modding
