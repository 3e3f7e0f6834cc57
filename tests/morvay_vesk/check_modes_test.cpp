/*
 * Runs the command-line program in-process through cli_test::Cli in three check modes.
 * --validate-hd is run against synthetic HD packs, --verify-assets against synthetic game data,
 * and --validate-mods against the mods that write_mods lays out. Each test compares the exit
 * status and the exact standard output and error text. The ValidateHd fixture prepares one raw
 * picture and one PNG. Each test then writes its own manifest, or none, before running.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "cli_fixture.hpp"

#include "assets/catalog.hpp"
#include "assets/png.hpp"
#include "content/registry.hpp"
#include "legacy_tables/legacy_tables.hpp"
#include "support/failure.hpp"
#include "synthetic/game_data_set.hpp"
#include "synthetic/hd_pack.hpp"
#include "synthetic/writers.hpp"

// The HD pack check, the asset verification and the mod validation.
namespace {

using cli_test::Cli;
namespace fs = std::filesystem;

// Picture id used in both the raw picture and the frames; the warnings print it as 00100.
constexpr std::uint32_t ship_id = 0x100;

class ValidateHd : public testing::Test {
protected:
    // A 4x4 raw picture under ship_id and an 8x8 solid PNG that frames can name as their supplied
    // file.
    ValidateHd() {
        pack_.picture(ship_id, synthetic::raw_picture(4, 4, synthetic::Bytes(16, 7)));
        pack_.pack_file("ship.png", synthetic::solid_png(8, 8, {1, 2, 3, 255}));
    }

    // with_data is false, so only this pack's data root is passed to the program.
    cli_test::Result validate() { return cli_.run({"--data", pack_.data().root().string(), "--validate-hd"}, false); }

    synthetic::HdGameData pack_;
    Cli cli_;
};

TEST_F(ValidateHd, RefusesAMissingManifestWithoutAReport) {
    const std::string refusal = "no HD pack at " + pack_.pack_dir().string() + "\n";
    pack_.data().write();
    // No manifest at all gives the refusal.
    EXPECT_EQ(validate().err, refusal);

    // hd.json as a directory is refused the same way, with status 1 and no report.
    fs::create_directories(pack_.pack_dir() / "hd.json");
    const auto result = validate();
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, refusal);

    fs::remove(pack_.pack_dir() / "hd.json");
    pack_.pack_file("real.json", synthetic::to_bytes(synthetic::HdManifest{}.text()));
    // hd.json as a symlink to a valid manifest is also refused.
    fs::create_symlink(pack_.pack_dir() / "real.json", pack_.pack_dir() / "hd.json");
    EXPECT_EQ(validate().err, refusal);
}

TEST_F(ValidateHd, APackWithoutFramesIsReportedAndFails) {
    pack_.write(synthetic::HdManifest{});
    const auto result = validate();
    EXPECT_EQ(result.status, 1);
    // The report is printed even though zero validated frames then fails the check.
    EXPECT_EQ(result.out, "HD pack: 0 registered, 0 validated, 0 rejected supplied frames\n");
    EXPECT_EQ(result.err, "HD pack validation failed\n");
}

TEST_F(ValidateHd, SucceedsWhenEveryRegisteredFrameDerives) {
    pack_.write(synthetic::HdManifest{
        1, "pack", {synthetic::HdSequence{"ships", ship_id, 1, {pack_.frame(ship_id, 0, "ship.png")}}}});
    const auto result = validate();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "HD pack: 1 registered, 1 validated, 0 rejected supplied frames\n");
    EXPECT_EQ(result.err, "");
    // Validation leaves no disk cache under the temporary HOME.
    EXPECT_FALSE(fs::exists(cli_.temp() / "home" / ".cache"));  // no disk cache
}

TEST_F(ValidateHd, WarningsFollowTheReportOnStandardError) {
    hd::Frame stale = pack_.frame(ship_id, 0, "ship.png");
    // Flipping the first character of the recorded source hash makes it mismatch the picture, so
    // the frame is rejected.
    stale.source_sha256[0] = stale.source_sha256[0] == '0' ? '1' : '0';
    // The sequence declares two frames but supplies one, which adds the coverage warning.
    pack_.write(synthetic::HdManifest{1, "pack", {synthetic::HdSequence{"ships", ship_id, 2, {stale}}}});
    const auto result = validate();
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "HD pack: 0 registered, 0 validated, 1 rejected supplied frames\n");
    EXPECT_EQ(result.err,
              "HD: HD ships frame 0 (00100): original source hash changed; regenerate or review this frame; "
              "using original\n"
              "HD: HD ships: 1 of 2 frames supplied; uncovered frames use original artwork\n"
              "HD pack validation failed\n");
}

}  // namespace

namespace {

// Game data with an entry whose file is shorter than INDEX says.
synthetic::GameData with_short_entry(const synthetic::GameDataSet& set) {
    auto data = set.write();
    // The index records 10 bytes for entry 0x7777, but the file holds the five bytes of "short".
    data.add_sized(0x7777, "extra/LONG.BIN", 10, synthetic::to_bytes("short"));
    data.write();
    return data;
}

TEST(VerifyAssets, ChecksTheArtworkThenReadsEveryEntry) {
    const auto data = cli_test::complete_set().write();
    Cli cli;
    const auto result = cli.run({"--data", data.root().string(), "--verify-assets"}, false);
    ASSERT_EQ(result.status, 0) << result.err;
    const assets::Catalog catalog = assets::Catalog::open(data.root());
    const content::Registry base = content::Registry::base(catalog);
    EXPECT_EQ(result.out, fmt::format("Verified {} assets; {} missions, {} enemies, {} weapons, {} items\n",
                                      catalog.entries().size(), base.missions.size(), base.enemies.size(),
                                      base.weapons.size(), base.items.size()));
    // The complete synthetic set yields 27 missions.
    EXPECT_EQ(base.missions.size(), 27u);
}

TEST(VerifyAssets, StopsAtTheFirstBrokenArtworkThenAtTheFirstBrokenEntry) {
    synthetic::GameDataSet set = cli_test::complete_set();
    Cli cli;
    auto result = cli.run({"--data", with_short_entry(set).root().string(), "--verify-assets"}, false);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    // With valid briefings the artwork passes, and the first broken entry is reported.
    EXPECT_EQ(result.err, "asset 7777: INDEX size 10 != actual 5\n");

    // Without briefings the artwork check fails first, although the short entry is still present.
    set.briefings = false;
    result = cli.run({"--data", with_short_entry(set).root().string(), "--verify-assets"}, false);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.rfind("invalid artwork for base:sector_1_wave_1 (owner base): "
                               "base/briefings/sector_1_wave_1_sd.png: missing or unsafe artwork path",
                               0),
              0u)
        << result.err;
}

TEST(VerifyAssets, ABrokenBriefingPictureIsNamedWithItsCauseOnce) {
    const auto data = cli_test::complete_set().write();
    const fs::path picture = data.root() / "briefings" / "sector_1_wave_1_sd.png";
    synthetic::write_file(picture, synthetic::to_bytes("not a picture"));
    Cli cli;
    const auto result = cli.run({"--data", data.root().string(), "--verify-assets"}, false);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    // The cause is taken from checked_png's own failure on the same file.
    EXPECT_EQ(result.err, "invalid artwork for base:sector_1_wave_1 (owner base): base/briefings/sector_1_wave_1_sd.png: "
                          "invalid PNG artwork: " +
                              failure_of([&] { assets::checked_png(picture); }) + "\n");
}

}  // namespace

namespace {

TEST(ValidateMods, ReportsThePackagesAndOverridesThenTheDiscoveryProblems) {
    Cli cli;
    const fs::path mods = cli.temp() / "mods";
    cli_test::write_mods(mods);
    const std::string problem = "Discovery: " + (mods / "broken").string() + ": ";
    struct Case {
        std::string ids;
        std::string report;
    };
    // Empty ids in the list are skipped, so "gunner,,extra" activates two mods and "," none. Only
    // gunner declares an override.
    const Case cases[] = {
        {"gunner,,extra", "Validated 2 mods; 1 override(s)\n"},
        {"extra", "Validated 1 mods; 0 override(s)\n"},
        {",", "Validated 0 mods; 0 override(s)\n"},
    };
    for (const Case& c : cases) {
        const auto result = cli.run({"--mods", mods.string(), "--validate-mods", c.ids});
        EXPECT_EQ(result.status, 0) << c.ids << ": " << result.err;
        EXPECT_EQ(result.out, c.report);
        // The directory with no package yields exactly one discovery line, printed after the
        // report on standard error, and does not fail the run.
        EXPECT_EQ(result.err.rfind(problem, 0), 0u) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
}

TEST(ValidateMods, AFailedActivationPrintsNeitherReportNorProblems) {
    Cli cli;
    const fs::path mods = cli.temp() / "mods";
    cli_test::write_mods(mods);
    struct Case {
        std::string ids;
        std::string error;
    };
    const Case cases[] = {
        {"nothing", "mod nothing is not installed\n"},
        {"extra,extra", "duplicate mod in load order\n"},
    };
    for (const Case& c : cases) {
        // The options come in the opposite order to the previous test. An unknown or repeated id
        // fails with status 1 and prints only the error.
        const auto result = cli.run({"--validate-mods", c.ids, "--mods", mods.string()});
        EXPECT_EQ(result.status, 1) << c.ids;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.error);
    }
}

}  // namespace
