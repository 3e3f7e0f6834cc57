/*
 * Registers to_string and to_debug for any value, hex, octal and binary digits for INT, and to_int
 * for characters, each reading its argument through the Value accessors.
 */
#include <fmt/format.h>

#include "rhai/packages/packages.hpp"
#include "rhai/text.hpp"

// Text forms of values and integer digits in other radixes.
namespace rhai::packages {
namespace {

Value to_string_fn(CallContext&, Args args) { return Value::string(to_string(*args[0])); }
Value to_debug_fn(CallContext&, Args args) { return Value::string(to_debug(*args[0])); }

// Negative numbers show their 64-bit two's complement.
std::uint64_t bits_of(const Value& v) { return static_cast<std::uint64_t>(v.as_int()); }
// E.g. 255 gives "ff" and -1 gives sixteen f digits; no prefix is added.
Value to_hex(CallContext&, Args args) { return Value::string(fmt::format("{:x}", bits_of(*args[0]))); }
Value to_octal(CallContext&, Args args) { return Value::string(fmt::format("{:o}", bits_of(*args[0]))); }
Value to_binary(CallContext&, Args args) { return Value::string(fmt::format("{:b}", bits_of(*args[0]))); }

// Gives the character's numeric code, e.g. 'A' gives 65.
Value char_to_int(CallContext&, Args args) { return Value::integer(static_cast<Int>(args[0]->as_char())); }

}  // namespace

void register_basic_string(Engine& engine) {
    engine.register_fn("to_string", {kAny}, to_string_fn);
    engine.register_fn("to_debug", {kAny}, to_debug_fn);
    engine.register_fn("to_hex", {kInt}, to_hex);
    engine.register_fn("to_octal", {kInt}, to_octal);
    engine.register_fn("to_binary", {kInt}, to_binary);
    engine.register_fn("to_int", {kChar}, char_to_int);
}

}  // namespace rhai::packages
