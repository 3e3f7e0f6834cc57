#pragma once

#include "core/json_value.hpp"
#include "core/json_writer.hpp"
#include "rhai/value.hpp"

// Conversion between free-form JSON values and script values.
namespace rhai {

// null -> unit; integers in the signed 64-bit range -> INT, larger ones ->
// FLOAT; numbers -> FLOAT; strings, arrays and objects as such. Fails only on
// nesting deeper than kMaxValueNesting.
Value from_json(const core::json::Value& json);

// unit -> null; a non-finite FLOAT -> null; a char -> a one-character string;
// map keys in byte order. Kinds without a JSON form (function pointers,
// blobs, ranges, iterators) fail with an output-type error.
core::json::Value to_json(const Value& value);

// Writes to_json(value) token by token, without building it.
void write_json(const Value& value, core::json::Writer& out);

// from_json(to_json(value)), failing as to_json does. A value of JSON kinds
// only comes back as itself, sharing its contents instead of copying them.
Value json_form(const Value& value);

}  // namespace rhai
