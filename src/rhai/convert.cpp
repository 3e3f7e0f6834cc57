#include "rhai/convert.hpp"

#include <cmath>

#include <fmt/format.h>

#include "rhai/error.hpp"
#include "rhai/limits.hpp"
#include "rhai/text.hpp"

namespace rhai {
namespace {

void check_depth(int depth) {
    if (depth > kMaxValueNesting) throw_error(ErrorKind::NestingTooDeep, "Data nested too deeply");
}

Value from_json_at(const core::json::Value& json, int depth) {
    check_depth(depth);
    using core::json::Array;
    using core::json::Object;
    if (json.is_null()) return Value();
    if (const bool* b = json.get_if<bool>()) return Value::boolean(*b);
    if (const std::int64_t* i = json.get_if<std::int64_t>()) return Value::integer(*i);
    if (const std::uint64_t* u = json.get_if<std::uint64_t>()) {
        if (*u <= static_cast<std::uint64_t>(INT64_MAX)) return Value::integer(static_cast<Int>(*u));
        return Value::floating(static_cast<double>(*u));
    }
    if (const double* d = json.get_if<double>()) return Value::floating(*d);
    if (const std::string* s = json.get_if<std::string>()) return Value::string(*s);
    if (const Array* a = json.get_if<Array>()) {
        rhai::Array items;
        items.reserve(a->size());
        for (const auto& item : *a) items.push_back(from_json_at(item, depth + 1));
        return Value::array(std::move(items));
    }
    const Object& o = *json.get_if<Object>();
    Map map;
    for (const auto& [key, item] : o) map.emplace_hint(map.end(), key, from_json_at(item, depth + 1));
    return Value::map(std::move(map));
}

core::json::Value to_json_at(const Value& value, int depth) {
    check_depth(depth);
    switch (value.type()) {
    case Type::Unit: return core::json::Value();
    case Type::Bool: return core::json::Value(value.as_bool());
    case Type::Int: return core::json::Value(static_cast<std::int64_t>(value.as_int()));
    case Type::Float:
        if (!std::isfinite(value.as_float())) return core::json::Value();
        return core::json::Value(value.as_float());
    case Type::Char: {
        std::string text;
        append_utf8(text, value.as_char());
        return core::json::Value(std::move(text));
    }
    case Type::String: return core::json::Value(value.as_string());
    case Type::Array: {
        core::json::Array items;
        items.reserve(value.as_array().size());
        for (const Value& item : value.as_array()) items.push_back(to_json_at(item, depth + 1));
        return core::json::Value(std::move(items));
    }
    case Type::Map: {
        core::json::Object object;
        for (const auto& [key, item] : value.as_map()) object.emplace_hint(object.end(), key, to_json_at(item, depth + 1));
        return core::json::Value(std::move(object));
    }
    case Type::Shared: return to_json_at(value.shared_inner(), depth + 1);
    default:
        throw_error(ErrorKind::MismatchOutputType,
                    fmt::format("Output type incorrect: {} (expecting JSON value)", type_name(value)));
    }
}

}  // namespace

Value from_json(const core::json::Value& json) { return from_json_at(json, 0); }

core::json::Value to_json(const Value& value) { return to_json_at(value, 0); }

}  // namespace rhai
