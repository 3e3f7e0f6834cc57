// Tables of the menu verbs: back, screen switches, selection, mouse geometry,
// slot files, the mission order and the pilot form's rules.
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "desktop/menus/menus.hpp"
#include "menus_fixture.hpp"
#include "synthetic/mod_package.hpp"

namespace {

using desktop::Host;
using desktop::KeyCode;
using desktop::Screen;
using menus_test::Profile;
using menus_test::write_text;

// Looks up a score by name in the host's catalog, so a missing name yields an empty optional that
// compares equal to an unset music_score instead of failing the lookup.
std::optional<std::uint32_t> score(const Host& host, std::string_view name) { return host.catalog.id(name); }

// ---- Back ------------------------------------------------------------------------

struct BackCase {
    Screen from;
    // Prepares whatever state back() reads on that screen; it may move the host, so the loop sets
    // the screen again after calling it.
    std::function<void(Host&)> setup;
    Screen to;
    // The selection expected after back(); the loop always starts from 3, so a 0 here shows the
    // step reset it.
    std::size_t selection;
    // Checked only when non-empty, so an empty string means "not checked", not "must be empty".
    std::string status = "";
    std::optional<std::string_view> music = std::nullopt;  // the score back starts
};

// One row per screen for back(); after the common checks, the loop checks the side effects that
// belong only to some source screens.
TEST(MenusBack, EveryScreen) {
    const auto nothing = [](Host&) {};
    const std::string_view menu_score = assets::names::main_menu_score;
    const std::string_view hangar_score = assets::names::hangar_score;
    // start() may move the host to another screen, so the lambda puts the screen back and adds
    // only the running mission.
    const auto in_mission = [](Host& host) {
        const Screen screen = host.screen;
        host.start(host.pilot.mission);
        host.screen = screen;
    };
    // Mods appears twice: with no mission, back leads to Title, and with one it leads to Paused.
    // Diagnostics returns to its stored screen and clamps the stored selection of 9.
    const std::vector<BackCase> cases = {
        {Screen::Title, nothing, Screen::Title, 0, "", menu_score},
        {Screen::Hangar, nothing, Screen::Title, 0, "", menu_score},
        {Screen::Help, nothing, Screen::Title, 0, "", menu_score},
        {Screen::LoadPilot, nothing, Screen::Title, 0, "", menu_score},
        {Screen::PilotEditor,
         [](Host& host) {
             // Opening the form from the hangar makes the hangar the cancel target;
             // begin_pilot_form moves the host to PilotEditor itself.
             host.screen = Screen::Hangar;
             host.begin_pilot_form(true);
         },
         Screen::Hangar, 0, "Pilot ID unchanged"},
        {Screen::MissionSelect, nothing, Screen::Hangar, 0, "", hangar_score},
        {Screen::Shop, nothing, Screen::Hangar, 0, "", hangar_score},
        {Screen::Inventory, nothing, Screen::Hangar, 0, "", hangar_score},
        {Screen::ShopDetails, [](Host& host) { host.shop_sell = true; }, Screen::Shop, 0},
        {Screen::Mods, nothing, Screen::Title, 0, "", menu_score},
        {Screen::Mods, in_mission, Screen::Paused, 0},
        {Screen::Options, [](Host& host) { host.options_return = Screen::Paused; }, Screen::Paused, 0},
        {Screen::Flight, nothing, Screen::Paused, 0},
        {Screen::Paused, nothing, Screen::Flight, 0},
        {Screen::Report, in_mission, Screen::Hangar, 0, "", hangar_score},
        {Screen::Controls, nothing, Screen::Help, 0},
        {Screen::Credits, nothing, Screen::Help, 0},
        {Screen::ImportLegacy, nothing, Screen::LoadPilot, 0},
        {Screen::ConfirmDisable, [](Host& host) { host.disable_plan = mod_selection::DisablePlan{}; }, Screen::Mods,
         0, "Mod selection unchanged"},
        {Screen::ConfirmLoad, nothing, Screen::Title, 0, "Pilot load cancelled; save unchanged"},
        {Screen::Diagnostics,
         [](Host& host) {
             host.diagnostics_return = Screen::Hangar;
             host.diagnostics_return_selection = 9;
         },
         Screen::Hangar, 6},  // the hangar's last row
        {Screen::Bindings, [](Host& host) { host.pending_rebind = "fire"; }, Screen::Options, 0},
        {Screen::Movie, [](Host& host) { host.movie_return = Screen::Report; }, Screen::Report, 0},
    };
    // A fresh profile per case keeps one case's config.toml from leaking into the next case's file
    // check.
    for (const BackCase& c : cases) {
        // Names the source screen in any failure message, since all cases share one test.
        SCOPED_TRACE(std::string(desktop::screen_name(c.from)));
        Profile profile;
        Host host = profile.host();
        host.screen = c.from;
        c.setup(host);
        // Reset after setup, because setup lambdas such as the form opener or in_mission may have
        // changed the screen.
        host.screen = c.from;
        // A nonzero start makes a reset visible and is the value the Mods case expects to find in
        // mod_selection afterwards.
        host.selection = 3;
        host.back();
        EXPECT_EQ(host.screen, c.to);
        EXPECT_EQ(host.selection, c.selection);
        if (!c.status.empty()) {
            EXPECT_EQ(host.status, c.status);
        }
        // Leaving the details screen keeps sell mode; go(Screen::Shop) clears it, as the
        // transitions test shows.
        if (c.from == Screen::ShopDetails) {
            EXPECT_TRUE(host.shop_sell);
        }
        // Leaving Mods by back stores its selection as mod_selection, so a later visit can restore
        // it.
        if (c.from == Screen::Mods) {
            EXPECT_EQ(host.mod_selection, 3u);
        }
        // Back from the report ends the mission and drops the world.
        if (c.from == Screen::Report) {
            EXPECT_FALSE(host.world);
        }
        if (c.from == Screen::ConfirmDisable) {
            EXPECT_FALSE(host.disable_plan);
        }
        if (c.from == Screen::Bindings) {
            EXPECT_FALSE(host.pending_rebind);
        }
        if (c.music) {
            EXPECT_EQ(host.music_score, score(host, *c.music));
        }
        // Only Options and Bindings save settings on back; every other row must leave no
        // config.toml behind.
        const bool saves = c.from == Screen::Options || c.from == Screen::Bindings;
        EXPECT_EQ(std::filesystem::exists(profile.paths.config / "config.toml"), saves);
    }
}

// A preview host (host(true)) still navigates normally, but leaving Options or Bindings writes
// nothing anywhere in the profile.
TEST(MenusBack, OptionsInPreviewWritesNoSettings) {
    Profile profile;
    Host host = profile.host(true);
    host.screen = Screen::Options;
    host.back();
    // No options_return was set here, so Options falls back to the title.
    EXPECT_EQ(host.screen, Screen::Title);
    host.screen = Screen::Bindings;
    host.back();
    EXPECT_EQ(host.screen, Screen::Options);
    EXPECT_EQ(profile.files(), std::vector<std::string>{});
}

TEST(MenusBack, OptionsSaveFailureChangesNothing) {
    Profile profile;
    Host host = profile.host();
    // A non-empty directory where config.toml belongs means the settings file cannot be written.
    std::filesystem::create_directories(profile.paths.config / "config.toml" / "blocker");
    host.screen = Screen::Options;
    host.selection = 2;
    // failure_of returns "ok" when the call completes; anything else is the failure message.
    EXPECT_NE(failure_of([&] { host.back(); }), "ok");
    // A failed save leaves the host on Options with its selection, so the player can retry or
    // change settings.
    EXPECT_EQ(host.screen, Screen::Options);
    EXPECT_EQ(host.selection, 2u);
}

// ---- Screen switches -------------------------------------------------------------------

TEST(MenusTransitions, GoSetsEachScreensSelection) {
    Profile profile;
    // Three packages give the Mods screen five rows, which the assert checks, so 4 is the last
    // row.
    for (const char* id : {"alpha", "beta", "gamma"}) synthetic::ModPackage(profile.mods() / id, id);
    Host host = profile.host();
    ASSERT_EQ(desktop::mods_row_count(host), 5u);

    host.go(Screen::Mods);
    host.selection = 4;
    // Leaving Mods by go() also stores the selection in mod_selection, and every screen switch
    // starts the new screen at row 0.
    host.go(Screen::Hangar);
    EXPECT_EQ(host.mod_selection, 4u);
    EXPECT_EQ(host.selection, 0u);
    std::filesystem::remove_all(profile.mods() / "gamma");
    // Rediscovery after removing one package leaves four rows.
    host.discovery = modding::discover(profile.mods());
    // The stored 4 no longer exists, so returning clamps it to the new last row.
    host.go(Screen::Mods);
    EXPECT_EQ(host.selection, 3u);  // clamped to the rows there are now

    host.shop_sell = true;
    // Entering the shop always starts in buy mode; the clamped mod_selection survives the switch.
    host.go(Screen::Shop);
    EXPECT_FALSE(host.shop_sell);
    EXPECT_EQ(host.mod_selection, 3u);

    write_text(profile.slot_file(7), R"({"callsign": "B", "name": "Bo"})");
    // go(LoadPilot) rebuilds slot_list from the files on disk; each label is the zero-padded slot,
    // then callsign, then name.
    host.go(Screen::LoadPilot);
    EXPECT_EQ(host.slot_list, (std::vector<std::pair<std::uint32_t, std::string>>{{7, "0007: B / Bo"}}));

    host.selection = 2;
    // hangar() moves to the hangar, resets the selection and starts the hangar score, whichever
    // screen it is called from.
    host.hangar();
    EXPECT_EQ(host.screen, Screen::Hangar);
    EXPECT_EQ(host.selection, 0u);
    EXPECT_EQ(host.music_score, score(host, assets::names::hangar_score));
}

TEST(MenusTransitions, PilotFormKeepsItsReturnScreen) {
    Profile profile;
    Host host = profile.host();
    host.go(Screen::Mods);
    host.selection = 1;
    // The form records the screen and row it was opened from; the host's mod_selection stays as it
    // was.
    host.begin_pilot_form(true);
    EXPECT_EQ(host.screen, Screen::PilotEditor);
    EXPECT_EQ(host.mod_selection, 1u);
    EXPECT_EQ(host.screen_title(), "REGISTER NEW PILOT");
    host.cancel_pilot_form();
    EXPECT_EQ(host.screen, Screen::Mods);
    EXPECT_EQ(host.selection, 1u);
    EXPECT_EQ(host.status, "Pilot ID unchanged");
    // With no form open, cancelling has no stored return screen.
    host.cancel_pilot_form();  // no form: the main menu
    EXPECT_EQ(host.screen, Screen::Title);
    EXPECT_EQ(host.screen_title(), "MORVAY");
}

TEST(MenusTransitions, ReturnMainWithAPendingLoadGoesToConfirmLoad) {
    Profile profile;
    Host host = profile.host();
    persistence::Pilot odd = host.pilot;
    // The pin names a mod that is not installed, so this file can only load with differences and
    // request_pilot_load keeps it pending.
    odd.mods.push_back(modding::ModPin{"ghost", "1.0.0", std::string(64, 'b')});
    write_text(profile.slot_file(2), odd.to_json());
    // The request waits for confirmation instead of loading; the mission started next does not
    // discard it.
    host.request_pilot_load(2, Screen::LoadPilot);
    host.start(host.pilot.mission);
    host.screen = Screen::Report;
    // Ending the mission from the report leads to ConfirmLoad rather than the hangar while a load
    // is pending, with the world gone, the tick accumulator cleared and the main menu score
    // playing.
    host.back();  // the report's way home
    EXPECT_FALSE(host.world);
    EXPECT_EQ(host.tick_accumulator, 0u);
    EXPECT_EQ(host.screen, Screen::ConfirmLoad);
    EXPECT_EQ(host.music_score, score(host, assets::names::main_menu_score));
}

TEST(MenusTransitions, TitlesAndHintsFollowTheState) {
    Profile profile;
    Host host = profile.host();
    // The shop's title and hint follow shop_sell, the form's title follows whether a form is open,
    // and Flight has no title.
    host.screen = Screen::Shop;
    EXPECT_EQ(host.screen_title(), "HANGAR / SHOP - BUY");
    EXPECT_EQ(host.screen_hint(), "ENTER buy  TAB/Y mode  D/X details  ESC back");
    host.shop_sell = true;
    EXPECT_EQ(host.screen_title(), "HANGAR / SHOP - SELL");
    EXPECT_EQ(host.screen_hint(), "ENTER sell  TAB/Y mode  D/X details  ESC back");
    host.screen = Screen::PilotEditor;
    EXPECT_EQ(host.screen_title(), "EDIT PILOT ID");
    host.screen = Screen::ConfirmLoad;
    EXPECT_EQ(host.screen_title(), "LOAD WITH DIFFERENT MODS?");
    EXPECT_EQ(host.screen_hint(), "ENTER/A choose  ESC/B cancels loading");
    host.screen = Screen::Flight;
    EXPECT_EQ(host.screen_title(), "");
}

// ---- Selection ----------------------------------------------------------------------------

TEST(MenusSelection, StepsClampWithoutWrapping) {
    // move_selection clamps to the rows of the current screen and never wraps.
    Profile profile;
    Host host = profile.host();
    struct Step {
        std::size_t from;
        std::int32_t step;
        std::size_t to;
    };
    // The main menu's eight rows.
    for (const Step s : {Step{0, -1, 0}, Step{0, 1, 1}, Step{7, 1, 7}, Step{3, -2, 1},
                         Step{2, std::numeric_limits<std::int32_t>::max(), 7},
                         Step{5, std::numeric_limits<std::int32_t>::min(), 0}}) {
        host.selection = s.from;
        host.move_selection(s.step);
        EXPECT_EQ(host.selection, s.to) << s.from << " + " << s.step;
    }
    // On a screen with no rows the selection stays at 0.
    host.screen = Screen::Credits;  // no rows
    host.selection = 0;
    host.move_selection(1);
    EXPECT_EQ(host.selection, 0u);

    // While the form is open, moving the selection leaves the text fields, so the typed-text
    // handlers stop editing.
    host.begin_pilot_form(true);
    host.move_selection(1);
    EXPECT_FALSE(host.pilot_form->active_field);
}

// ---- Mouse geometry -------------------------------------------------------------------------

TEST(MenusMouse, MenuPointMapsTheViewport) {
    // menu_point turns window pixels into menu coordinates. On the title, 1600 x 900 covers 400 x
    // 225 at a factor of four, so pixel 1599,899 maps to 399,224. The hangar and load screens add
    // an offset of -40,-12, so 0,0 maps to -40,-12. Pixels outside the window, or in a letterbox
    // bar, give no point.
    Profile profile;
    Host host = profile.host();
    using P = desktop::MenuPoint;
    struct Case {
        Screen screen;
        std::int32_t width, height, x, y;
        std::optional<P> point;
    };
    const std::vector<Case> menus = {
        {Screen::Title, 1600, 900, 0, 0, P{0, 0}},
        {Screen::Title, 1600, 900, 1599, 899, P{399, 224}},
        {Screen::Title, 1600, 900, 1600, 0, std::nullopt},
        {Screen::Title, 1600, 900, 0, 900, std::nullopt},
        {Screen::Title, 1600, 900, -1, 0, std::nullopt},
        {Screen::Hangar, 1600, 900, 0, 0, P{-40, -12}},
        {Screen::Hangar, 1600, 900, 1599, 899, P{359, 212}},
        // Letterboxed: the 16:9 picture starts 200 pixels in.
        {Screen::Title, 2000, 900, 199, 0, std::nullopt},
        {Screen::Title, 2000, 900, 200, 0, P{0, 0}},
        {Screen::LoadPilot, 2000, 900, 1799, 899, P{359, 212}},
        {Screen::LoadPilot, 2000, 900, 1800, 899, std::nullopt},
    };
    for (const Case& c : menus) {
        host.screen = c.screen;
        EXPECT_EQ(desktop::menu_point(host, c.width, c.height, c.x, c.y), c.point) << c.x << "," << c.y;
    }
    // With a mission the flight picture's 320 x 200, 4:3 with aspect correction.
    host.start(host.pilot.mission);
    host.screen = Screen::Paused;
    // Here the whole 1200 x 900 window maps onto 0..319 by 0..199.
    EXPECT_EQ(desktop::menu_point(host, 1200, 900, 0, 0), (P{0, 0}));
    EXPECT_EQ(desktop::menu_point(host, 1200, 900, 1199, 899), (P{319, 199}));
    EXPECT_EQ(desktop::menu_point(host, 1200, 900, 1200, 899), std::nullopt);
}

// menu_row_at hit-tests rows. The title's rows are 16 pixels high from y 62 and span x 248..383,
// so y 189 is row 7. With five rows, y 142 would be row 5, which does not exist. The hangar uses
// the same height from y 42 and spans x 164..299.
TEST(MenusMouse, RowsAtTheBoundsOfEachScreen) {
    struct Case {
        Screen screen;
        std::size_t selection, count;
        std::int32_t x, y;
        std::optional<std::size_t> row;
    };
    const std::vector<Case> cases = {
        {Screen::Title, 0, 8, 248, 62, 0},
        {Screen::Title, 0, 8, 383, 189, 7},
        {Screen::Title, 0, 8, 384, 100, std::nullopt},
        {Screen::Title, 0, 8, 247, 100, std::nullopt},
        {Screen::Title, 0, 8, 300, 61, std::nullopt},
        {Screen::Title, 0, 8, 300, 190, std::nullopt},
        {Screen::Title, 0, 5, 300, 142, std::nullopt},  // row 5 of five
        {Screen::Title, 0, 5, 300, 141, 4},
        {Screen::Hangar, 0, 8, 164, 42, 0},
        {Screen::Hangar, 0, 8, 299, 169, 7},
        {Screen::Hangar, 0, 7, 299, 169, std::nullopt},
        {Screen::Hangar, 0, 7, 163, 42, std::nullopt},
        {Screen::Hangar, 0, 7, 300, 42, std::nullopt},
        {Screen::LoadPilot, 0, 20, 20, 44, 0},
        {Screen::LoadPilot, 0, 20, 299, 153, 9},
        {Screen::LoadPilot, 0, 20, 299, 154, std::nullopt},
        {Screen::LoadPilot, 0, 20, 300, 44, std::nullopt},
        {Screen::LoadPilot, 0, 20, 19, 44, std::nullopt},
        {Screen::LoadPilot, 0, 20, 20, 43, std::nullopt},
        {Screen::LoadPilot, 8, 20, 20, 44, 0},
        {Screen::LoadPilot, 9, 20, 20, 44, 1},
        {Screen::LoadPilot, 12, 20, 20, 44, 4},
        {Screen::LoadPilot, 12, 13, 20, 153, std::nullopt},  // row 13 of thirteen
        {Screen::LoadPilot, 12, 13, 20, 142, 12},
        {Screen::MissionSelect, 0, 20, 145, 44, 0},
        {Screen::MissionSelect, 0, 20, 146, 44, std::nullopt},
        {Screen::Shop, 0, 20, 159, 44, 0},
        {Screen::Shop, 0, 20, 160, 44, std::nullopt},
        {Screen::Options, 0, 0, 20, 44, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(desktop::menu_row_at(c.screen, c.selection, c.count, c.x, c.y), c.row)
            << desktop::screen_name(c.screen) << " sel " << c.selection << " at " << c.x << "," << c.y;
    }
}

// ---- Slot files ----------------------------------------------------------------------------------

TEST(MenusSlots, OnlyRegularFilesNamedAsSlots) {
    Profile profile;
    Host host = profile.host();
    // A profile with no data directory yet lists no slots rather than failing.
    EXPECT_EQ(host.slots(), std::vector<std::uint32_t>{});  // no data directory yet
    const std::filesystem::path& data = profile.paths.data;
    // Only lowercase pilot-NNNN.json names with exactly four digits and a value below 1000 count,
    // so 1000, short numbers, uppercase extensions, prefixes, temporaries and backup names are all
    // skipped.
    for (const char* name : {"pilot-0999.json", "pilot-0000.json", "pilot-0042.json", "pilot-1000.json",
                             "pilot-12.json", "pilot-0001.JSON", "pilot-00a4.json", "xpilot-0005.json",
                             "pilot-0006.json.tmp", "pilot-0000-before-mod-change-0123456789ab.json"}) {
        write_text(data / name, "{}");
    }
    // A directory or a symlink carrying a valid slot name is not listed, even when the link points
    // at a listed file. The result is sorted by number.
    std::filesystem::create_directories(data / "pilot-0002.json");
    std::filesystem::create_symlink(data / "pilot-0000.json", data / "pilot-0003.json");
    EXPECT_EQ(host.slots(), (std::vector<std::uint32_t>{0, 42, 999}));

    const std::filesystem::path legacy = profile.paths.legacy;
    EXPECT_EQ(host.legacy_slots(legacy), std::vector<std::filesystem::path>{});
    // Legacy slots must be named exactly CHARNNNN.FIL in upper case and be regular files; full
    // paths come back sorted.
    for (const char* name : {"CHAR0001.FIL", "CHAR0000.FIL", "char0001.fil", "CHAR01.FIL", "CHAR0003.fil",
                             "CHARX000.FIL"}) {
        write_text(legacy / name, "x");
    }
    std::filesystem::create_directories(legacy / "CHAR0002.FIL");
    std::filesystem::create_symlink(legacy / "CHAR0000.FIL", legacy / "CHAR0004.FIL");
    EXPECT_EQ(host.legacy_slots(legacy),
              (std::vector<std::filesystem::path>{legacy / "CHAR0000.FIL", legacy / "CHAR0001.FIL"}));
}

// slot_labels returns one label per number in the order given. A file only gets a label from its
// content when it is a JSON object with string callsign and name fields.
TEST(MenusSlots, LabelsReadCallsignAndName) {
    Profile profile;
    Host host = profile.host();
    const std::string fits = R"({"callsign": "ACE!", "name": "Ann Example"})";
    const std::string unavailable = "unavailable - select for details";
    struct Case {
        std::uint32_t slot;
        std::string content;
        std::string label;
    };
    const std::vector<Case> cases = {
        {1, fits, "ACE! / Ann Example"},
        {2, R"({"callsign": "A", "name": 5})", unavailable},
        {3, R"({"name": "Ann"})", unavailable},
        {4, "not json", unavailable},
        {5, "[]", unavailable},
        {6, fits + std::string(1048576 - fits.size(), ' '), "ACE! / Ann Example"},
        {7, fits + std::string(1048577 - fits.size(), ' '), unavailable},
        {8, R"({"callsign": null, "name": "Ann"})", unavailable},
    };
    std::vector<std::uint32_t> numbers;
    for (const Case& c : cases) {
        write_text(profile.slot_file(c.slot), c.content);
        numbers.push_back(c.slot);
    }
    // A directory at a slot path and a missing file both read as unavailable rather than failing
    // the whole list.
    std::filesystem::create_directories(profile.slot_file(9));
    numbers.push_back(9);
    numbers.push_back(10);  // no file at all
    const auto labels = host.slot_labels(numbers);
    ASSERT_EQ(labels.size(), cases.size() + 2);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(labels[i], (std::pair{cases[i].slot, fmt::format("{:04}: {}", cases[i].slot, cases[i].label)}));
    }
    EXPECT_EQ(labels[cases.size()].second, "0009: " + unavailable);
    EXPECT_EQ(labels[cases.size() + 1].second, "0010: " + unavailable);
}

// ---- Missions ------------------------------------------------------------------------------------------

TEST(MenusMissions, CampaignsFirstThenTheRestById) {
    Profile profile;
    Host host = profile.host();
    content::Registry& registry = host.active_mods.registry;
    // Every synthetic mission copies a real one and changes only its id; begin() needs the base
    // registry to hold at least one mission.
    const content::MissionDef model = registry.missions.begin()->second;
    registry.missions.clear();
    registry.campaigns.clear();
    for (const char* id : {"base:a", "base:b", "base:c", "base:d", "aaa:z"}) {
        content::MissionDef mission = model;
        mission.id = content::ContentId(id);
        registry.missions.emplace(mission.id, mission);
    }
    const auto ids = [](std::initializer_list<const char*> list) {
        std::vector<content::ContentId> out;
        for (const char* id : list) out.emplace_back(id);
        return out;
    };
    // With no campaigns, missions come back sorted by id, so "aaa:z" precedes "base:a".
    EXPECT_EQ(host.missions(), ids({"aaa:z", "base:a", "base:b", "base:c", "base:d"}));

    content::CampaignDef second;
    second.id = content::ContentId("base:second");
    second.missions = ids({"base:a", "base:c", "base:a"});
    content::CampaignDef first;
    first.id = content::ContentId("base:first");
    first.missions = ids({"base:b", "base:a"});
    // Campaign missions come first, in campaign id order with duplicates dropped, giving b, a,
    // then c. The missions in no campaign follow by id.
    registry.campaigns.emplace(second.id, second);
    registry.campaigns.emplace(first.id, first);
    EXPECT_EQ(host.missions(), ids({"base:b", "base:a", "base:c", "aaa:z", "base:d"}));
}

// ---- Pilot form --------------------------------------------------------------------------------------------

TEST(MenusPilotForm, PortraitValues) {
    // Stored values 0 to 3 read as themselves; 65814 to 65817 read as pictures 0, 2, 3 and 1;
    // anything else reads as picture 0.
    const std::vector<std::pair<std::int64_t, std::uint32_t>> read = {
        {0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 0}, {-1, 0}, {65814, 0}, {65815, 2}, {65816, 3}, {65817, 1}, {65818, 0}};
    for (const auto& [value, picture] : read) EXPECT_EQ(desktop::picture_of_portrait(value), picture) << value;
    // Writing is the reverse of those four values, and a picture above 3 is written like picture
    // 3.
    const std::vector<std::pair<std::uint32_t, std::int32_t>> written = {
        {0, 65814}, {1, 65817}, {2, 65815}, {3, 65816}, {7, 65816}};
    for (const auto& [picture, value] : written) EXPECT_EQ(desktop::portrait_of_picture(picture), value) << picture;
}

TEST(MenusPilotForm, TypingAndEditingKeys) {
    Profile profile;
    Host host = profile.host();
    // Field keys report whether the form consumed them; with no form, nothing is consumed.
    EXPECT_FALSE(host.pilot_field_key(KeyCode::Backspace));  // no form
    host.begin_pilot_form(true);
    desktop::PilotForm& form = *host.pilot_form;

    // Non-ASCII input is dropped, and input that keeps nothing leaves replace_on_key set, so the
    // next kept key still replaces the field.
    host.type_pilot_text("\xC3\xBC");  // nothing kept: nothing changes
    EXPECT_TRUE(form.replace_on_key);
    host.type_pilot_text("\xC3\xBC" "1");
    EXPECT_EQ(form.name, "1");
    // The name keeps 20 characters: "1" plus 19 of the 30 typed.
    host.type_pilot_text(std::string(30, 'n'));
    EXPECT_EQ(form.name, "1" + std::string(19, 'n'));

    EXPECT_TRUE(host.pilot_field_key(KeyCode::Backspace));
    EXPECT_EQ(form.name, "1" + std::string(18, 'n'));
    // Backspace removes one character; Delete empties the whole field.
    EXPECT_TRUE(host.pilot_field_key(KeyCode::Delete));
    EXPECT_EQ(form.name, "");
    // Up and Down are left for the menu; Other and Left are swallowed while a field is active.
    EXPECT_FALSE(host.pilot_field_key(KeyCode::Up));
    EXPECT_FALSE(host.pilot_field_key(KeyCode::Down));
    EXPECT_TRUE(host.pilot_field_key(KeyCode::Other));
    EXPECT_TRUE(host.pilot_field_key(KeyCode::Left));

    // Return moves to the callsign field and moves the menu selection with it.
    EXPECT_TRUE(host.pilot_field_key(KeyCode::Return));
    EXPECT_EQ(form.active_field, 1u);
    EXPECT_EQ(host.selection, 1u);
    form.callsign = "OLD";
    // The first key after entering a field replaces its content, so this Backspace clears it
    // instead of trimming one letter.
    EXPECT_TRUE(host.pilot_field_key(KeyCode::Backspace));  // first key: empties
    EXPECT_EQ(form.callsign, "");
    host.type_pilot_text("ABCDEFGHIJ");
    // The callsign keeps 12 characters, so only KL of the second batch fit.
    host.type_pilot_text("KLMN");
    EXPECT_EQ(form.callsign, "ABCDEFGHIJKL");

    // Characters, not bytes, fill a field that came from a file.
    form.callsign = "M\xC3\xBCller";  // six characters, seven bytes
    // Six characters leave room for six more, so the 7 is dropped.
    host.type_pilot_text("1234567");
    EXPECT_EQ(form.callsign, "M\xC3\xBCller" "123456");
    EXPECT_TRUE(host.pilot_field_key(KeyCode::Backspace));
    EXPECT_TRUE(host.pilot_field_key(KeyCode::Backspace));
    EXPECT_TRUE(host.pilot_field_key(KeyCode::Backspace));
    EXPECT_TRUE(host.pilot_field_key(KeyCode::Backspace));
    EXPECT_TRUE(host.pilot_field_key(KeyCode::Backspace));
    EXPECT_TRUE(host.pilot_field_key(KeyCode::Backspace));
    EXPECT_TRUE(host.pilot_field_key(KeyCode::Backspace));
    EXPECT_TRUE(host.pilot_field_key(KeyCode::Backspace));
    EXPECT_TRUE(host.pilot_field_key(KeyCode::Backspace));
    EXPECT_TRUE(host.pilot_field_key(KeyCode::Backspace));
    // Ten Backspaces take ten characters from twelve, and the two-byte letter goes as one
    // character.
    EXPECT_EQ(form.callsign, "M\xC3\xBC");

    // Tab leaves the text fields and puts the selection on row 4; keys and text then change
    // nothing.
    EXPECT_TRUE(host.pilot_field_key(KeyCode::Tab));
    EXPECT_FALSE(form.active_field);
    EXPECT_EQ(host.selection, 4u);
    EXPECT_FALSE(host.pilot_field_key(KeyCode::Backspace));  // no active field
    host.type_pilot_text("zz");
    EXPECT_EQ(form.callsign, "M\xC3\xBC");
}

// commit_pilot_form throws when no form is open. Each case reopens a fresh form. A failed commit
// leaves the form exactly as it was, so the player can correct it.
TEST(MenusPilotForm, CommitChecks) {
    Profile profile;
    Host host = profile.host();
    EXPECT_EQ(failure_of([&] { host.commit_pilot_form(); }), "pilot form is not open");
    const std::string too_long = "Name permits 20 characters; callsign permits 12";
    struct Case {
        std::string name, callsign, message;
    };
    const std::vector<Case> cases = {
        {"   ", "X", "Enter the pilot's name"},
        {"Ann", " \t", "Enter a callsign"},
        {std::string(21, 'a'), "X", too_long},
        {"Ann", std::string(13, 'c'), too_long},
        {"M\xC3\xBCller" + std::string(14, 'x'), "X", too_long},  // 20 characters, 21 bytes
        {"  " + std::string(20, 'a') + "  ", std::string(12, 'c'), "ok"},
    };
    for (const Case& c : cases) {
        host.begin_pilot_form(true);
        host.pilot_form->name = c.name;
        host.pilot_form->callsign = c.callsign;
        const desktop::PilotForm before = *host.pilot_form;
        EXPECT_EQ(failure_of([&] { host.commit_pilot_form(); }), c.message) << c.name;
        if (c.message != "ok") {
            EXPECT_EQ(host.pilot_form, before);
        }
    }
    EXPECT_EQ(host.pilot.name, std::string(20, 'a'));
}

TEST(MenusPilotForm, NewPilotRecord) {
    Profile profile;
    Host host = profile.host();
    host.begin_pilot_form(true);
    host.pilot_form->name = "Tess";
    host.pilot_form->callsign = "T";
    host.pilot_form->picture = 1;
    host.pilot_form->difficulty = 0;
    host.commit_pilot_form();
    EXPECT_EQ(host.config.difficulty, 0u);
    const persistence::Pilot& pilot = host.pilot;
    EXPECT_EQ(pilot.difficulty, 0u);
    // A new pilot starts with 10000 credits, the active mod pins and 75 of base:energy. The form's
    // difficulty is written into both the pilot and the config.
    EXPECT_EQ(pilot.credits, 10000u);
    EXPECT_EQ(pilot.mods, host.active_mods.pins);
    ASSERT_TRUE(pilot.legacy_progress);
    // Picture 1 is stored as 65817, as in the portrait table.
    EXPECT_EQ(pilot.legacy_progress->portrait, 65817);
    EXPECT_EQ(pilot.legacy_progress->difficulties, (std::array<std::uint32_t, 4>{0, 0, 0, 2}));
    EXPECT_TRUE(pilot.legacy_progress->training);
    EXPECT_FALSE(pilot.legacy_progress->training_completed);
    EXPECT_EQ(pilot.inventory.at(content::ContentId("base:energy")), 75u);
    EXPECT_EQ(host.screen, Screen::Hangar);
    EXPECT_EQ(host.music_score, score(host, assets::names::hangar_score));
}

TEST(MenusPilotForm, NoFreeSlotKeepsTheFormAndTheDifficulty) {
    Profile profile;
    // Files for slots 0 to 999 fill every number the slot listing accepts; empty content still
    // occupies a slot.
    for (std::uint32_t n = 0; n < 1000; ++n) write_text(profile.slot_file(n), "");
    Host host = profile.host();
    host.config.difficulty = 2;
    host.begin_pilot_form(true);
    host.pilot_form->name = "Ann";
    host.pilot_form->callsign = "A";
    host.pilot_form->difficulty = 3;
    // The difficulty is not copied into the config when no slot is found, and the form stays open
    // on its screen.
    EXPECT_EQ(failure_of([&] { host.commit_pilot_form(); }), "all pilot slots are occupied");
    EXPECT_EQ(host.config.difficulty, 2u);
    EXPECT_TRUE(host.pilot_form);
    EXPECT_EQ(host.screen, Screen::PilotEditor);
}

}  // namespace
