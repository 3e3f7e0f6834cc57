/*
 * Checks what the command line hands to desktop::run when no tool mode applies: the fixture
 * records the call, and each test reads it back through Cli::desktop(). The tests cover the
 * defaults, the parsed preview, smoke, screenshot and benchmark values, and the exact cinematic
 * names. They also check that a bad value is refused with status 1 and one error line, before any
 * hand-off is recorded.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_fixture.hpp"

// The hand-off to the desktop when no tool mode applies.
namespace {

using cinematics::CinematicKind;
using cli_test::Cli;

TEST(DesktopHandOff, PassesTheRunsStateAndNoOptionsByDefault) {
    Cli cli;
    const auto result = cli.run({"--enabled", "no_such_mod"});  // "--enabled" alone changes nothing
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    ASSERT_TRUE(cli.desktop());
    const cli_test::DesktopCall& call = *cli.desktop();
    EXPECT_EQ(call.data, cli_test::game_data());
    // The mission count expected from the complete synthetic set that game_data() writes.
    EXPECT_EQ(call.missions, 27u);
    EXPECT_EQ(call.smoke_frames, std::nullopt);
    EXPECT_EQ(call.screenshot, std::nullopt);
    EXPECT_EQ(call.preview_mission, std::nullopt);
    EXPECT_EQ(call.preview_cinematic, std::nullopt);
    EXPECT_FALSE(call.benchmark);
}

TEST(DesktopHandOff, ReadsThePreviewSmokeScreenshotAndBenchmarkOptions) {
    Cli cli;
    // A leading '+' in the frame count is accepted, and the screenshot path is passed on as
    // written, its ".." component kept.
    const auto result = cli.run({"--smoke-frames", "+120", "--benchmark", "--screenshot", "shots/../last.png",
                                 "--preview-mission", "base:sector_2_wave_3", "--preview-cinematic", "end2"});
    ASSERT_EQ(result.status, 0) << result.err;
    const cli_test::DesktopCall& call = *cli.desktop();
    EXPECT_EQ(call.smoke_frames, 120u);
    EXPECT_EQ(call.screenshot, std::filesystem::path("shots/../last.png"));
    EXPECT_EQ(call.preview_mission, content::ContentId("base:sector_2_wave_3"));
    // "end2" maps to the Ending kind with index 1, so the endings are numbered from zero.
    EXPECT_EQ(call.preview_cinematic, (desktop::PreviewCinematic{CinematicKind::Ending, 1}));
    EXPECT_TRUE(call.benchmark);
}

TEST(DesktopHandOff, KnowsEachCinematicByItsExactName) {
    struct Case {
        std::string name;
        desktop::PreviewCinematic cinematic;
    };
    const Case cases[] = {
        {"intro", {CinematicKind::Intro, 0}},     {"credits", {CinematicKind::Credits, 0}},
        {"landing", {CinematicKind::Landing, 0}}, {"death", {CinematicKind::Death, 0}},
        {"end1", {CinematicKind::Ending, 0}},     {"end2", {CinematicKind::Ending, 1}},
        {"end3", {CinematicKind::Ending, 2}},
    };
    // One Cli serves every case, because each run replaces the recorded call and a refused run
    // leaves none recorded.
    Cli cli;
    for (const Case& c : cases) {
        ASSERT_EQ(cli.run({"--preview-cinematic", c.name}).status, 0) << c.name;
        EXPECT_EQ(cli.desktop()->preview_cinematic, c.cinematic) << c.name;
    }
    // Matching is exact: a different case, a number past end3, a bare "end", an empty name and a
    // trailing space are all refused.
    for (const std::string name : {"Intro", "END1", "end4", "end", "", "intro "}) {
        const auto result = cli.run({"--preview-cinematic", name});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "unknown cinematic " + name + "\n");
        EXPECT_FALSE(cli.desktop());
    }
}

TEST(DesktopHandOff, RefusesBadSmokeCountsAndMissionIdsBeforeStarting) {
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    };
    // The smoke count parses as an unsigned 32-bit number: a sign is an invalid digit, and
    // 4294967296 is one past the largest value.
    const Case cases[] = {
        {{"--smoke-frames", "-1"}, "invalid digit found in string"},
        {{"--smoke-frames", ""}, "cannot parse integer from empty string"},
        {{"--smoke-frames", "4294967296"}, "number too large to fit in target type"},
        {{"--preview-mission", "sector_1"}, "content IDs require namespace:name"},
        {{"--preview-mission", "base:Sector"}, "invalid content ID base:Sector"},
        // The cinematic is read first.
        {{"--smoke-frames", "x", "--preview-cinematic", "x"}, "unknown cinematic x"},
    };
    for (const Case& c : cases) {
        // A fresh Cli per case keeps each case's hand-off check apart from the others.
        Cli cli;
        const auto result = cli.run(c.arguments);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, c.error + "\n");
        EXPECT_FALSE(cli.desktop());
    }
}

}  // namespace
