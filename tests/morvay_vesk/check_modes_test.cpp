#include <gtest/gtest.h>

#include <string>

#include "cli_fixture.hpp"
#include <fmt/format.h>

#include "assets/catalog.hpp"
#include "content/registry.hpp"
#include "legacy_tables/legacy_tables.hpp"
#include "support/game_data_set.hpp"
#include "support/hd_pack.hpp"
#include "support/writers.hpp"

// The HD pack check, the asset verification and the mod validation.
namespace {

using cli_test::Cli;
namespace fs = std::filesystem;

constexpr std::uint32_t ship_id = 0x100;

class ValidateHd : public testing::Test {
protected:
    ValidateHd() {
        pack_.picture(ship_id, test_support::raw_picture(4, 4, test_support::Bytes(16, 7)));
        pack_.pack_file("ship.png", test_support::solid_png(8, 8, {1, 2, 3, 255}));
    }

    cli_test::Result validate() { return cli_.run({"--data", pack_.data().root().string(), "--validate-hd"}, false); }

    test_support::HdGameData pack_;
    Cli cli_;
};

TEST_F(ValidateHd, RefusesAMissingManifestWithoutAReport) {
    const std::string refusal = "no HD pack at " + pack_.pack_dir().string() + "\n";
    pack_.data().write();
    EXPECT_EQ(validate().err, refusal);

    fs::create_directories(pack_.pack_dir() / "hd.json");
    const auto result = validate();
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, refusal);

    fs::remove(pack_.pack_dir() / "hd.json");
    pack_.pack_file("real.json", test_support::to_bytes(test_support::HdManifest{}.text()));
    fs::create_symlink(pack_.pack_dir() / "real.json", pack_.pack_dir() / "hd.json");
    EXPECT_EQ(validate().err, refusal);
}

TEST_F(ValidateHd, APackWithoutFramesIsReportedAndFails) {
    pack_.write(test_support::HdManifest{});
    const auto result = validate();
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "HD pack: 0 registered, 0 validated, 0 rejected supplied frames\n");
    EXPECT_EQ(result.err, "HD pack validation failed\n");
}

TEST_F(ValidateHd, SucceedsWhenEveryRegisteredFrameDerives) {
    pack_.write(test_support::HdManifest{
        1, "pack", {test_support::HdSequence{"ships", ship_id, 1, {pack_.frame(ship_id, 0, "ship.png")}}}});
    const auto result = validate();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "HD pack: 1 registered, 1 validated, 0 rejected supplied frames\n");
    EXPECT_EQ(result.err, "");
    EXPECT_FALSE(fs::exists(cli_.temp() / "home" / ".cache"));  // no disk cache
}

TEST_F(ValidateHd, WarningsFollowTheReportOnStandardError) {
    hd::Frame stale = pack_.frame(ship_id, 0, "ship.png");
    stale.source_sha256[0] = stale.source_sha256[0] == '0' ? '1' : '0';
    pack_.write(test_support::HdManifest{1, "pack", {test_support::HdSequence{"ships", ship_id, 2, {stale}}}});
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

// The complete set with its briefing pictures, as the base content's
// artwork needs them.
test_support::GameDataSet with_briefings() {
    test_support::GameDataSet set = test_support::GameDataSet::complete();
    set.briefings = true;
    return set;
}

// Game data with an entry whose file is shorter than INDEX says.
test_support::GameData with_short_entry(const test_support::GameDataSet& set) {
    auto data = set.write();
    data.add_sized(0x7777, "extra/LONG.BIN", 10, test_support::to_bytes("short"));
    data.write();
    return data;
}

TEST(VerifyAssets, ChecksTheArtworkThenReadsEveryEntry) {
    const auto data = with_briefings().write();
    Cli cli;
    const auto result = cli.run({"--data", data.root().string(), "--verify-assets"}, false);
    ASSERT_EQ(result.status, 0) << result.err;
    const assets::Catalog catalog = assets::Catalog::open(data.root());
    const content::Registry base = content::Registry::base(catalog);
    EXPECT_EQ(result.out, fmt::format("Verified {} assets; {} missions, {} enemies, {} weapons, {} items\n",
                                      catalog.entries().size(), base.missions.size(), base.enemies.size(),
                                      base.weapons.size(), base.items.size()));
    EXPECT_EQ(base.missions.size(), 27u);
}

TEST(VerifyAssets, StopsAtTheFirstBrokenArtworkThenAtTheFirstBrokenEntry) {
    test_support::GameDataSet set = with_briefings();
    Cli cli;
    auto result = cli.run({"--data", with_short_entry(set).root().string(), "--verify-assets"}, false);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "asset 7777: INDEX size 10 != actual 5\n");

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

}  // namespace
