// Applying the mod manager's selection: the re-check of the current pilot,
// the settings, the caches, and the way back to the main menu.
#include <gtest/gtest.h>

#include "desktop/menus/menus.hpp"
#include "menus_fixture.hpp"
#include "synthetic/mod_package.hpp"

namespace {

using desktop::Host;
using desktop::Screen;
using menus_test::Profile;
using menus_test::read_text;
using menus_test::write_text;

// A profile with the mods "alpha" and "beta" installed and a pilot in slot 0.
struct Installed {
    // Each Installed value owns its own temporary profile root, so packages written by one test
    // never reach another, and every host made from it reads the same mods folder.
    Profile profile;
    Installed() {
        // The packages are written in reverse name order on purpose. The host's list comes out
        // sorted either way, so no test depends on the order the folders were created in.
        synthetic::ModPackage(profile.mods() / "beta", "beta");
        synthetic::ModPackage(profile.mods() / "alpha", "alpha");
    }
    Host host(bool preview = false) const {
        // Each call builds a fresh host on the same profile and creates the pilot in slot 0.
        // Several tests later overwrite that slot's file on disk.
        Host made = profile.host(preview);
        made.create_pilot("Ann", "ACE", 0);
        return made;
    }
};

// Fills the caches that an apply must empty.
void fill_caches(Host& host) {
    // Both entries are tiny: a 2x2 blank sprite, and a 2x1 briefing image whose 8 RGBA bytes are
    // all 255. They exist only to show whether an apply emptied the caches or left them alone.
    host.art_cache.emplace("alpha:art", assets::Sprite::blank(2, 2));
    host.menu_art.set_briefing("key", core::RgbaImage{2, 1, std::vector<std::uint8_t>(8, 255)}, 1, 1);
}

// Collects the ids of the active pins in their stored order, which is the load order the tests
// compare against.
std::vector<std::string> pin_ids(const Host& host) {
    std::vector<std::string> ids;
    for (const modding::ModPin& pin : host.active_mods.pins) ids.push_back(pin.id);
    return ids;
}

TEST(MenusMods, InstalledIdsInByteOrder) {
    Installed installed;
    synthetic::ModPackage(installed.profile.mods() / "a_2", "a_2");
    const Host host = installed.host();
    // Byte order puts "a_2" before "alpha" because '_' (0x5F) sorts below 'l' (0x6C).
    EXPECT_EQ(host.mod_ids(), (std::vector<std::string>{"a_2", "alpha", "beta"}));
}

TEST(MenusMods, MatchingPilotStaysPlayable) {
    Installed installed;
    Host host = installed.host();
    fill_caches(host);
    host.go(Screen::Mods);
    host.mod_order = {"beta", "alpha"};
    // The same order is applied twice. The second apply must give the same status and pins, with
    // no block, no pending load and no screen change.
    for (int twice = 0; twice < 2; ++twice) {
        host.apply_mods();
        EXPECT_EQ(host.status, "Mods applied");
        EXPECT_EQ(pin_ids(host), (std::vector<std::string>{"beta", "alpha"}));
        EXPECT_FALSE(host.blocked_reason);
        EXPECT_FALSE(host.pending_load);
        EXPECT_EQ(host.screen, Screen::Mods);
        EXPECT_EQ(failure_of([&] { host.require_pilot(); }), "ok");
    }
    EXPECT_EQ(host.config.enabled_mods, host.mod_order);
    // Config::load reads the file again, so this shows the enabled list reached disk and not only
    // memory.
    EXPECT_EQ(persistence::Config::load(installed.profile.paths).enabled_mods, host.mod_order);
    EXPECT_TRUE(host.art_cache.empty());
    EXPECT_FALSE(host.menu_art.briefing());
    EXPECT_TRUE(host.sound_bank.mod_samples().empty());
}

TEST(MenusMods, DifferingPilotWaitsForConfirmation) {
    Installed installed;
    Host host = installed.host();
    persistence::Pilot saved = host.pilot;
    // The slot file is replaced with a copy pinning "ghost", which is not installed. The saved
    // pilot then no longer matches the new set, and the apply must hold the load for confirmation.
    saved.mods = {modding::ModPin{"ghost", "1.0.0", std::string(64, 'c')}};
    write_text(installed.profile.slot_file(0), saved.to_json());
    // Set before the apply so the later check can show the apply left this flag unchanged.
    host.tolerant_load = true;
    host.go(Screen::Mods);
    // Row 3 on the mods screen is expected to come back as mod_selection, so the manager can
    // return to it after the confirmation.
    host.selection = 3;
    host.mod_order = {"alpha"};
    host.apply_mods();
    EXPECT_EQ(host.status, "Mods applied; review pilot differences before loading");
    EXPECT_EQ(host.blocked_reason, "Pilot needs confirmation for the current mods");
    ASSERT_TRUE(host.pending_load);
    EXPECT_EQ(host.pending_load->slot, 0u);
    EXPECT_EQ(host.pending_load->return_screen, Screen::Title);
    EXPECT_EQ(host.pending_load->load.pilot, saved);
    EXPECT_EQ(host.screen, Screen::ConfirmLoad);
    EXPECT_EQ(host.mod_selection, 3u);
    EXPECT_TRUE(host.tolerant_load);  // left alone until the player decides
    EXPECT_EQ(pin_ids(host), std::vector<std::string>{"alpha"});
}

TEST(MenusMods, UnreadableSlotBlocksThePilot) {
    Installed installed;
    Host host = installed.host();
    const persistence::Pilot before = host.pilot;
    // A lone "{" does not parse, so reading slot 0 fails. The pilot is blocked and no confirmation
    // is offered.
    write_text(installed.profile.slot_file(0), "{");
    host.go(Screen::Mods);
    host.mod_order = {"alpha"};
    host.apply_mods();
    EXPECT_EQ(host.status, "Mods applied; choose Load / New pilot");
    ASSERT_TRUE(host.blocked_reason);
    // rfind with position 0 is a starts-with test. The reason names the slot padded to four digits
    // and is followed by the read error.
    EXPECT_EQ(host.blocked_reason->rfind("Pilot slot 0000: ", 0), 0u) << *host.blocked_reason;
    EXPECT_EQ(host.pilot, before);
    EXPECT_FALSE(host.pending_load);
    EXPECT_EQ(host.screen, Screen::Mods);
    EXPECT_EQ(pin_ids(host), std::vector<std::string>{"alpha"});
}

TEST(MenusMods, PreviewUsesThePilotInMemoryAndSavesNoSettings) {
    Installed installed;
    // A preview host; the profile's files() list below shows it writes nothing under the profile
    // root.
    Host host = installed.host(true);
    host.mod_order = {"alpha"};
    host.apply_mods();
    EXPECT_EQ(host.status, "Mods applied");
    EXPECT_EQ(pin_ids(host), std::vector<std::string>{"alpha"});
    EXPECT_EQ(host.config.enabled_mods, std::vector<std::string>{"alpha"});
    // files() skips mods/ and cache/, so an empty list means nothing else was written, the
    // settings file included.
    EXPECT_EQ(installed.profile.files(), std::vector<std::string>{});
}

TEST(MenusMods, FailedBuildChangesNothing) {
    Installed installed;
    Host host = installed.host();
    fill_caches(host);
    // "missing" is not installed, so building the set throws. Everything checked below must still
    // be as it was before the call, including the cache filled above and the absent config file.
    host.mod_order = {"missing"};
    const persistence::Pilot before = host.pilot;
    EXPECT_NE(failure_of([&] { host.apply_mods(); }), "ok");
    EXPECT_TRUE(host.active_mods.pins.empty());
    EXPECT_TRUE(host.config.enabled_mods.empty());
    EXPECT_EQ(host.pilot, before);
    EXPECT_FALSE(host.art_cache.empty());
    EXPECT_FALSE(std::filesystem::exists(installed.profile.paths.config / "config.toml"));
}

TEST(MenusMods, SettingsSaveFailureDropsTheNewSet) {
    Installed installed;
    Host host = installed.host();
    // A non-empty directory named config.toml stands where the settings file goes, so saving the
    // settings fails. The new pins and enabled list must be dropped with it.
    std::filesystem::create_directories(installed.profile.paths.config / "config.toml" / "blocker");
    host.mod_order = {"alpha"};
    EXPECT_NE(failure_of([&] { host.apply_mods(); }), "ok");
    EXPECT_TRUE(host.active_mods.pins.empty());
    EXPECT_TRUE(host.config.enabled_mods.empty());
}

TEST(MenusMods, ReturnMainAppliesAndKeepsAFailureOnTheStatusLine) {
    Installed installed;
    Host host = installed.host();
    // A flight is started so return_main has a world to tear down before it applies the pending
    // order.
    host.start(host.pilot.mission);
    host.mod_order = {"alpha", "missing"};
    // The failed apply is reported after the "Mod changes pending: " prefix, and the host still
    // reaches the title screen.
    host.return_main();
    EXPECT_FALSE(host.world);
    EXPECT_EQ(host.status.rfind("Mod changes pending: ", 0), 0u) << host.status;
    EXPECT_GT(host.status.size(), std::string("Mod changes pending: ").size());
    EXPECT_EQ(host.screen, Screen::Title);
    EXPECT_EQ(host.mod_order, (std::vector<std::string>{"alpha", "missing"}));  // kept as written

    // Once the order is valid, the next return to the main menu applies it.
    host.mod_order = {"alpha"};
    host.return_main();
    EXPECT_EQ(host.status, "Mods applied");
    EXPECT_EQ(pin_ids(host), std::vector<std::string>{"alpha"});

    // A marker status. It shows that a return with the order already active runs no apply and
    // writes no status.
    host.status = "unchanged";
    host.return_main();  // nothing to apply
    EXPECT_EQ(host.status, "unchanged");
}

}  // namespace
