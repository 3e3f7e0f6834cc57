/*
 * Checks the two modes that write one output and stop: the schema export, which needs no game
 * data, and the import of a legacy save into a pilot JSON file. Each run goes through the fixture.
 * The checks cover the printed path, the files produced, and the refusals with status 1 and a
 * single error line.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "cli_fixture.hpp"
#include "core/read_file.hpp"
#include "persistence/pilot.hpp"
#include "synthetic/game_data.hpp"
#include "synthetic/legacy_save.hpp"

// The schema export and the game-save import.
namespace {

using cli_test::Cli;
namespace fs = std::filesystem;

TEST(Schemas, WritesTheTenFilesWithoutAnyGameData) {
    Cli cli;
    const fs::path folder = cli.temp() / "a" / "." / "b";
    // The data path does not exist and --verify-assets is given, yet the export succeeds, so this
    // mode opens no game data.
    const auto result = cli.run({"--data", "/no/game/data", "--schemas", folder.string(), "--verify-assets"}, false);
    ASSERT_EQ(result.status, 0) << result.err;
    // The folder is printed as given, with its "." component kept.
    EXPECT_EQ(result.out, "Wrote API v1 schemas to " + folder.string() + "\n");
    EXPECT_EQ(result.err, "");
    std::set<std::string> files;
    // Only file names are compared, as a set, so the directory's order does not matter.
    for (const auto& entry : fs::directory_iterator(folder)) files.insert(entry.path().filename().string());
    const std::set<std::string> expected = {
        "mod-v1.json",     "content-v1.json", "hook-v1.json",     "weapon-projectile-v1.json", "item-v1.json",
        "enemy-v1.json",   "mission-v1.json", "campaign-v1.json", "sound-v1.json",             "music-v1.json",
    };
    EXPECT_EQ(files, expected);

    // A file where the folder should be.
    synthetic::write_file(cli.temp() / "taken", synthetic::to_bytes("x"));
    // Only the refusal itself is pinned, not its text.
    const auto refused = cli.run({"--schemas", (cli.temp() / "taken").string()}, false);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err, "");
}

TEST(ImportLegacy, WritesThePilotFileAndReportsItsPathAsWritten) {
    Cli cli;
    const fs::path save = cli.temp() / "CHAR0001.FIL";
    synthetic::LegacySave legacy;
    legacy.name = synthetic::to_bytes("Ada");
    legacy.credits = 4321;
    synthetic::write_file(save, legacy.bytes());
    const fs::path output = cli.temp() / "pilots" / ".." / "pilot.json";
    // The pilots folder exists so that the ".." in the output path resolves; the path is printed
    // as written.
    fs::create_directories(cli.temp() / "pilots");

    // "--enabled" names a mod that does not exist: the import ignores it.
    const auto result =
        cli.run({"--import-legacy", save.string(), "--output", output.string(), "--enabled", "nothing"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "Imported pilot to " + output.string() + "\n");
    // The written file is read back and parsed to confirm the name and credits carried over.
    const auto pilot = persistence::Pilot::from_json(core::read_text_file(output));
    EXPECT_EQ(pilot.name, "Ada");
    EXPECT_EQ(pilot.credits, 4321u);
}

TEST(ImportLegacy, RefusesBeforeReadingTheSave) {
    Cli cli;
    const fs::path save = cli.temp() / "CHAR0001.FIL";
    synthetic::write_file(save, synthetic::to_bytes("not a save"));
    fs::create_directories(cli.temp() / "sub");
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    };
    // A missing --output is refused, including one in last place with no value after it. An output
    // naming the save is refused, even through sub/..; a missing save gives the system error after
    // its path.
    const Case cases[] = {
        {{"--import-legacy", save.string()}, "--import-legacy requires --output"},
        {{"--import-legacy", save.string(), "--output"}, "--import-legacy requires --output"},
        {{"--import-legacy", save.string(), "--output", save.string()},
         "legacy import output must be separate from the original save"},
        {{"--import-legacy", save.string(), "--output", (cli.temp() / "sub/../CHAR0001.FIL").string()},
         "legacy import output must be separate from the original save"},
        {{"--import-legacy", (cli.temp() / "missing.FIL").string(), "--output", "x"},
         (cli.temp() / "missing.FIL").string() + ": No such file or directory"},
        // A name that is not UTF-8 is told as every file error tells it.
        {{"--import-legacy", (cli.temp() / "missing\xff.FIL").string(), "--output", "x"},
         (cli.temp() / "missing\uFFFD.FIL").string() + ": No such file or directory"},
    };
    for (const Case& c : cases) {
        const auto result = cli.run(c.arguments);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.error + "\n");
    }
    // None of the refused runs touched the save's bytes.
    EXPECT_EQ(core::read_text_file(save), "not a save");
    // A new output is no refusal: the save itself is read and refused.
    const auto result = cli.run({"--import-legacy", save.string(), "--output", (cli.temp() / "new.json").string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err, "legacy import output must be separate from the original save\n");
    EXPECT_FALSE(fs::exists(cli.temp() / "new.json"));
}

}  // namespace
