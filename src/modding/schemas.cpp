/*
 * Builds the JSON Schema of the mod manifest from a list of described fields. It gathers that
 * schema, the hook result schema and the eight content root schemas into one fixed list of ten
 * published documents. write_schemas walks that list in order and writes each document into one
 * folder. The manifest's defaulted values come from a default-constructed Manifest, so the schema
 * reports the same defaults the type starts with.
 */
#include "modding/schemas.hpp"

#include <system_error>

#include "content/schema.hpp"
#include "core/error.hpp"
#include "core/file_context.hpp"
#include "core/read_file.hpp"
#include "modding/hook_result.hpp"
#include "modding/manifest.hpp"
#include "persistence/atomic_write.hpp"

namespace modding {

namespace {

namespace js = core::json_schema;
using core::json::Array;
using core::json::Object;

// Takes the field by value and returns it with its description attached, so a described field can
// sit inline in the record's field list.
js::Field described(js::Field field, const char* description) {
    field.describe(description);
    return field;
}

js::Schema build_manifest(js::Generator&) {
    // The `description` and `content` defaults are read from a fresh Manifest, so changing the
    // struct's initializers changes the schema with no edit here.
    const Manifest defaults;
    return js::record({
        described(js::required("id", js::string()),
                  "Unique lowercase namespace; `base` is reserved for the original game."),
        described(js::required("name", js::string()), "Display name shown in the in-game manager."),
        described(js::required("version", js::string()),
                  "Semantic package version, saved together with a SHA-256 content hash."),
        described(js::required("api_version", js::uint32()), "Exact supported content/script API major version."),
        js::defaulted("description", js::string(), defaults.description),
        described(js::defaulted("dependencies", js::map(js::string()), Object{}),
                  "Required mod IDs mapped to semantic version requirements."),
        described(js::defaulted("conflicts", js::array(js::string()), Array{}),
                  "IDs which cannot be enabled at the same time as this package."),
        described(js::defaulted("content", js::string(), defaults.content),
                  "Relative path to the JSON content pack. Defaults to `content.json`."),
        described(js::defaulted("scripts", js::array(js::string()), Array{}),
                  "Relative paths to every Rhai source referenced by this content pack."),
    });
}

}  // namespace

const js::Definition manifest_schema{"Manifest", &build_manifest};

std::array<SchemaFile, 10> schema_files() {
    const auto& content = content::root_schemas;
    // Pins the content list at eight entries, so the ten-slot array below (the eight plus the
    // manifest and hook documents) fails to compile instead of dropping or misindexing a schema
    // when the content list changes size.
    static_assert(std::tuple_size_v<std::decay_t<decltype(content::root_schemas)>> == 8);
    // The manifest comes first and the hook document sits between content[0] and content[1]; this
    // order is the order the files are written.
    return std::array<SchemaFile, 10>{{
        {"mod-v1.json", &manifest_schema},
        {content[0].file_name, content[0].definition},
        {"hook-v1.json", &hook_result_schema},
        {content[1].file_name, content[1].definition},
        {content[2].file_name, content[2].definition},
        {content[3].file_name, content[3].definition},
        {content[4].file_name, content[4].definition},
        {content[5].file_name, content[5].definition},
        {content[6].file_name, content[6].definition},
        {content[7].file_name, content[7].definition},
    }};
}

void write_schemas(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // The folder failure is reported with the system's message and the folder's path as context,
    // before any document is written.
    if (error) throw core::Error(core::system_message(error.value())).context(core::path_text(folder));
    for (const SchemaFile& file : schema_files()) {
        // Each document is replaced on its own, so a failure partway leaves the earlier files
        // already in their new form.
        persistence::atomic_write(folder / file.file_name, js::to_pretty(js::root_document(*file.definition)));
    }
}

}  // namespace modding
