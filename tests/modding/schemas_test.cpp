/*
 * Checks the JSON Schema export. write_schemas writes ten documents into a folder, creating it
 * when needed, and schema_files lists them in a fixed order. The written text must match golden
 * files for the mod and hook schemas and content::root_schema_text for each content root, and it
 * must come out byte for byte the same on a second write. A file standing in for the folder must
 * fail with ENOTDIR before anything is written. A last test has a checker validate every document
 * and compare the mod schema's verdicts on ten manifests with parse_manifest's.
 */
#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "content/schema.hpp"
#include "core/read_file.hpp"
#include "modding/hook_result.hpp"
#include "modding/manifest.hpp"
#include "modding/schemas.hpp"
#include "support/failure.hpp"
#include "synthetic/game_data.hpp"
#include "support/schema_check.hpp"

namespace modding {
namespace {

// Expected names in schema_files() order; the export test also compares their sorted form with the
// folder listing.
constexpr const char* file_names[] = {
    "mod-v1.json",  "content-v1.json",  "hook-v1.json",     "weapon-projectile-v1.json", "item-v1.json",
    "enemy-v1.json", "mission-v1.json", "campaign-v1.json", "sound-v1.json",             "music-v1.json",
};

std::string golden(const char* name) {
    // Golden files are read from the source tree under MV_SOURCE_DIR, not from the build output.
    return core::read_text_file(std::filesystem::path(MV_SOURCE_DIR) / "tests/modding/golden" / name);
}

// Maps each file name directly in `folder` to its text; std::map keeps the names sorted.
std::map<std::string, std::string> written(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        files[entry.path().filename().string()] = core::read_text_file(entry.path());
    }
    return files;
}

TEST(SchemaExport, WritesTheTenDocumentsIntoNewFoldersTheSameEachTime) {
    synthetic::TempDir dir;
    // Neither level exists yet, so write_schemas must create both.
    const auto folder = dir.path() / "out" / "schemas";
    write_schemas(folder);
    const auto first = written(folder);

    std::vector<std::string> names;
    for (const auto& [name, text] : first) names.push_back(name);
    std::vector<std::string> expected(std::begin(file_names), std::end(file_names));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);  // and no temporary file left behind

    std::size_t order = 0;
    // The export order is fixed, not only the set of names.
    for (const SchemaFile& file : schema_files()) EXPECT_EQ(file.file_name, file_names[order++]);

    EXPECT_EQ(first.at("mod-v1.json"), golden("mod-v1.json"));
    EXPECT_EQ(first.at("hook-v1.json"), golden("hook-v1.json"));
    // Content schemas are checked against the text the content module renders for each definition
    // rather than against a golden file.
    for (const content::RootSchema& root : content::root_schemas) {
        EXPECT_EQ(first.at(std::string(root.file_name)), content::root_schema_text(*root.definition));
    }

    // A second write over the existing files must leave identical text.
    write_schemas(folder);
    EXPECT_EQ(written(folder), first);
}

TEST(SchemaExport, AFileInPlaceOfTheFolderFailsBeforeAnythingIsWritten) {
    synthetic::TempDir dir;
    const auto target = dir.path() / "taken";
    synthetic::write_file(target, synthetic::to_bytes("x"));
    // The error names the path and carries ENOTDIR, both for the file itself and for a path below
    // it.
    EXPECT_EQ(failure_of([&] { write_schemas(target); }), target.string() + ": " + core::system_message(ENOTDIR));
    EXPECT_EQ(failure_of([&] { write_schemas(target / "below"); }),
              (target / "below").string() + ": " + core::system_message(ENOTDIR));
    // The file in the way is left untouched.
    EXPECT_EQ(core::read_text_file(target), "x");
}

// One manifest as "mod.toml" and as the JSON document an editor checks.
struct ManifestCase {
    const char* name;
    const char* toml;
    const char* json;
};

// Holds the three text keys every case shares, in TOML and in JSON.
#define REQUIRED_TOML "id = \"m\"\nname = \"M\"\nversion = \"1.0.0\"\n"
#define REQUIRED_JSON R"("id": "m", "name": "M", "version": "1.0.0")"

// Each case states one manifest in both forms, so both forms must break or keep the same rule: a
// wrong type, a missing key or an unknown key.
const ManifestCase manifest_cases[] = {
    {"the four required keys", REQUIRED_TOML "api_version = 1\n", "{" REQUIRED_JSON R"(, "api_version": 1})"},
    {"every key", REQUIRED_TOML "api_version = 2\ndescription = \"D\"\nconflicts = [\"x\"]\nscripts = [\"a.rhai\"]\n"
                  "content = \"c.json\"\n[dependencies]\nother = \"^1\"\n",
     "{" REQUIRED_JSON R"(, "api_version": 2, "description": "D", "conflicts": ["x"], "scripts": ["a.rhai"],)"
     R"( "content": "c.json", "dependencies": {"other": "^1"}})"},
    {"a tenth key", REQUIRED_TOML "api_version = 1\nauthor = \"A\"\n",
     "{" REQUIRED_JSON R"(, "api_version": 1, "author": "A"})"},
    {"no API version", REQUIRED_TOML, "{" REQUIRED_JSON "}"},
    {"negative API version", REQUIRED_TOML "api_version = -1\n", "{" REQUIRED_JSON R"(, "api_version": -1})"},
    {"fractional API version", REQUIRED_TOML "api_version = 1.5\n", "{" REQUIRED_JSON R"(, "api_version": 1.5})"},
    {"API version as text", REQUIRED_TOML "api_version = \"1\"\n", "{" REQUIRED_JSON R"(, "api_version": "1"})"},
    {"requirement as a number", REQUIRED_TOML "api_version = 1\n[dependencies]\nother = 1\n",
     "{" REQUIRED_JSON R"(, "api_version": 1, "dependencies": {"other": 1}})"},
    {"conflicts as text", REQUIRED_TOML "api_version = 1\nconflicts = \"x\"\n",
     "{" REQUIRED_JSON R"(, "api_version": 1, "conflicts": "x"})"},
    {"a script path as a number", REQUIRED_TOML "api_version = 1\nscripts = [1]\n",
     "{" REQUIRED_JSON R"(, "api_version": 1, "scripts": [1]})"},
};

#undef REQUIRED_TOML
#undef REQUIRED_JSON

TEST(SchemaExport, DocumentsAreValidDraft07AndTheManifestsAgreeWithTheReader) {
    synthetic::TempDir dir;
    write_schemas(dir.path());
    std::vector<test_support::SchemaCase> cases;
    // Every manifest case is checked against mod-v1.json.
    for (const ManifestCase& c : manifest_cases) cases.push_back({"mod-v1.json", c.json});
    const std::vector<std::string> report = test_support::check_schemas(written(dir.path()), cases);
    // The report holds one line per schema file, then one line per manifest case, in that order.
    ASSERT_EQ(report.size(), std::size(file_names) + std::size(manifest_cases));
    for (std::size_t i = 0; i < std::size(file_names); ++i) {
        EXPECT_EQ(report[i].substr(report[i].size() - 3), " ok") << report[i];
    }
    for (std::size_t i = 0; i < std::size(manifest_cases); ++i) {
        const ManifestCase& c = manifest_cases[i];
        // The reader's verdict on the TOML sets the expected schema verdict, so the schema and
        // parse_manifest must agree on every case.
        const bool read = failure_of([&] { parse_manifest(c.toml); }) == "ok";
        // Builds the expected line prefix, for example "case 2 invalid" for the unknown-key case
        // at index 2.
        const std::string expected = "case " + std::to_string(i) + (read ? " valid" : " invalid");
        const std::string& line = report[std::size(file_names) + i];
        EXPECT_EQ(line.substr(0, expected.size()), expected) << c.name << ": " << line;
    }
}

}  // namespace
}  // namespace modding
