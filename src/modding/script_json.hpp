#pragma once

#include "core/json_value.hpp"
#include "rhai/value.hpp"

// Values crossing between the hooks and the rest of the engine.
namespace modding {

// null -> unit, integers beyond the signed 64-bit range -> float, objects ->
// maps; everything else keeps its kind.
rhai::Value to_script(const core::json::Value& value);

// unit -> null, non-finite floats -> null, characters -> one-character
// strings, maps -> objects (keys in byte order). Throws core::Error for a
// value with no JSON form (function pointers, byte arrays, ranges).
core::json::Value to_json(const rhai::Value& value);

}  // namespace modding
