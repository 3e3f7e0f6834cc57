#include <gtest/gtest.h>

#include <string>

#include "cli_fixture.hpp"
#include "core/read_file.hpp"
#include "persistence/pilot.hpp"
#include "support/game_data.hpp"
#include "support/legacy_save.hpp"

// The game-save import.
namespace {

using cli_test::Cli;
namespace fs = std::filesystem;

TEST(ImportLegacy, WritesThePilotFileAndReportsItsPathAsWritten) {
    Cli cli;
    const fs::path save = cli.temp() / "CHAR0001.FIL";
    test_support::LegacySave legacy;
    legacy.name = test_support::to_bytes("Ada");
    legacy.credits = 4321;
    test_support::write_file(save, legacy.bytes());
    const fs::path output = cli.temp() / "pilots" / ".." / "pilot.json";
    fs::create_directories(cli.temp() / "pilots");

    // "--enabled" names a mod that does not exist: the import ignores it.
    const auto result =
        cli.run({"--import-legacy", save.string(), "--output", output.string(), "--enabled", "nothing"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "Imported pilot to " + output.string() + "\n");
    const auto pilot = persistence::Pilot::from_json(core::read_text_file(output));
    EXPECT_EQ(pilot.name, "Ada");
    EXPECT_EQ(pilot.credits, 4321u);
}

TEST(ImportLegacy, RefusesBeforeReadingTheSave) {
    Cli cli;
    const fs::path save = cli.temp() / "CHAR0001.FIL";
    test_support::write_file(save, test_support::to_bytes("not a save"));
    fs::create_directories(cli.temp() / "sub");
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    };
    const Case cases[] = {
        {{"--import-legacy", save.string()}, "--import-legacy requires --output"},
        {{"--import-legacy", save.string(), "--output"}, "--import-legacy requires --output"},
        {{"--import-legacy", save.string(), "--output", save.string()},
         "legacy import output must be separate from the original save"},
        {{"--import-legacy", save.string(), "--output", (cli.temp() / "sub/../CHAR0001.FIL").string()},
         "legacy import output must be separate from the original save"},
        {{"--import-legacy", (cli.temp() / "missing.FIL").string(), "--output", "x"}, "No such file or directory"},
    };
    for (const Case& c : cases) {
        const auto result = cli.run(c.arguments);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.error + "\n");
    }
    EXPECT_EQ(core::read_text_file(save), "not a save");
    // A new output is no refusal: the save itself is read and refused.
    const auto result = cli.run({"--import-legacy", save.string(), "--output", (cli.temp() / "new.json").string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err, "legacy import output must be separate from the original save\n");
    EXPECT_FALSE(fs::exists(cli.temp() / "new.json"));
}

}  // namespace
