#include <gtest/gtest.h>

#include <string>

#include "cli_fixture.hpp"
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
