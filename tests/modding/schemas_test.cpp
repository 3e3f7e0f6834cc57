#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "content/schema.hpp"
#include "core/read_file.hpp"
#include "modding/hook_result.hpp"
#include "modding/schemas.hpp"
#include "support/failure.hpp"
#include "support/game_data.hpp"
#include "support/schema_check.hpp"

namespace modding {
namespace {

constexpr const char* file_names[] = {
    "mod-v1.json",  "content-v1.json",  "hook-v1.json",     "weapon-projectile-v1.json", "item-v1.json",
    "enemy-v1.json", "mission-v1.json", "campaign-v1.json", "sound-v1.json",             "music-v1.json",
};

std::string golden(const char* name) {
    return core::read_text_file(std::filesystem::path(MV_SOURCE_DIR) / "tests/modding/golden" / name);
}

std::map<std::string, std::string> written(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        files[entry.path().filename().string()] = core::read_text_file(entry.path());
    }
    return files;
}

TEST(SchemaExport, WritesTheTenDocumentsIntoNewFoldersTheSameEachTime) {
    test_support::TempDir dir;
    const auto folder = dir.path() / "out" / "schemas";
    write_schemas(folder);
    const auto first = written(folder);

    std::vector<std::string> names;
    for (const auto& [name, text] : first) names.push_back(name);
    std::vector<std::string> expected(std::begin(file_names), std::end(file_names));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);  // and no temporary file left behind

    std::size_t order = 0;
    for (const SchemaFile& file : schema_files()) EXPECT_EQ(file.file_name, file_names[order++]);

    EXPECT_EQ(first.at("mod-v1.json"), golden("mod-v1.json"));
    EXPECT_EQ(first.at("hook-v1.json"), golden("hook-v1.json"));
    for (const content::RootSchema& root : content::root_schemas) {
        EXPECT_EQ(first.at(std::string(root.file_name)), content::root_schema_text(*root.definition));
    }

    write_schemas(folder);
    EXPECT_EQ(written(folder), first);
}

TEST(SchemaExport, AFileInPlaceOfTheFolderFailsBeforeAnythingIsWritten) {
    test_support::TempDir dir;
    const auto target = dir.path() / "taken";
    test_support::write_file(target, test_support::to_bytes("x"));
    EXPECT_EQ(failure_of([&] { write_schemas(target); }), core::system_message(ENOTDIR));
    EXPECT_EQ(failure_of([&] { write_schemas(target / "below"); }), core::system_message(ENOTDIR));
    EXPECT_EQ(core::read_text_file(target), "x");
}

TEST(SchemaExport, EveryDocumentIsAValidDraft07Schema) {
    test_support::TempDir dir;
    write_schemas(dir.path());
    const std::vector<std::string> report = test_support::check_schemas(written(dir.path()), {});
    ASSERT_EQ(report.size(), std::size(file_names));
    for (const std::string& line : report) EXPECT_EQ(line.substr(line.size() - 3), " ok") << line;
}

}  // namespace
}  // namespace modding
