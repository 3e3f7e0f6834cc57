// Any JSON text as script values: a value the reader takes becomes a script
// value that converts back to the same JSON (integers past the signed 64-bit
// range become floats), also after passing through a script function.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "check.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "modding/script_runtime.hpp"
#include "rhai/convert.hpp"
#include "rhai/engine.hpp"

namespace {

// The JSON that a script value gives back for `json`.
core::json::Value script_form(const core::json::Value& json) {
    if (const std::uint64_t* u = json.get_if<std::uint64_t>(); u && *u > static_cast<std::uint64_t>(INT64_MAX)) {
        return core::json::Value(static_cast<double>(*u));
    }
    if (const auto* array = json.get_if<core::json::Array>()) {
        core::json::Array out;
        for (const auto& item : *array) out.push_back(script_form(item));
        return core::json::Value(std::move(out));
    }
    if (const auto* object = json.get_if<core::json::Object>()) {
        core::json::Object out;
        for (const auto& [key, item] : *object) out.emplace(key, script_form(item));
        return core::json::Value(std::move(out));
    }
    return json;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto engine = [] {
        auto e = std::make_unique<rhai::Engine>();
        modding::configure_sandbox(*e);
        return e;
    }();
    static const rhai::Script script = engine->compile("fn echo(x) { let y = x; y }");

    core::json::Value json;
    try {
        json = core::json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const core::Error&) {
        return 0;
    }
    const core::json::Value expected = script_form(json);
    const rhai::Value value = rhai::from_json(json);
    check(rhai::to_json(value) == expected);
    check(core::json::to_compact(rhai::to_json(value)) == core::json::to_compact(expected));
    check(rhai::to_json(engine->call_fn(script, "echo", {value})) == expected);
    return 0;
}
