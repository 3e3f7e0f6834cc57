// Building the host: the first pilot, mod and font fallbacks, shade maps,
// the preview options, and the video drivers a window may run on.
#include <gtest/gtest.h>

#include "core/read_file.hpp"
#include "core/text.hpp"
#include "desktop/host/shell.hpp"
#include "persistence/pilot.hpp"
#include "host_fixture.hpp"
#include "support/failure.hpp"

namespace {

using desktop::Screen;
using desktop_test::Fixture;

// The fixture's default host starts on the title with no status or block. The fresh pilot carries
// the pins of the active mods, and with no device connected there is no audio.
TEST(HostStart, WithoutSlotFileOrGameSaveTheDefaultPilotCarriesTheActivePins) {
    Fixture fixture;
    desktop::Host host = fixture.host();
    EXPECT_EQ(host.screen, Screen::Title);
    EXPECT_EQ(host.status, "");
    EXPECT_FALSE(host.blocked_reason);
    EXPECT_EQ(host.pilot.mods, host.active_mods.pins);
    EXPECT_EQ(host.pilot.name, persistence::Pilot::make_default().name);
    EXPECT_TRUE(host.preview);
    EXPECT_FALSE(host.audio);
}

TEST(HostStart, UnreadableSlotFileBlocksTheDefaultPilotAndIsKept) {
    Fixture fixture;
    // Two bytes that do not parse make the first slot unreadable.
    synthetic::write_file(fixture.paths.save_path(0), std::vector<std::uint8_t>{'{', 'x'});
    desktop::Host host = fixture.host(false);
    EXPECT_TRUE(host.status.starts_with("Saved pilot unavailable: ")) << host.status;
    // The reason the slot failed is both shown and kept as the block, and start() refuses to fly
    // while it stands.
    EXPECT_EQ(host.blocked_reason, host.status);
    EXPECT_EQ(host.screen, Screen::Title);
    EXPECT_THROW(host.start(host.pilot.mission), core::Error);
    // The unreadable file keeps its two bytes; the default pilot does not replace it.
    EXPECT_EQ(std::filesystem::file_size(fixture.paths.save_path(0)), 2u);
}

TEST(HostStart, AGameSaveThatFailsToImportLeavesTheDefaultPilot) {
    Fixture fixture;
    // A three-byte legacy save fails to import. Unlike an unreadable slot, this only reports and
    // blocks nothing.
    synthetic::write_file(fixture.paths.legacy / "CHAR0000.FIL", std::vector<std::uint8_t>{1, 2, 3});
    desktop::Host host = fixture.host();
    EXPECT_TRUE(host.status.starts_with("Legacy import failed: ")) << host.status;
    EXPECT_FALSE(host.blocked_reason);
}

TEST(HostStart, AnEnabledModThatCannotLoadIsRetriedWithoutMods) {
    Fixture fixture;
    // The config enables a mod named x that cannot be loaded.
    synthetic::write_file(fixture.paths.config / "config.toml",
                             std::vector<std::uint8_t>{'e', 'n', 'a', 'b', 'l', 'e', 'd', '_', 'm', 'o', 'd', 's',
                                                       ' ', '=', ' ', '[', '"', 'x', '"', ']', '\n'});
    desktop::Host host = fixture.host();
    EXPECT_TRUE(host.status.starts_with("Mod load failed: ")) << host.status;
    // The retry runs with no pins, yet the config and the mod order still list x, so the player's
    // choice survives the fallback.
    EXPECT_TRUE(host.active_mods.pins.empty());
    EXPECT_EQ(host.config.enabled_mods, std::vector<std::string>{"x"});
    EXPECT_EQ(host.mod_order, std::vector<std::string>{"x"});
}

TEST(HostStart, WithoutTheSecondFontTitlesUseTheSystemFont) {
    synthetic::GameDataSet set = Fixture::desktop_set();
    // Dropping the file after desktop_id removes the title font, and titles then reuse the system
    // font's height and widths. Without both files, building the host throws.
    set.replaced[synthetic::GameDataSet::desktop_id + 1] = std::nullopt;
    Fixture fixture(set);
    desktop::Host host = fixture.host();
    EXPECT_EQ(host.title_font.height, host.font.height);
    EXPECT_EQ(host.title_font.widths, host.font.widths);

    synthetic::GameDataSet without_any = Fixture::desktop_set();
    without_any.replaced[synthetic::GameDataSet::desktop_id] = std::nullopt;
    without_any.replaced[synthetic::GameDataSet::desktop_id + 1] = std::nullopt;
    EXPECT_THROW(Fixture(without_any).host(), core::Error);
}

TEST(ShadeMaps, StepsClampAndTiesGoToTheHigherIndex) {
    // The palette holds three bytes per index, and each of indices 1 to 3 fills all three
    // channels. In six bits, 40 is 10.
    assets::Palette palette{};
    // Index 1 and 2 hold the same colour: the nearest is the higher one.
    for (std::size_t c = 0; c < 3; ++c) {
        palette[3 + c] = 40;
        palette[6 + c] = 40;
        palette[9 + c] = 252;  // 63 in six bits
    }
    // Black raised by 9 reaches 9, which is nearest to the 10 held by both index 1 and index 2;
    // the tie goes to 2.
    const render::ShadeTable brighter = desktop::shade_map(palette, 9);
    EXPECT_EQ(brighter[0], 2);  // black brightened lands between the two equal greys
    EXPECT_EQ(desktop::shade_map(palette, 0)[1], 2);
    EXPECT_EQ(desktop::shade_map(palette, 0)[2], 2);
    EXPECT_EQ(desktop::shade_map(palette, 16)[3], 3);  // clamped at 63
    // 63 lowered by 60 is 3, which is nearer to 0 than to 10. Among all the black indices, the
    // highest one, 255, wins.
    EXPECT_EQ(desktop::shade_map(palette, -60)[3], 255);
}

TEST(HostStart, APreviewMissionInASmokeRunFliesAFreshPilotAndWritesNothing) {
    Fixture fixture;
    // A veteran in the first slot, whom the preview neither flies nor touches.
    persistence::Pilot veteran = persistence::Pilot::make_default();
    veteran.callsign = "VET";
    veteran.credits = 99999;
    veteran.difficulty = 3;
    std::filesystem::create_directories(fixture.paths.save_path(0).parent_path());
    veteran.save(fixture.paths.save_path(0));
    // The saved text is kept to prove the preview leaves the file byte for byte unchanged.
    const std::string saved = core::read_text_file(fixture.paths.save_path(0));

    desktop::Host host = fixture.host(true);
    desktop::begin_first_screen(host, content::ContentId::make("base:sector_1_wave_1"), std::nullopt, true);
    EXPECT_EQ(host.screen, Screen::Flight);
    ASSERT_TRUE(host.world);
    // The preview flies a new pilot, not the veteran in slot 0.
    EXPECT_EQ(host.pilot.callsign, "MORVAY");
    EXPECT_EQ(host.pilot.credits, 10000u);  // a new pilot's
    simulation::Input input;
    for (int frame = 0; frame < 60; ++frame) host.update(input, desktop::smoke_frame_ns);
    EXPECT_GT(host.world->tick, 0u);
    // The only file under the profile is the veteran's save, and its text is unchanged.
    EXPECT_EQ(fixture.profile_files(), 1u);
    EXPECT_EQ(core::read_text_file(fixture.paths.save_path(0)), saved);
}

TEST(HostStart, WithoutPreviewOptionsTheLogosPlayThenTheIntroduction) {
    Fixture fixture;
    desktop::Host host = fixture.host(false);
    // With no mission and no preview, the first screen is the logos movie, with the introduction
    // still to come.
    desktop::begin_first_screen(host, std::nullopt, std::nullopt, false);
    EXPECT_EQ(host.screen, Screen::Movie);
    EXPECT_TRUE(host.intro_pending);
    // Finishing the logos starts the introduction with its score; finishing that reaches the title
    // and the main menu score.
    host.finish_movie();
    EXPECT_EQ(host.screen, Screen::Movie);
    EXPECT_FALSE(host.intro_pending);
    EXPECT_EQ(host.music_score, host.catalog.id(assets::names::intro_score));
    host.finish_movie();
    EXPECT_EQ(host.screen, Screen::Title);
    EXPECT_EQ(host.music_score, host.catalog.id(assets::names::main_menu_score));
}

}  // namespace

// A driver that shows nothing is taken only when the player named it: SDL
// falls back to its offscreen driver without a display, and a window nobody
// sees would run for ever.
TEST(VideoDriver, ShowsNothingOnlyWhenNamed) {
    // Each case gives the driver SDL chose, the SDL_VIDEODRIVER value, and whether the host must
    // refuse.
    struct Case {
        std::string_view chosen;
        std::optional<std::string> named;  // SDL_VIDEODRIVER; none: unset
        bool refused;
    };
    // The named list is comma-separated and each entry is matched whole, ignoring case. OffScreen
    // counts, while dumm and dummy2 do not. An empty value counts as unnamed, and a driver that
    // shows something passes whatever is named.
    const Case cases[] = {
        {"x11", std::nullopt, false},
        {"wayland", std::nullopt, false},
        {"KMSDRM", std::nullopt, false},
        {"x11", "wayland,x11", false},
        {"offscreen", std::nullopt, true},
        {"offscreen", "", true},
        {"offscreen", "offscreen", false},
        {"offscreen", "OffScreen", false},
        {"dummy", "dummy", false},
        {"dummy", "x11,dummy", false},
        {"dummy", std::nullopt, true},
        {"dummy", "dumm", true},
        {"dummy", "dummy2", true},
        {"evdev", std::nullopt, true},
        {"evdev", "evdev", false},
        {"offscreen", "x11,dummy", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.chosen << " named " << c.named.value_or("(unset)"));
        // failure_of yields ok when the check returns, and the error text when it throws.
        const std::string failure = failure_of([&] { desktop::check_video_driver(c.chosen, c.named); });
        if (!c.refused) {
            EXPECT_EQ(failure, "ok");
            continue;
        }
        EXPECT_TRUE(failure.starts_with("no display found (set DISPLAY or WAYLAND_DISPLAY, run under xvfb-run, or "
                                        "name SDL_VIDEODRIVER=dummy"))
            << failure;
        // The message ends with the chosen driver's name in lower case.
        EXPECT_TRUE(failure.ends_with(": SDL chose its " + core::ascii_lower(c.chosen) +
                                      " video driver, which shows nothing"))
            << failure;
    }
    // A video subsystem that does not start keeps SDL's text under the advice.
    const core::Error error = desktop::no_display("No available video device");
    // no_display wraps SDL's text as two links: SDL's words are the root cause and the advice is
    // the top message.
    ASSERT_EQ(error.chain().size(), 2u);
    EXPECT_EQ(error.root_cause(), "No available video device");
    EXPECT_TRUE(error.message().starts_with("no display found")) << error.message();
}
