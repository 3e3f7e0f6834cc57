/*
 * Converts values both ways between JSON and script values. to_script visits the JSON variant and
 * recurses into arrays and objects. to_json flattens each script value, switches on its type and
 * recurses with a depth count. It throws core::Error once a container sits at
 * rhai::kMaxValueNesting, or when a type has no JSON case. Objects and maps are filled with end
 * hints as their entries are read in order.
 */
#include "modding/script_json.hpp"

#include <cmath>
#include <limits>

#include "core/error.hpp"
#include "modding/command_reader.hpp"
#include "rhai/limits.hpp"
#include "rhai/text.hpp"

namespace modding {

namespace {

core::json::Value to_json(const rhai::Value& value, int depth) {
    // The type switch and the accessors all work on the flattened value, never on `value` itself.
    const rhai::Value flat = value.flatten();
    switch (flat.type()) {
    case rhai::Type::Unit: return core::json::Null{};
    case rhai::Type::Bool: return flat.as_bool();
    case rhai::Type::Int: return std::int64_t{flat.as_int()};
    case rhai::Type::Float: {
        const double number = flat.as_float();
        // JSON has no NaN or infinity, so these become null; for example, 1.0/0.0 is written as
        // null.
        return std::isfinite(number) ? core::json::Value(number) : core::json::Value(core::json::Null{});
    }
    case rhai::Type::Char: {
        std::string text;
        rhai::append_utf8(text, flat.as_char());
        return text;
    }
    case rhai::Type::String: return flat.as_string();
    case rhai::Type::Array: {
        // Only containers count toward the depth: the outermost one is at 0, and a container
        // reached at the limit throws. Scalars are never refused for depth.
        if (depth >= rhai::kMaxValueNesting) throw core::Error("value nests too deeply for JSON");
        core::json::Array array;
        array.reserve(flat.as_array().size());
        for (const rhai::Value& element : flat.as_array()) array.push_back(to_json(element, depth + 1));
        return array;
    }
    case rhai::Type::Map: {
        if (depth >= rhai::kMaxValueNesting) throw core::Error("value nests too deeply for JSON");
        core::json::Object object;
        // Entries arrive in the map's order and each is placed with an end hint, which lets the
        // insert go straight to the end while the two key orders agree.
        for (const auto& [key, element] : flat.as_map()) object.emplace_hint(object.end(), key, to_json(element, depth + 1));
        return object;
    }
    // Any type without a case above has no JSON form and is refused by name.
    default: throw core::Error(output_type_error(flat, "JSON value"));
    }
}

}  // namespace

rhai::Value to_script(const core::json::Value& value) {
    struct Visitor {
        rhai::Value operator()(core::json::Null) const { return rhai::Value::unit(); }
        rhai::Value operator()(bool b) const { return rhai::Value::boolean(b); }
        rhai::Value operator()(std::int64_t i) const { return rhai::Value::integer(i); }
        // Values above the int64 maximum become floats and can lose precision: 2^63 + 1 becomes
        // 9223372036854775808.0.
        rhai::Value operator()(std::uint64_t u) const {
            if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                return rhai::Value::integer(static_cast<std::int64_t>(u));
            }
            return rhai::Value::floating(static_cast<double>(u));
        }
        rhai::Value operator()(double d) const { return rhai::Value::floating(d); }
        rhai::Value operator()(const std::string& s) const { return rhai::Value::string(s); }
        rhai::Value operator()(const core::json::Array& a) const {
            rhai::Array array;
            array.reserve(a.size());
            for (const core::json::Value& element : a) array.push_back(to_script(element));
            return rhai::Value::array(std::move(array));
        }
        rhai::Value operator()(const core::json::Object& o) const {
            rhai::Map map;
            for (const auto& [key, element] : o) map.emplace_hint(map.end(), key, to_script(element));
            return rhai::Value::map(std::move(map));
        }
    };
    return std::visit(Visitor{}, value.data);
}

// The public form always starts counting from depth 0.
core::json::Value to_json(const rhai::Value& value) { return to_json(value, 0); }

}  // namespace modding
