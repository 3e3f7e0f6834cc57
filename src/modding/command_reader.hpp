#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "modding/command.hpp"
#include "rhai/value.hpp"

// Reading the commands a hook returns from script values. Purely structural:
// shapes, names, kinds and integer ranges; what the ids and numbers mean is
// checked when the commands are applied.
namespace modding {

// One command from a map ({"op": name, field: value, ...}) or an array
// (name, fields in declaration order). Throws core::Error whose text is
// "Syntax error: " and the refusal, or "Output type incorrect: {} (expecting {})"
// for a value that has no data form.
Command read_command(const rhai::Value& value);

// The elements of a "commands" array, all or nothing.
std::vector<Command> read_commands(const rhai::Value& value);

// An effect kind given by name, or as a one-entry map {name: ()}.
ScriptEffectKind read_effect_kind(const rhai::Value& value);

// The texts the reading failures are built from.
std::string syntax_error(std::string_view message);
std::string output_type_error(const rhai::Value& value, std::string_view expected);
// "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
std::string name_list(const std::vector<std::string_view>& names);
// How a refusal describes a value: "integer `5`", "string \"x\"", "map", ...
std::string describe(const rhai::Value& value);

}  // namespace modding
