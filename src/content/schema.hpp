#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/json_schema.hpp"

// The JSON Schema pieces of the content records, as published to mod authors.
// Each record is a named definition; a root document holds one record's
// piece at its top and the pieces of every type it refers to.
namespace content {

extern const core::json_schema::Definition art_schema;
extern const core::json_schema::Definition target_schema;
extern const core::json_schema::Definition weapon_behavior_schema;
extern const core::json_schema::Definition weapon_def_schema;
extern const core::json_schema::Definition item_def_schema;
extern const core::json_schema::Definition enemy_def_schema;
extern const core::json_schema::Definition spawn_def_schema;
extern const core::json_schema::Definition tile_def_schema;
extern const core::json_schema::Definition mission_def_schema;
extern const core::json_schema::Definition campaign_def_schema;
extern const core::json_schema::Definition sound_def_schema;
extern const core::json_schema::Definition music_def_schema;
extern const core::json_schema::Definition content_pack_schema;

// A published root document and the file it is written to.
struct RootSchema {
    std::string_view file_name;
    const core::json_schema::Definition* definition;
};

// The content records' root documents, in the order they are exported.
extern const std::array<RootSchema, 8> root_schemas;

// The pretty text of the root document of `definition`.
std::string root_schema_text(const core::json_schema::Definition& definition);

}  // namespace content
