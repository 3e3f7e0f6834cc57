// The player's road through the rows and choices, as ENTER, the arrows and
// the typed text reach the host: create, shop, fly, report, load; and the
// variants of that road.
#include <algorithm>

#include <gtest/gtest.h>

#include "desktop/host/shell.hpp"
#include "desktop/menus/menus.hpp"
#include "desktop/menus/verbs.hpp"
#include "menus_rows_fixture.hpp"
#include "synthetic/mod_package.hpp"

namespace {

using desktop::Host;
using desktop::KeyCode;
using desktop::Screen;
using menus_test::Profile;
using menus_test::read_text;
using menus_test::write_text;
using namespace menus_rows_test;
using Rows = std::vector<std::string>;

// One update step is 250,000,000 ns, or 250 ms; with the 400-frame cap in fly_to_the_end, a flight
// gets at most 100 seconds of simulated time before the helper gives up.
constexpr std::uint64_t frame_ns = 250000000;

// The row whose label starts with `start`; fails the test when none does.
std::size_t row_starting(const Host& host, std::string_view start) {
    // The rows are copied once, so the search and the index arithmetic see the same list even if
    // the host rebuilds its rows later.
    const Rows rows = host.rows();
    const auto found =
        std::find_if(rows.begin(), rows.end(), [&](const std::string& row) { return row.starts_with(start); });
    // EXPECT rather than ASSERT, so the test goes on; when nothing matches, the returned index
    // equals the row count.
    EXPECT_NE(found, rows.end()) << "no row starts with \"" << start << "\" on " << desktop::screen_name(host.screen);
    return static_cast<std::size_t>(found - rows.begin());
}

// What the frame loop does after every step: the frame is drawn and
// composed; a drawing error fails the test.
void show(Host& host) {
    const render::Canvas canvas = host.draw();
    // The composed RGBA buffer must hold four bytes per canvas pixel; for example, a 320x200
    // canvas gives 256,000 bytes.
    EXPECT_EQ(host.present_rgba(canvas).size(), 4 * canvas.width() * canvas.height());
}

// Selects a row as the arrows would and presses ENTER.
void pick(Host& host, std::size_t row) {
    // move_selection takes a signed offset from the current row; for example, going from row 5 to
    // row 2 passes -3, just as three UP presses would.
    host.move_selection(static_cast<std::int32_t>(row) - static_cast<std::int32_t>(host.selection));
    show(host);
    // The ASSERT only leaves pick. A miss here means the arrows did not land exactly on the wanted
    // row, and ENTER is then not pressed.
    ASSERT_EQ(host.selection, row);
    // pick always expects choose to report the row as handled; failing choices go through refusal
    // instead.
    EXPECT_TRUE(host.choose());
    show(host);
}

// Resolves the label prefix to its row index at the moment of the call, so it works on whatever
// screen is current.
void pick(Host& host, std::string_view start) { pick(host, row_starting(host, start)); }

// The choice's error, as the frame loop puts it on the status line.
std::string refusal(Host& host, std::string_view start) {
    // The selection is set directly instead of through the arrows, because only the outcome of
    // ENTER is under test here.
    host.selection = row_starting(host, start);
    // failure_of turns the failing choose into the error text that the frame loop would show.
    const std::string error = failure_of([&] { host.choose(); });
    show(host);
    return error;
}

// New pilot on the main menu, typed in as "Ann Example" / "ACE!".
void register_ann(Host& host) {
    // Starting from the title screen lets this run from any screen, including the Shop screen that
    // BlockedPilot forces.
    host.go(Screen::Title);
    pick(host, "New pilot");
    ASSERT_EQ(host.screen, Screen::PilotEditor);
    host.type_pilot_text("Ann Example");
    show(host);
    // RETURN moves from the name field to the callsign field, and TAB leaves the text fields; the
    // check below shows that TAB lands on the create row.
    host.pilot_field_key(KeyCode::Return);
    show(host);
    host.type_pilot_text("ACE!");
    show(host);
    host.pilot_field_key(KeyCode::Tab);
    show(host);
    EXPECT_EQ(host.rows()[host.selection], "Create pilot and enter hangar");
    EXPECT_TRUE(host.choose());
    show(host);
}

// Frames of 250 ms until the flight ends; false when it never does.
bool fly_to_the_end(Host& host) {
    // An empty Input presses no controls. The loop ends when the screen leaves Flight or after 400
    // frames, whichever comes first.
    for (int frame = 0; frame < 400 && host.screen == Screen::Flight; ++frame) {
        simulation::Input input;
        host.update(input, frame_ns);
        show(host);
    }
    return host.screen != Screen::Flight;
}

persistence::Pilot saved_pilot(const Profile& profile, std::uint32_t slot = 0) {
    // Reads the slot file from disk, so the checks see what was actually written, not the
    // in-memory host.pilot.
    return persistence::Pilot::from_json(read_text(profile.slot_file(slot)));
}

TEST(MenusRowsWalk, CreateShopFlyReportAndLoad) {
    Profile profile;
    Host host = menus_rows_test::host(profile);
    // On a fresh profile the title still lists "Return to hangar" first; BlockedPilot shows that
    // choosing it tries to load slot 0.
    EXPECT_EQ(host.rows(), (Rows{"Return to hangar", "New pilot", "Load / import pilot", "Options", "Mods",
                                 "Help / credits", "Watch intro", "Quit"}));

    register_ann(host);
    EXPECT_EQ(host.status, "New pilot in slot 0000");
    ASSERT_EQ(host.screen, Screen::Hangar);

    // The supply room: one purchase that passes, one the credits refuse.
    pick(host, "Supply room / shop");
    ASSERT_EQ(host.screen, Screen::Shop);
    EXPECT_EQ(host.rows()[0], "Mode: BUY (switch)");
    // Buying the $3000 item leaves 7000, so the new pilot starts with 10,000 credits; the trailing
    // count goes from x0 to x1.
    pick(host, "Walk Cheap  $3000  x0");
    EXPECT_EQ(host.status, "Purchase complete");
    EXPECT_EQ(host.pilot.credits, 7000u);
    EXPECT_EQ(saved_pilot(profile).credits, 7000u);
    EXPECT_EQ(host.rows()[host.selection], "Walk Cheap  $3000  x1");
    // A snapshot of the slot file, to show that the refused purchase writes nothing.
    const std::string file = read_text(profile.slot_file(0));
    EXPECT_EQ(refusal(host, "Walk Dear"), "not enough credits");
    EXPECT_EQ(host.pilot.credits, 7000u);
    EXPECT_EQ(read_text(profile.slot_file(0)), file);

    // TAB follows the selected item into the SELL list.
    host.selection = row_starting(host, "Walk Cheap");
    host.toggle_shop_mode();
    show(host);
    EXPECT_TRUE(host.shop_sell);
    EXPECT_EQ(host.rows()[0], "Mode: SELL (switch)");
    EXPECT_EQ(host.rows()[host.selection], "Walk Cheap  $1500  x1");
    host.back();
    show(host);
    EXPECT_EQ(host.screen, Screen::Hangar);

    // A base mission whose landing movie is missing reaches the report.
    pick(host, "Fly mission");
    ASSERT_EQ(host.screen, Screen::Flight);
    ASSERT_TRUE(fly_to_the_end(host));
    EXPECT_EQ(host.screen, Screen::Report);
    EXPECT_TRUE(host.status.starts_with("Mission complete - pilot saved; cinematic unavailable: ")) << host.status;
    // Only the base mission is recorded as completed, even though the cinematic could not play.
    EXPECT_EQ(saved_pilot(profile).completed, std::vector<content::ContentId>{first_base_mission});
    pick(host, "Return to hangar");
    EXPECT_EQ(host.screen, Screen::Hangar);

    // A package mission goes straight to the report.
    pick(host, "Select mission");
    pick(host, "  Drill");
    ASSERT_EQ(host.screen, Screen::Flight);
    // Removing the config proves that finishing the mission writes the config again, as the checks
    // after the flight confirm.
    std::filesystem::remove(profile.paths.config / "config.toml");
    ASSERT_TRUE(fly_to_the_end(host));
    EXPECT_EQ(host.screen, Screen::Report);
    EXPECT_EQ(host.status, "Mission complete - pilot saved");
    EXPECT_EQ(saved_pilot(profile).completed, (std::vector<content::ContentId>{first_base_mission, drill_mission}));
    EXPECT_EQ(persistence::Config::load(profile.paths).difficulty, host.pilot.difficulty);
    EXPECT_TRUE(std::filesystem::exists(profile.paths.config / "config.toml"));

    // Report, hangar, main menu, and the pilot loads back from its slot.
    pick(host, "Return to hangar");
    EXPECT_EQ(host.screen, Screen::Hangar);
    pick(host, "Select mission");
    // A "+" prefix marks a completed mission, where the same row read "  Drill" before the flight.
    EXPECT_EQ(host.rows()[row_starting(host, "+ Drill")], "+ Drill");
    host.back();
    show(host);
    pick(host, "Exit hangar");
    EXPECT_EQ(host.screen, Screen::Title);
    pick(host, "Load / import pilot");
    EXPECT_EQ(host.rows(), (Rows{"Create new pilot", "Import legacy pilot", "0000: ACE! / Ann Example"}));
    // The host's pilot is replaced with a default one, so the equality after loading proves that
    // the slot file alone restored every field.
    const persistence::Pilot flown = host.pilot;
    host.pilot = persistence::Pilot::make_default();
    pick(host, "0000: ACE! / Ann Example");
    EXPECT_EQ(host.status, "Loaded pilot slot 0000");
    EXPECT_EQ(host.screen, Screen::Hangar);
    EXPECT_EQ(host.pilot, flown);
}

TEST(MenusRowsWalk, PreviewWritesNoFiles) {
    Profile profile;
    // The true flag starts the host in preview mode, as the refusal messages further down show.
    Host host = menus_rows_test::host(profile, true);
    register_ann(host);
    pick(host, "Supply room / shop");
    pick(host, "Walk Cheap");
    EXPECT_EQ(host.pilot.credits, 7000u);
    host.back();
    show(host);
    pick(host, "Select mission");
    pick(host, "  Drill");
    ASSERT_TRUE(fly_to_the_end(host));
    // The report still reads "pilot saved" in preview mode, yet the check at the end finds no
    // files at all.
    EXPECT_EQ(host.status, "Mission complete - pilot saved");
    pick(host, "Return to hangar");
    EXPECT_EQ(refusal(host, "Save pilot"), "Saving is disabled in preview mode");
    pick(host, "Exit hangar");
    pick(host, "Options");
    EXPECT_EQ(refusal(host, "Save settings"), "Saving is disabled in preview mode");
    pick(host, "Return");
    EXPECT_EQ(host.screen, Screen::Title);
    EXPECT_EQ(profile.files(), Rows{});
}

// A slot-0 pilot that carries the pin of a mod that is not installed.
std::string differing_pilot(const Host& host) {
    // A copy of the host's pilot with a new name and callsign and 10,000 credits, plus a pin for
    // "ghost" whose third field is 64 characters long.
    persistence::Pilot pilot = host.pilot;
    pilot.name = "Bea Example";
    pilot.callsign = "BEE";
    pilot.credits = 10000;
    pilot.mods.push_back(modding::ModPin{"ghost", "1.0.0", std::string(64, 'a')});
    return pilot.to_json();
}

TEST(MenusRowsWalk, MismatchLoadThroughConfirmLoadMakesOneBackup) {
    Profile profile;
    Host host = menus_rows_test::host(profile);
    // The file is written before the Load menu opens, so the list shows BEE in slot 0000.
    const std::string original = differing_pilot(host);
    write_text(profile.slot_file(0), original);

    pick(host, "Load / import pilot");
    pick(host, "0000: BEE / Bea Example");
    ASSERT_EQ(host.screen, Screen::ConfirmLoad);
    const Rows rows = host.rows();
    EXPECT_EQ(rows[0], "Cancel - keep current pilot");
    EXPECT_EQ(rows[1], "Load anyway");
    EXPECT_EQ(rows[2], "Slot 0000: BEE / Bea Example");
    // More than four rows means at least two more rows follow the cancel, load and slot rows.
    EXPECT_GT(rows.size(), 4u);
    pick(host, "Load anyway");
    EXPECT_EQ(host.status, "Loaded slot 0000; unavailable content retained");
    EXPECT_EQ(host.screen, Screen::Hangar);

    pick(host, "Supply room / shop");
    pick(host, "Walk Cheap");
    pick(host, "Walk Cheap");
    // Two $3000 purchases from 10,000 leave 4000.
    EXPECT_EQ(host.pilot.credits, 4000u);
    const std::string backup = desktop::backup_name(0, original);
    // Exactly one backup, named from the slot and the original text, sits beside the rewritten
    // slot file and holds the original bytes unchanged.
    EXPECT_EQ(profile.files(), (Rows{"data/" + backup, "data/pilot-0000.json"}));
    EXPECT_EQ(read_text(profile.paths.data / backup), original);
    EXPECT_EQ(saved_pilot(profile).credits, 4000u);
}

TEST(MenusRowsWalk, BlockedPilot) {
    Profile profile;
    // The corrupt slot is written before the host is built, so startup already sets
    // blocked_reason.
    write_text(profile.slot_file(0), "not json");
    Host host = menus_rows_test::host(profile);
    ASSERT_TRUE(host.blocked_reason);
    const std::string blocked = *host.blocked_reason +
                                ". Restore matching mods, load a compatible pilot, or choose New pilot to create a "
                                "separate pilot.";

    // The hangar looks at the file again, which still does not load.
    const std::string again = refusal(host, "Return to hangar");
    EXPECT_NE(again, "ok");
    EXPECT_EQ(host.screen, Screen::Title);
    EXPECT_EQ(host.pending_load, std::nullopt);

    // What the supply room would say, and what it does.
    host.screen = Screen::Shop;
    host.selection = 0;
    const desktop::ShopInfo info = host.shop_info(cheap_item);
    EXPECT_EQ(info.buy_check, blocked);
    EXPECT_EQ(info.sell_check, blocked);
    EXPECT_EQ(refusal(host, "Walk Cheap"), blocked);
    EXPECT_EQ(read_text(profile.slot_file(0)), "not json");

    // A new pilot lifts the block; its slot is the next free one.
    register_ann(host);
    // Slot 0000 still holds the unreadable file, so the new pilot takes 0001.
    EXPECT_EQ(host.status, "New pilot in slot 0001");
    EXPECT_FALSE(host.blocked_reason);
    EXPECT_EQ(host.shop_info(cheap_item).buy_check, "Ready");
}

TEST(MenusRowsWalk, OptionsAndBindings) {
    Profile profile;
    Host host = menus_rows_test::host(profile);
    pick(host, "Options");
    ASSERT_EQ(host.screen, Screen::Options);
    EXPECT_EQ(host.options_return, Screen::Title);
    EXPECT_EQ(host.rows()[0], "Sprite scale: 4x crisp");
    // The default is 4x crisp, and one step right wraps to original. Going back gives 4x again,
    // and one more step left gives 3x.
    host.adjust(1);
    show(host);
    EXPECT_EQ(host.rows()[0], "Sprite scale: original");
    host.adjust(-1);
    show(host);
    host.adjust(-1);
    show(host);
    EXPECT_EQ(host.rows()[0], "Sprite scale: 3x crisp");

    host.move_selection(5);
    show(host);
    host.config.music_volume = 120;
    // One step adds 16. For example, 120 + 16 = 136 is clamped to 127, a further step from 127
    // wraps to 0, and ENTER then goes from 0 to 16.
    host.adjust(1);
    show(host);
    EXPECT_EQ(host.rows()[5], "Music volume: 127");
    host.adjust(1);
    show(host);
    EXPECT_EQ(host.rows()[5], "Music volume: 0");
    EXPECT_TRUE(host.choose());  // ENTER on a value row is RIGHT
    show(host);
    EXPECT_EQ(host.rows()[5], "Music volume: 16");
    // Adjusting values writes nothing; the config is saved only when Options is left.
    EXPECT_FALSE(std::filesystem::exists(profile.paths.config / "config.toml"));

    // Leaving Options saves the settings.
    host.back();
    show(host);
    EXPECT_EQ(host.screen, Screen::Title);
    persistence::Config saved = persistence::Config::load(profile.paths);
    // A scale of 3 matches the "3x crisp" row set above.
    EXPECT_EQ(saved.scale, 3u);
    EXPECT_EQ(saved.music_volume, 16u);

    pick(host, "Options");
    pick(host, "Keyboard bindings");
    ASSERT_EQ(host.screen, Screen::Bindings);
    // Choosing a binding row waits for a key. The test cancels the wait and sets the binding
    // directly instead of delivering a key press.
    pick(host, "fire: ");
    EXPECT_EQ(host.pending_rebind, "fire");
    EXPECT_EQ(host.status, "Press a key for fire; ESC cancels");
    host.pending_rebind.reset();
    host.config.bindings["fire"] = "Q";
    EXPECT_EQ(host.rows()[4], "fire: Q");
    pick(host, "Restore default bindings");
    EXPECT_EQ(host.status, "Default bindings restored");
    EXPECT_EQ(host.rows()[4], "fire: Left Ctrl");
    // Restoring the defaults also writes them to the config file.
    EXPECT_EQ(persistence::Config::load(profile.paths).bindings, persistence::Config::default_bindings());
}

TEST(MenusRowsWalk, ModsWithADependency) {
    Profile profile;
    synthetic::ModPackage(profile.mods() / "a", "a");
    // Package b declares a dependency on a with the range "^1"; package a has no manifest
    // override.
    synthetic::ModPackage(profile.mods() / "b", "b")
        .manifest(synthetic::mod_manifest("b", "b", "1.0.0", "[dependencies]\na = \"^1\"\n"));
    Host host = menus_rows_test::host(profile);
    register_ann(host);
    pick(host, "Exit hangar");
    pick(host, "Mods");
    EXPECT_EQ(host.rows(), (Rows{"Apply selections", "Rescan installed mods", "[ ] a 1.0.0", "[ ] b 1.0.0"}));

    // Selecting b also selects its dependency a, and the order puts a first. The selection stays
    // on b's row, index 3.
    pick(host, "[ ] b");
    EXPECT_EQ(host.status, "Selected a, b. Choose Apply selections");
    EXPECT_EQ(host.mod_order, (Rows{"a", "b"}));
    EXPECT_EQ(host.selection, 3u);

    // Dropping a takes b along: the player is asked first, on the cancel row.
    pick(host, "[X] a");
    ASSERT_EQ(host.screen, Screen::ConfirmDisable);
    // The confirmation opens on the cancel row, so an ENTER press alone keeps the mods enabled.
    EXPECT_EQ(host.selection, 1u);
    EXPECT_EQ(host.rows(),
              (Rows{"Yes, disable these mods", "Cancel - keep enabled", "Disable: a 1.0.0", "Disable: b 1.0.0"}));
    // BACK on the confirmation acts as cancel and returns to a's row, index 2.
    host.back();
    show(host);
    EXPECT_EQ(host.status, "Mod selection unchanged");
    EXPECT_EQ(host.screen, Screen::Mods);
    EXPECT_EQ(host.selection, 2u);
    EXPECT_EQ(host.mod_order, (Rows{"a", "b"}));

    pick(host, "Apply selections");
    EXPECT_EQ(host.status, "Mods applied");
    host.open_diagnostics();
    show(host);
    ASSERT_EQ(host.screen, Screen::Diagnostics);
    const Rows rows = host.rows();
    // The first diagnostics row repeats the last status. Every row must be non-empty and no longer
    // than diagnostics_row_length.
    EXPECT_EQ(rows[0], "Mods applied");
    EXPECT_NE(std::find(rows.begin(), rows.end(), "Active order: a, b"), rows.end());
    for (const std::string& row : rows) {
        EXPECT_LE(row.size(), desktop::diagnostics_row_length) << row;  // ASCII here: bytes are scalars
        EXPECT_FALSE(row.empty());
    }
    host.back();
    show(host);
    EXPECT_EQ(host.screen, Screen::Mods);
    // Leaving Diagnostics puts the selection back on row 0 of Mods.
    EXPECT_EQ(host.selection, 0u);
}

// ENTER plays the menu sound after an action that passes and the warning
// sound after one that fails.
TEST(MenusRowsWalk, ChoosingSoundsOutcome) {
    Profile profile;
    Host host = menus_rows_test::host(profile);
    desktop::LocalAudioDevice& device = desktop_test::attach_local_audio(host, world().data);
    // A playing voice is recognised by comparing its sample data with the bank's original asset
    // for that UI event.
    const auto playing = [&](std::string_view name) {
        const audio::DigitalSample wanted = host.sound_bank.original(host.catalog, sound::ui_event(name).asset);
        return device.with_mixer([&](audio::Mixer& mixer) {
            return std::any_of(mixer.sample_voices.begin(), mixer.sample_voices.end(),
                               [&](const auto& voice) { return voice && voice->sample.samples == wanted.samples; });
        });
    };
    // Clearing every voice and resetting the effect channels to 8 between steps means each check
    // sees only the sounds of the latest choice.
    const auto silence = [&] {
        device.with_mixer([](audio::Mixer& mixer) {
            for (auto& voice : mixer.sample_voices) voice.reset();
            mixer.set_fx_channels(8);
        });
    };
    register_ann(host);
    silence();
    pick(host, "Supply room / shop");
    // Entering the shop plays both the door sound and the menu sound.
    EXPECT_TRUE(playing(desktop::sounds::door));
    EXPECT_TRUE(playing(desktop::sounds::menu));
    silence();
    pick(host, "Walk Cheap");
    EXPECT_TRUE(playing(desktop::sounds::bonus));
    EXPECT_TRUE(playing(desktop::sounds::menu));
    silence();
    EXPECT_EQ(refusal(host, "Walk Dear"), "not enough credits");
    EXPECT_TRUE(playing(desktop::sounds::warning));
    // A refused purchase plays the warning sound and never the menu sound.
    EXPECT_FALSE(playing(desktop::sounds::menu));
}

}  // namespace
