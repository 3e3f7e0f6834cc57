#include "modding/record_values.hpp"

#include <algorithm>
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

// The positions of a record's fields in the byte order of their keys, which
// is the order of a value form's keys; found once per record type.
template <Record T>
const std::vector<std::size_t>& key_order() {
    static const std::vector<std::size_t> order = [] {
        std::vector<std::string_view> keys;
        simulation::fields::visit(T{}, [&keys](const char* key, const auto&) { keys.emplace_back(key); });
        std::vector<std::size_t> positions(keys.size());
        std::iota(positions.begin(), positions.end(), std::size_t{0});
        std::sort(positions.begin(), positions.end(), [&keys](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
        return positions;
    }();
    return order;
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
        std::vector<std::pair<const char*, Value>> fields;
        fields.reserve(key_order<T>().size());
        simulation::fields::visit(v, [&fields](const char* key, const auto& field) {
            fields.emplace_back(key, convert(field));
        });
        rhai::Map map;
        for (const std::size_t i : key_order<T>()) {
            map.emplace_hint(map.end(), fields[i].first, std::move(fields[i].second));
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

}  // namespace

Value script_value(const simulation::Player& player) { return convert(player); }
Value script_value(const simulation::Enemy& enemy) { return convert(enemy); }
Value script_value(const simulation::Projectile& projectile) { return convert(projectile); }
Value script_value(const simulation::Pickup& pickup) { return convert(pickup); }

}  // namespace modding
