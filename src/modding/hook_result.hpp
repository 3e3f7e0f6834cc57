#pragma once

#include <vector>

#include "core/json_schema.hpp"
#include "core/json_value.hpp"
#include "modding/command.hpp"

namespace modding {

// What a hook answers: commands applied in order, all or nothing, and the
// script's new state (null when the hook leaves it out).
struct HookResult {
    std::vector<Command> commands;
    core::json::Value state;

    // The published JSON Schema of this record, with the commands and the
    // effect kinds as shared definitions.
    static core::json_schema::Document root_schema();
};

extern const core::json_schema::Definition hook_result_schema;
extern const core::json_schema::Definition command_schema;
extern const core::json_schema::Definition script_effect_kind_schema;

}  // namespace modding
