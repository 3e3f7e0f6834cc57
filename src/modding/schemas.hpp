#pragma once

#include <array>
#include <filesystem>
#include <string_view>

#include "core/json_schema.hpp"

// The JSON Schemas of mod API version 1, as editors of mod files read them.
namespace modding {

// The schema of "mod.toml": its nine keys, the four without a default
// required, no other key allowed.
extern const core::json_schema::Definition manifest_schema;

// A published root document and the file it is written to.
struct SchemaFile {
    std::string_view file_name;
    const core::json_schema::Definition* definition;
};

// Every document of the mod API, in the order they are written.
std::array<SchemaFile, 10> schema_files();

// Creates `folder` with its parents and writes each document there as pretty
// JSON through an atomic replace, in order. The first failure is thrown as
// it is; documents written before it stay.
void write_schemas(const std::filesystem::path& folder);

}  // namespace modding
