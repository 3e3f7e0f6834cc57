/*
 * Converts between free-form JSON values and script values in both directions, and gives a value's
 * JSON round-trip form. from_json_at and write_json_at recurse one level per array, map or shared
 * cell. Each level calls check_depth, so nesting past kMaxValueNesting fails with NestingTooDeep.
 * json_form first asks reads_back_as_itself whether a round trip would give back the same value.
 * Only when it would not does it write JSON through a Writer and read it back, so its failures
 * match to_json's.
 */
#include "rhai/convert.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "rhai/error.hpp"
#include "rhai/limits.hpp"
#include "rhai/text.hpp"

namespace rhai {
namespace {

// Depth 0 is the top-level value. A depth equal to kMaxValueNesting still passes, and one level
// more throws.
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
    // An unsigned value above INT64_MAX cannot be an Int, so it becomes a float and may lose
    // precision. For example, 2^63 becomes 9223372036854775808.0.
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
    // Once every other kind has been tested, the value is taken to be an object.
    const Object& o = *json.get_if<Object>();
    Map map;
    // Entries are added in the object's own order, each with a hint at the map's end. Each entry
    // value is one level deeper.
    for (const auto& [key, item] : o) map.emplace_hint(map.end(), key, from_json_at(item, depth + 1));
    return Value::map(std::move(map));
}

void write_json_at(const Value& value, core::json::Writer& out, int depth) {
    check_depth(depth);
    switch (value.type()) {
    case Type::Unit: return out.null();
    case Type::Bool: return out.boolean(value.as_bool());
    case Type::Int: return out.integer(static_cast<std::int64_t>(value.as_int()));
    case Type::Float: return out.number(value.as_float());  // null when not finite
    case Type::Char: {
        std::string text;
        // A char is written as the UTF-8 encoding of its code point, so JSON sees a one-character
        // string.
        append_utf8(text, value.as_char());
        return out.string(text);
    }
    case Type::String: return out.string(value.as_string());
    case Type::Array:
        out.begin_array();
        for (const Value& item : value.as_array()) write_json_at(item, out, depth + 1);
        return out.end_array();
    case Type::Map:
        out.begin_object();
        for (const auto& [key, item] : value.as_map()) {
            out.key(key);
            write_json_at(item, out, depth + 1);
        }
        return out.end_object();
    // A shared cell counts as one level and is written as the value inside it, so the JSON never
    // shows the sharing.
    case Type::Shared: return write_json_at(value.shared_inner(), out, depth + 1);
    // Any remaining kind has no JSON form and fails with MismatchOutputType, carrying the
    // requested and actual type names as fields.
    default:
        throw ScriptError(ErrorKind::MismatchOutputType,
                          fmt::format("Output type incorrect: {} (expecting JSON value)", type_name(value)))
            .with("requested", Value::string("JSON value"))
            .with("actual", Value::string(type_name(value)));
    }
}

// Whether from_json(to_json(value)) is `value` itself: JSON kinds only,
// within the nesting limit. Anything else takes the long way, which fails
// as to_json does.
bool reads_back_as_itself(const Value& value, int depth) {
    // Past the limit the answer is false, so the long way runs and reports the nesting error.
    if (depth > kMaxValueNesting) return false;
    // Plain scalars within the nesting limit, the common items, are passed
    // without a call.
    const bool scalars_pass = depth < kMaxValueNesting;
    // Items sit at depth + 1. When depth equals kMaxValueNesting, scalars_pass is false, so even a
    // plain item recurses and gets false because it would lie past the limit. Float is left out of
    // the plain kinds because it needs the finiteness check.
    const auto item_reads_back = [depth, scalars_pass](const Value& item) {
        const Type type = item.type();
        const bool plain = type == Type::Int || type == Type::Bool || type == Type::Unit || type == Type::String;
        return (scalars_pass && plain) || reads_back_as_itself(item, depth + 1);
    };
    switch (value.type()) {
    case Type::Unit:
    case Type::Bool:
    case Type::Int:
    case Type::String: return true;
    // NaN or an infinity would come back as unit, because to_json writes it as null.
    case Type::Float: return std::isfinite(value.as_float());
    case Type::Array: return std::all_of(value.as_array().begin(), value.as_array().end(), item_reads_back);
    case Type::Map: {
        // In any order: walking in key order would sort the keys first.
        const auto entries = value.as_map().entries();
        return std::all_of(entries.begin(), entries.end(),
                           [&](const auto& entry) { return item_reads_back(entry.second); });
    }
    // A char would come back as a string and a shared cell unshared, and kinds with no JSON form
    // must fail, so each of these takes the long way.
    default: return false;
    }
}

}  // namespace

Value from_json(const core::json::Value& json) { return from_json_at(json, 0); }

core::json::Value to_json(const Value& value) {
    core::json::Value json;
    // out writes into json, which holds the whole converted value once write_json_at returns.
    core::json::Writer out(json);
    write_json_at(value, out, 0);
    return json;
}

void write_json(const Value& value, core::json::Writer& out) { write_json_at(value, out, 0); }

Value json_form(const Value& value) { return reads_back_as_itself(value, 0) ? value : from_json(to_json(value)); }

}  // namespace rhai
