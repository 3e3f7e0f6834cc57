#pragma once

#include <string>
#include <string_view>

#include "core/text.hpp"
#include "rhai/value.hpp"

// Text forms of values: `to_string` (print, interpolation, string `+`) and
// `to_debug` (debug, elements inside arrays and maps).
namespace rhai {

std::string to_string(const Value& value);
std::string to_debug(const Value& value);
void append_string(std::string& out, const Value& value);
void append_debug(std::string& out, const Value& value);

// Float texts: `to_string` switches to the exponent form outside
// 1e-13..1e13, the debug form outside 1e-4..1e16.
std::string float_to_string(double value);
std::string float_to_debug(double value);

// A string in double quotes with its escapes, as the debug form shows it.
std::string quote_string(std::string_view text);

// UTF-8 helpers for character positions.
using core::append_utf8;
// Decodes the character at `offset`, advancing it. Invalid bytes decode as U+FFFD.
char32_t decode_utf8(std::string_view text, std::size_t& offset);
std::size_t utf8_length(std::string_view text);

}  // namespace rhai
