// Tables of the rows and verbs: settings rows and their changes, the supply
// room's order, classes and details, dependency verdicts, the diagnostics
// page and its cut, and the text layout.
#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "desktop/menus/menus.hpp"
#include "desktop/menus/verbs.hpp"
#include "menus_rows_fixture.hpp"
#include "persistence/ship_rules.hpp"
#include "synthetic/legacy_save.hpp"
#include "support/mod_discovery.hpp"

namespace {

using desktop::Host;
using desktop::Screen;
using menus_test::Profile;
using menus_test::write_text;
using namespace menus_rows_test;
using Rows = std::vector<std::string>;

// Builds a ContentId from text such as "pkg:a", so the tables can name ids inline.
content::ContentId id(std::string_view text) { return content::ContentId(std::string(text)); }

// Sets the screen field directly instead of calling go(). rows() is then built for that screen
// with the rest of the host left exactly as the test arranged it.
Rows rows_on(Host& host, Screen screen) {
    host.screen = screen;
    return host.rows();
}

// ---- Settings ---------------------------------------------------------------------

struct AdjustCase {
    const char* name;
    std::function<void(persistence::Config&)> before;
    // Index into the options page: 0 is sprite scale, 14 is Return. 99 lies past every row.
    std::size_t row;
    std::int32_t direction;
    // What adjust_option returns. False is expected only for direction 0 and for rows that are not
    // settings.
    bool answer;
    // Applied to a copy of the starting config to form the expected result. When it equals before,
    // the config must not move at all.
    std::function<void(persistence::Config&)> after;
};

// The toggle rows (scanlines, fullscreen, borderless, 4:3 aspect, HD) flip their flag in both
// directions. From the defaults, aspect goes to false and the others go to true.
TEST(MenusAdjustOption, EveryRowBothWays) {
    const auto same = [](persistence::Config&) {};
    // Each helper returns a setter bound to a value, so one table row can describe both the
    // starting config and the expected one.
    const auto scale = [](std::uint64_t v) { return [v](persistence::Config& c) { c.scale = v; }; };
    const auto music = [](std::uint8_t v) { return [v](persistence::Config& c) { c.music_volume = v; }; };
    const auto channels = [](std::uint64_t v) { return [v](persistence::Config& c) { c.fx_channels = v; }; };
    const auto difficulty = [](std::uint32_t v) { return [v](persistence::Config& c) { c.difficulty = v; }; };
    const auto control = [](std::string v) { return [v](persistence::Config& c) { c.control = v; }; };
    const auto size = [](std::uint32_t w, std::uint32_t h) {
        return [w, h](persistence::Config& c) {
            c.width = w;
            c.height = h;
        };
    };
    // Cycled rows wrap at both ends. Scale runs 1..4, so right from 4 gives 1. Difficulty runs
    // 0..3. Channels run 1..8. Music goes right from 120 to 127, right from 127 to 0, and left
    // from 10 to 0. Effects start at 85 and step by 16, to 101 or 69. Controls cycle keyboard,
    // controller and mouse, and an unknown name moves right to mouse. Resolution flips between
    // 1280x720 and 1920x1080, and an unlisted size moves right to 1280x720.
    const std::vector<AdjustCase> cases = {
        {"no direction", same, 0, 0, false, same},
        {"scale right from 4", scale(4), 0, 1, true, scale(1)},
        {"scale left from 1", scale(1), 0, -1, true, scale(4)},
        {"scale right from 2", scale(2), 0, 1, true, scale(3)},
        {"scanlines left", same, 1, -1, true, [](persistence::Config& c) { c.scanlines = true; }},
        {"scanlines right", same, 1, 1, true, [](persistence::Config& c) { c.scanlines = true; }},
        {"fullscreen right", same, 2, 1, true, [](persistence::Config& c) { c.fullscreen = true; }},
        {"fullscreen left", same, 2, -1, true, [](persistence::Config& c) { c.fullscreen = true; }},
        {"borderless right", same, 3, 1, true, [](persistence::Config& c) { c.borderless = true; }},
        {"borderless left", same, 3, -1, true, [](persistence::Config& c) { c.borderless = true; }},
        {"aspect right", same, 4, 1, true, [](persistence::Config& c) { c.aspect_correct = false; }},
        {"aspect left", same, 4, -1, true, [](persistence::Config& c) { c.aspect_correct = false; }},
        {"music right from 120", music(120), 5, 1, true, music(127)},
        {"music right from 127", music(127), 5, 1, true, music(0)},
        {"music left from 0", music(0), 5, -1, true, music(127)},
        {"music left from 10", music(10), 5, -1, true, music(0)},
        {"effects right from 85", same, 6, 1, true, [](persistence::Config& c) { c.fx_volume = 101; }},
        {"effects left from 85", same, 6, -1, true, [](persistence::Config& c) { c.fx_volume = 69; }},
        {"controls unknown right", control("joystick"), 7, 1, true, control("mouse")},
        {"controls keyboard left", same, 7, -1, true, control("controller")},
        {"controls controller right", control("controller"), 7, 1, true, control("keyboard")},
        {"difficulty left from 0", difficulty(0), 8, -1, true, difficulty(3)},
        {"difficulty right from 3", difficulty(3), 8, 1, true, difficulty(0)},
        {"resolution small", same, 9, -1, true, size(1920, 1080)},
        {"resolution large", size(1920, 1080), 9, 1, true, size(1280, 720)},
        {"resolution other", size(1600, 900), 9, 1, true, size(1280, 720)},
        {"hd right", same, 10, 1, true, [](persistence::Config& c) { c.hd_mode = true; }},
        {"hd left", same, 10, -1, true, [](persistence::Config& c) { c.hd_mode = true; }},
        {"bindings row right", same, 11, 1, false, same},
        {"bindings row left", same, 11, -1, false, same},
        {"channels left from 1", channels(1), 12, -1, true, channels(8)},
        {"channels right from 8", channels(8), 12, 1, true, channels(1)},
        {"save row right", same, 13, 1, false, same},
        {"save row left", same, 13, -1, false, same},
        {"return row right", same, 14, 1, false, same},
        {"return row left", same, 14, -1, false, same},
        {"past the rows right", same, 99, 1, false, same},
        {"past the rows left", same, 99, -1, false, same},
    };
    for (const AdjustCase& c : cases) {
        SCOPED_TRACE(c.name);
        persistence::Config config;
        c.before(config);
        // The expected value starts as the same default config, and comparing the whole Config
        // shows no other field moved.
        persistence::Config expected = config;
        c.after(expected);
        EXPECT_EQ(desktop::adjust_option(config, c.row, c.direction), c.answer);
        EXPECT_EQ(config, expected);
    }
}

struct LabelCase {
    const char* name;
    std::function<void(persistence::Config&)> change;
    Screen screen;
    std::size_t row;
    std::string label;
};

TEST(MenusRows, OptionsAndBindingsLabels) {
    Profile profile;
    Host host = menus_rows_test::host(profile);
    const auto same = [](persistence::Config&) {};
    // Labels read off a default config: scanlines false, aspect true, music 85, 1280x720, HD off
    // and two effects channels. Controls are shown as stored, even an unknown name.
    const std::vector<LabelCase> cases = {
        {"scale 1", [](persistence::Config& c) { c.scale = 1; }, Screen::Options, 0, "Sprite scale: original"},
        {"scale 3", [](persistence::Config& c) { c.scale = 3; }, Screen::Options, 0, "Sprite scale: 3x crisp"},
        {"scanlines", same, Screen::Options, 1, "Scanlines: false"},
        {"aspect", same, Screen::Options, 4, "4:3 aspect: true"},
        {"music", same, Screen::Options, 5, "Music volume: 85"},
        {"controls as stored", [](persistence::Config& c) { c.control = "joystick"; }, Screen::Options, 7,
         "Controls: joystick"},
        {"difficulty", [](persistence::Config& c) { c.difficulty = 0; }, Screen::Options, 8, "Difficulty: Training"},
        {"resolution", same, Screen::Options, 9, "Resolution: 1280x720"},
        {"hd off", same, Screen::Options, 10, "HD art: off"},
        {"hd on, no pack loaded", [](persistence::Config& c) { c.hd_mode = true; }, Screen::Options, 10,
         "HD art: on (0 supplied)"},
        {"channels", same, Screen::Options, 12, "Effects channels: 2"},
        {"return", same, Screen::Options, 14, "Return"},
        {"up", same, Screen::Bindings, 0, "up: Up"},
        {"cycle answers to four keys", same, Screen::Bindings, 6, "cycle: Alt / Shift"},
        {"bomb on right shift", [](persistence::Config& c) { c.bindings["bomb"] = "Right Shift"; }, Screen::Bindings, 6,
         "cycle: Left Alt / Right Alt / Left Shift"},
        {"unknown key name", [](persistence::Config& c) { c.bindings["fire"] = "Nonsense Key"; }, Screen::Bindings, 4,
         "fire: Nonsense Key"},
        {"unbound", [](persistence::Config& c) { c.bindings.erase("special"); }, Screen::Bindings, 5,
         "special: unbound"},
        {"restore", same, Screen::Bindings, 8, "Restore default bindings"},
    };
    // The config is reset for each case, so one case's change never leaks into the next.
    for (const LabelCase& c : cases) {
        SCOPED_TRACE(c.name);
        host.config = persistence::Config{};
        c.change(host.config);
        const Rows rows = rows_on(host, c.screen);
        // The options page always has 15 rows and the bindings page 9, whatever the config holds.
        EXPECT_EQ(rows.size(), c.screen == Screen::Options ? 15u : 9u);
        ASSERT_LT(c.row, rows.size());
        // In the bindings cases, cycle's row lists only the keys left free. With bomb on Right
        // Shift, it names the other three sides one by one. A key name the host does not know is
        // shown as written, and an erased action reads "unbound".
        EXPECT_EQ(rows[c.row], c.label);
    }
}

// ---- Rows of the lists --------------------------------------------------------------

TEST(MenusRows, ListsAndTheirEdges) {
    Profile profile;
    Host host = menus_rows_test::host(profile);

    // With nothing installed, the mod manager shows only its two action rows.
    EXPECT_EQ(rows_on(host, Screen::Mods), (Rows{"Apply selections", "Rescan installed mods"}));
    host.go(Screen::LoadPilot);
    // No saves yet, so the load list holds only its two fixed rows.
    EXPECT_EQ(host.rows(), (Rows{"Create new pilot", "Import legacy pilot"}));
    for (const Screen empty : {Screen::Flight, Screen::Controls, Screen::Credits, Screen::Movie, Screen::ShopDetails,
                               Screen::PilotEditor, Screen::ImportLegacy}) {
        EXPECT_EQ(rows_on(host, empty), Rows{}) << desktop::screen_name(empty);
    }

    // Only the forward guns owned: SELL offers nothing.
    host.pilot.inventory = {{persistence::shop_item::forward_guns, 1}};
    host.shop_sell = true;
    // The forward guns never appear for sale (see the failure in InventoryChoicesAndSales), so
    // SELL shows only its mode row.
    EXPECT_EQ(rows_on(host, Screen::Shop), Rows{"Mode: SELL (switch)"});

    // Items the active mods no longer define come last, as stored.
    host.pilot.inventory = {{id("zz:gone"), 3},
                            {persistence::shop_item::energy, 75},
                            {id("aa:gone"), 1},
                            {id("base:dumb_missile"), 1},
                            {persistence::shop_item::forward_guns, 1}};
    host.pilot.selected = id("base:dumb_missile");
    // Known items come first in the order shown: forward guns, dumb missile, energy. The selected
    // weapon is marked [EQUIPPED]. Ids the registry lacks follow with an [UNAVAILABLE] prefix,
    // aa:gone before zz:gone.
    EXPECT_EQ(rows_on(host, Screen::Inventory), (Rows{"Forward Guns x1", "Dumb Missile x1 [EQUIPPED]", "Energy x75",
                                                      "[UNAVAILABLE] aa:gone x1", "[UNAVAILABLE] zz:gone x3"}));

    // Completed missions carry a mark, the others two blanks.
    host.pilot.completed = {drill_mission};
    const Rows missions = rows_on(host, Screen::MissionSelect);
    // A completed mission is marked "+ " and any other starts with two spaces, so the titles line
    // up.
    EXPECT_NE(std::find(missions.begin(), missions.end(), "+ Drill"), missions.end());
    EXPECT_TRUE(missions.front().starts_with("  ")) << missions.front();

    // A plan naming a mod that is gone shows its bare id.
    host.disable_plan = mod_selection::DisablePlan{{}, {"ghost"}};
    // The plan's second list names "ghost", which no installed mod matches, so the row shows the
    // id alone after the two choices.
    EXPECT_EQ(rows_on(host, Screen::ConfirmDisable),
              (Rows{"Yes, disable these mods", "Cancel - keep enabled", "Disable: ghost"}));

    // The pilot form, creating and editing.
    host.screen = Screen::Title;
    host.begin_pilot_form(true);
    host.type_pilot_text("Ann");
    // The active field carries the "_" cursor. Creating adds the Difficulty row, which reads
    // Veteran with the default config. The picture index is shown one-based out of 4.
    EXPECT_EQ(host.rows(), (Rows{"Name: Ann_", "Callsign: ", "ID picture: 1 / 4 (change)",
                                 "Difficulty: Veteran (change)", "Create pilot and enter hangar", "Cancel"}));
    host.pilot_form->creating = false;
    host.pilot_form->active_field = 1;
    host.pilot_form->picture = 3;
    // Editing drops the Difficulty row and relabels the confirm row. Picture 3 reads "4 / 4", and
    // the cursor has moved to the callsign.
    EXPECT_EQ(host.rows(), (Rows{"Name: Ann", "Callsign: _", "ID picture: 4 / 4 (change)", "Save pilot ID", "Cancel"}));

    // The game's saves in the legacy folder, by name.
    const synthetic::Bytes save = synthetic::LegacySave{}.bytes();
    write_text(profile.paths.legacy / "CHAR0003.FIL", std::string(save.begin(), save.end()));
    write_text(profile.paths.legacy / "char0001.fil", "ignored");
    // Only CHAR0003.FIL, with well-formed save bytes, is listed. The lowercase file holding plain
    // text is not.
    EXPECT_EQ(rows_on(host, Screen::ImportLegacy), Rows{"Import CHAR0003.FIL"});
}

TEST(MenusRows, ConfirmLoadWrapsItsLinesBelowTheTwoChoices) {
    Profile profile;
    Host host = menus_rows_test::host(profile);
    persistence::Pilot saved = host.pilot;
    saved.callsign = "BEE";
    saved.name = "Bea";
    saved.mods = {modding::ModPin{"a-mod-with-a-rather-long-identifier", "1.0.0", std::string(64, 'a')},
                  modding::ModPin{"another-missing-mod", "2.0.0", std::string(64, 'b')}};
    // A saved copy of the pilot that pins two mods not installed, written to slot 4, so loading it
    // must stop at the confirmation page.
    write_text(profile.slot_file(4), saved.to_json());
    host.request_pilot_load(4, Screen::Title);
    ASSERT_EQ(host.screen, Screen::ConfirmLoad);
    const Rows rows = host.rows();
    ASSERT_GE(rows.size(), 6u);
    EXPECT_EQ(rows[0], "Cancel - keep current pilot");
    EXPECT_EQ(rows[1], "Load anyway");
    EXPECT_EQ(rows[2], "Slot 0004: BEE / Bea");
    // The expected rows are rebuilt here: each compatibility message wrapped to 272 pixels, then
    // the fixed notice wrapped the same way.
    Rows wrapped;
    for (const std::string& line : host.pending_load->load.compatibility.messages()) {
        for (std::string& piece : desktop::wrap_text(host.font, line, 272)) wrapped.push_back(std::move(piece));
    }
    for (std::string& piece : desktop::wrap_text(host.font,
                                                 "Unavailable equipment and progression remain saved. Choose another "
                                                 "mission if needed. An original save backup is kept before writing "
                                                 "changes.",
                                                 272)) {
        wrapped.push_back(std::move(piece));
    }
    // More wrapped lines than messages plus the notice proves at least one line really was split.
    EXPECT_GT(wrapped.size(), host.pending_load->load.compatibility.mismatches.size() + 1);
    EXPECT_EQ(Rows(rows.begin() + 3, rows.end()), wrapped);
    // Every row, the two choices and the slot header included, must fit the 272-pixel width.
    for (const std::string& row : rows) EXPECT_LE(host.font.text_width(row), 272u) << row;
}

// ---- Supply room ---------------------------------------------------------------------------

TEST(MenusShop, OrderModesAndSelection) {
    Profile profile;
    Host host = menus_rows_test::host(profile);
    content::Registry& registry = host.active_mods.registry;
    // Inserted b before a; the shop list must still show them in id order.
    registry.items.emplace(id("pkg:b"), shop_item(id("pkg:b"), "Pkg B", 10));
    registry.items.emplace(id("pkg:a"), shop_item(id("pkg:a"), "Pkg A", 10));

    const std::vector<content::ContentId> items = host.items();
    // Eighteen game items, then pkg:a, pkg:b and the walk's two items, the last four sorted by id.
    ASSERT_EQ(items.size(), 18u + 4u);  // game items but salvage, then package items by id
    EXPECT_EQ(items.front(), persistence::shop_item::forward_guns);
    EXPECT_EQ(items[17], id("base:detect"));
    EXPECT_EQ(std::vector(items.end() - 4, items.end()),
              (std::vector<content::ContentId>{id("pkg:a"), id("pkg:b"), cheap_item, dear_item}));

    host.pilot.inventory = {{persistence::shop_item::forward_guns, 1},
                            {id("base:itembuy2"), 2},
                            {persistence::shop_item::energy, 75},
                            {id("pkg:b"), 0}};
    // pkg:b with a count of 0 is not owned, and the others come back in the shop's order rather
    // than as listed here.
    EXPECT_EQ(desktop::owned_items(host.pilot.inventory, registry),
              (std::vector<content::ContentId>{persistence::shop_item::forward_guns, persistence::shop_item::energy,
                                               id("base:itembuy2")}));

    // TAB keeps an owned item selected and falls back to the mode row otherwise.
    host.go(Screen::Shop);
    // Row 0 is the mode switch, so an item's row is its index in shop_ids plus one. An id that is
    // not listed gives one past the last item row.
    const auto row_of = [&](const content::ContentId& item) {
        const std::vector<content::ContentId> ids = host.shop_ids();
        return 1 + static_cast<std::size_t>(std::find(ids.begin(), ids.end(), item) - ids.begin());
    };
    host.selection = row_of(persistence::shop_item::energy);
    host.toggle_shop_mode();
    EXPECT_TRUE(host.shop_sell);
    const std::uint32_t resale = host.active_mods.registry.items.at(persistence::shop_item::energy).resale_price();
    // Switching to SELL keeps the cursor on Energy, now showing its resale price and the 75 owned.
    EXPECT_EQ(host.rows()[host.selection], fmt::format("Energy  ${}  x75", resale));
    host.toggle_shop_mode();
    EXPECT_EQ(host.rows()[host.selection].substr(0, 7), "Energy ");
    host.selection = row_of(id("pkg:a"));
    host.toggle_shop_mode();
    // pkg:a is not owned, so the SELL list lacks it and the cursor falls back to the mode row.
    EXPECT_EQ(host.selection, 0u);

    // Details open for an item row only; back finds the item again.
    host.shop_sell = false;
    host.selection = 0;
    // Row 0 is the mode switch, not an item, so no details page opens.
    host.open_shop_details();
    EXPECT_EQ(host.screen, Screen::Shop);
    host.selection = row_of(cheap_item);
    host.open_shop_details();
    EXPECT_EQ(host.screen, Screen::ShopDetails);
    EXPECT_EQ(host.shop_detail_item, cheap_item);
    EXPECT_EQ(host.rows().front(), "Walk Cheap");
    // Back returns to the shop with the cursor again on the item that was opened, found by its id.
    host.back();
    EXPECT_EQ(host.screen, Screen::Shop);
    EXPECT_EQ(host.selection, row_of(cheap_item));
}

struct InfoCase {
    const char* name;
    std::function<void(content::ItemDef&, content::WeaponDef&)> shape;
    std::string_view class_label;
    Rows details;
};

TEST(MenusShop, ClassesAndDetailLines) {
    Profile profile;
    // A preview host with a created pilot, so the info shows buy and sell checks for a real
    // inventory without writing to the profile.
    Host host = menus_rows_test::host(profile, true);
    host.create_pilot("Ann", "ACE", 0);
    const content::ContentId item_id = id("pkg:thing");
    const content::ContentId weapon_id = id("pkg:gun");
    const auto plain = [](content::ItemDef&, content::WeaponDef&) {};
    // Points the item at the test gun and lets the case shape that gun. A weapon item shows weapon
    // lines in place of capacity and purchase lines.
    const auto armed = [&](std::function<void(content::WeaponDef&)> weapon) {
        return [&, weapon](content::ItemDef& item, content::WeaponDef& gun) {
            item.weapon = weapon_id;
            weapon(gun);
        };
    };
    const auto weapon_default = [](content::WeaponDef&) {};
    // Class follows the item: plain is PASSIVE, legacy 11 is BOMB, consumable beats special, a
    // weapon makes it ALWAYS EQUIPPED, and a weapon plus special makes it SELECTABLE. A cooldown
    // of 12 reads 1.94/s, which is 23.33 divided by 12, while 0 reads 23.33/s. A weapon id the
    // registry lacks keeps the class but falls back to the item lines.
    const std::vector<InfoCase> cases = {
        {"passive", plain, "PASSIVE", {"Capacity 5", "Purchase adds 1"}},
        {"mega bomb",
         [](content::ItemDef& item, content::WeaponDef&) { item.legacy = 11; },
         "BOMB",
         {"Capacity 5", "Purchase adds 1"}},
        {"consumable special",
         [](content::ItemDef& item, content::WeaponDef&) { item.consumable = item.special = true; },
         "CONSUMABLE",
         {"Capacity 5", "Purchase adds 1"}},
        {"effects signed",
         [](content::ItemDef& item, content::WeaponDef&) {
             item.consumable = true;
             item.shield = -25;
             item.credits = 40;
             item.script = "scripts/thing.rhai";
         },
         "CONSUMABLE",
         {"Capacity 5", "Purchase adds 1", "Energy effect -25", "Credit effect +40", "Scripted item effects"}},
        {"positive energy",
         [](content::ItemDef& item, content::WeaponDef&) { item.shield = 25; },
         "PASSIVE",
         {"Capacity 5", "Purchase adds 1", "Energy effect +25"}},
        {"always equipped, cooldown 0",
         armed(weapon_default),
         "ALWAYS EQUIPPED",
         {"Targets: air", "Damage 3 / hit", "Cycle 0 ticks (23.33/s)", "Straight"}},
        {"selectable homing, scripted",
         [&](content::ItemDef& item, content::WeaponDef& gun) {
             armed([](content::WeaponDef& w) {
                 w.cooldown = 12;
                 w.behavior = content::WeaponBehavior::Homing;
                 w.target = content::Target::All;
                 w.script = "scripts/gun.rhai";
             })(item, gun);
             item.special = true;
         },
         "SELECTABLE",
         {"Targets: air + ground", "Damage 3 / hit", "Cycle 12 ticks (1.94/s)", "Homing / scripted"}},
        {"energy grab, custom discharge",
         armed([](content::WeaponDef& w) {
             w.legacy = 10;
             w.target = content::Target::Ground;
             w.behavior = content::WeaponBehavior::Scripted;
             w.script = "scripts/gun.rhai";
         }),
         "ALWAYS EQUIPPED",
         {"Targets: ground", "Damage 1; drains guns", "Cycle 0 ticks (23.33/s)", "Custom discharge"}},
        {"weapon the registry lacks",
         [](content::ItemDef& item, content::WeaponDef&) { item.weapon = id("pkg:none"); },
         "ALWAYS EQUIPPED",
         {"Capacity 5", "Purchase adds 1"}},
    };
    const content::Registry original = host.active_mods.registry;
    for (const InfoCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The registry is restored before each case so the emplace calls below find both ids free.
        // Otherwise the previous case's item and gun would stay in place.
        host.active_mods.registry = original;
        content::ItemDef item = shop_item(item_id, "Thing", 1000);
        content::WeaponDef weapon;
        weapon.id = weapon_id;
        weapon.name = "Gun";
        weapon.damage = 3;
        c.shape(item, weapon);
        host.active_mods.registry.items.emplace(item_id, item);
        host.active_mods.registry.weapons.emplace(weapon_id, weapon);
        const desktop::ShopInfo info = host.shop_info(item_id);
        EXPECT_EQ(info.class_label, c.class_label);
        EXPECT_EQ(info.details, c.details);
        // The description comes from the walk's shop_item helper and is the same for every case.
        EXPECT_EQ(info.description, "Made for the walk.");
    }

    // A blank description gives way to the class usage.
    host.active_mods.registry = original;
    content::ItemDef blank = shop_item(item_id, "Thing", 1000);
    // Whitespace only, so the description counts as blank and the usage text for a passive item
    // takes its place.
    blank.description = " \t\n";
    host.active_mods.registry.items.emplace(item_id, blank);
    desktop::ShopInfo info = host.shop_info(item_id);
    EXPECT_EQ(info.description, "Active while owned; no weapon selection needed.");
    EXPECT_EQ(info.usage, info.description);
    EXPECT_EQ(info.buy_check, "Ready");
    EXPECT_EQ(info.sell_check, "item is not owned");
    // An id with no item throws from shop_info. The details screen below instead shows no rows for
    // such an id.
    EXPECT_EQ(failure_of([&] { host.shop_info(id("pkg:nothing")); }), "unknown shop item");
}

TEST(MenusShop, SuperShieldPageAndTheDetailsRows) {
    Profile profile;
    Host host = menus_rows_test::host(profile, true);
    host.create_pilot("Ann", "ACE", 0);
    const content::ItemDef& shield = host.active_mods.registry.items.at(persistence::shop_item::super_shield);
    const desktop::ShopInfo info = host.shop_info(persistence::shop_item::super_shield);
    // The super shield gets its own page: modules owned out of 5, the active charge, the fresh
    // charge from the item's initial_count, and a note on reserves.
    EXPECT_EQ(info.details, (Rows{"Modules 0 / 5", "Active charge 0",
                                  fmt::format("Fresh charge {}", shield.initial_count), "Reserves equip in order"}));
    EXPECT_EQ(info.owned, 0u);
    EXPECT_EQ(info.slots_used, host.pilot.inventory.size());
    // Resale is half the price, using integer division.
    EXPECT_EQ(info.resale, shield.price / 2);

    host.shop_detail_item = persistence::shop_item::super_shield;
    const Rows rows = rows_on(host, Screen::ShopDetails);
    ASSERT_GE(rows.size(), 9u);
    EXPECT_EQ(rows[0], shield.name);
    EXPECT_EQ(rows[1], "PASSIVE");
    EXPECT_EQ(rows[2], fmt::format("Buy ${} / resale ${}", shield.price, shield.price / 2));
    // The header rows are the name, the class, the prices, and the owned count against the 20
    // inventory slots. The last row gives the SELL check.
    EXPECT_EQ(rows[3], fmt::format("Owned 0 / inventory {} of 20 slots", host.pilot.inventory.size()));
    EXPECT_EQ(rows.back(), "SELL: item is not owned");
    // Detail rows must fit 274 pixels, slightly wider than the 272 used by the confirmation page.
    for (const std::string& row : rows) EXPECT_LE(host.font.text_width(row), 274u) << row;

    host.shop_detail_item = id("pkg:nothing");
    // An item the registry does not define shows an empty page rather than throwing.
    EXPECT_EQ(host.rows(), Rows{});
}

TEST(MenusShop, InventoryChoicesAndSales) {
    Profile profile;
    Host host = menus_rows_test::host(profile, true);
    host.create_pilot("Ann", "ACE", 0);
    host.pilot.inventory[id("base:dumb_missile")] = 1;
    host.pilot.inventory[id("base:detect")] = 1;
    host.go(Screen::Inventory);
    ASSERT_EQ(host.rows(), (Rows{"Forward Guns x1", "Dumb Missile x1", "Energy x75", "Detect x1"}));
    host.selection = 1;
    // Choosing a selectable weapon row equips it, and the next listing marks it [EQUIPPED].
    EXPECT_TRUE(host.choose());
    EXPECT_EQ(host.status, "Weapon equipped");
    EXPECT_EQ(host.pilot.selected, id("base:dumb_missile"));
    host.selection = 0;
    EXPECT_TRUE(host.choose());
    EXPECT_EQ(host.status, "Primary equipment is always active");

    // Selling the last unit of the last row moves the selection onto the new last row.
    host.selection = 2;
    host.sell_inventory();
    EXPECT_EQ(host.status, "Sale complete");
    // Selling at the Energy row takes 75 down to 50, and the cursor stays on that row.
    EXPECT_EQ(host.rows()[2], "Energy x50");
    EXPECT_EQ(host.selection, 2u);
    host.selection = 3;
    // Detect has a single unit, so selling it removes the row. The cursor, past the end now, moves
    // to the new last row, 2.
    host.sell_inventory();
    EXPECT_EQ(host.rows(), (Rows{"Forward Guns x1", "Dumb Missile x1 [EQUIPPED]", "Energy x50"}));
    EXPECT_EQ(host.selection, 2u);
    host.selection = 0;
    EXPECT_EQ(failure_of([&] { host.sell_inventory(); }), "essential ship equipment cannot be sold");
    host.selection = 7;
    // A selection past the rows sells nothing and does not throw.
    EXPECT_EQ(failure_of([&] { host.sell_inventory(); }), "ok");
}

// ---- Mod manager ------------------------------------------------------------------------------

struct DependencyCase {
    const char* name;
    std::map<std::string, std::string> dependencies;
    Rows lines;
};

TEST(MenusMods, DependencyVerdicts) {
    // "lib" has the default version 1.0.0, "beta" is a pre-release and "odd" has a two-part
    // version. Only "lib" is enabled.
    const modding::Discovery discovery = test_support::installed_mods({
        {"lib"},
        {"beta", {}, {}, "1.2.0-beta.1"},
        {"odd", {}, {}, "1.0"},
    });
    const std::vector<std::string> enabled = {"lib"};
    // A verdict is MISSING, enabled, DISABLED (installed and matching but not enabled) or VERSION
    // MISMATCH. A mismatch also covers a requirement or a version that does not parse. A
    // pre-release matches only when the range names a pre-release of the same 1.2.0, so
    // 1.2.0-alpha passes and 1.1.0-alpha does not. Lines come in dependency id order, "gone"
    // before "lib".
    const std::vector<DependencyCase> cases = {
        {"none", {}, {"Dependencies: none"}},
        {"missing", {{"gone", "^1"}}, {"Requires gone ^1: MISSING"}},
        {"enabled", {{"lib", "^1.0"}}, {"Requires lib ^1.0: installed 1.0.0 enabled"}},
        {"too old", {{"lib", ">=1.1"}}, {"Requires lib >=1.1: installed 1.0.0 VERSION MISMATCH"}},
        {"requirement does not parse", {{"lib", "one"}}, {"Requires lib one: installed 1.0.0 VERSION MISMATCH"}},
        {"version does not parse", {{"odd", "*"}}, {"Requires odd *: installed 1.0 VERSION MISMATCH"}},
        {"pre-release against a release range",
         {{"beta", "^1.0"}},
         {"Requires beta ^1.0: installed 1.2.0-beta.1 VERSION MISMATCH"}},
        {"pre-release named by the range",
         {{"beta", ">=1.2.0-alpha"}},
         {"Requires beta >=1.2.0-alpha: installed 1.2.0-beta.1 DISABLED"}},
        {"pre-release of another patch",
         {{"beta", ">=1.1.0-alpha"}},
         {"Requires beta >=1.1.0-alpha: installed 1.2.0-beta.1 VERSION MISMATCH"}},
        {"in id order",
         {{"lib", "*"}, {"gone", "*"}},
         {"Requires gone *: MISSING", "Requires lib *: installed 1.0.0 enabled"}},
    };
    for (const DependencyCase& c : cases) {
        SCOPED_TRACE(c.name);
        modding::Manifest manifest;
        manifest.id = "mine";
        manifest.dependencies = c.dependencies;
        EXPECT_EQ(desktop::dependency_lines(manifest, discovery, enabled), c.lines);
    }
}

TEST(MenusMods, DiagnosticsCutAndDebugForm) {
    const std::string long_line(120, 'x');
    const Rows cut = desktop::cut_lines({long_line, "", "short"}, 52);
    // 120 characters cut at 52 give 52, 52 and 16. The empty line yields no row.
    EXPECT_EQ(cut, (Rows{std::string(52, 'x'), std::string(52, 'x'), std::string(16, 'x'), "short"}));
    // Scalars, not bytes: 53 two-byte letters are one row of 52 and one of 1.
    std::string umlauts;
    for (int i = 0; i < 53; ++i) umlauts += "\xC3\xBC";
    const Rows pieces = desktop::cut_lines({umlauts}, 52);
    ASSERT_EQ(pieces.size(), 2u);
    // 52 two-byte scalars make 104 bytes. The 53rd goes alone onto the second row.
    EXPECT_EQ(pieces[0].size(), 104u);
    EXPECT_EQ(pieces[1], "\xC3\xBC");
    // A stray byte counts as one and is kept as it is.
    EXPECT_EQ(desktop::cut_lines({"ab\xFF"
                                  "cd"},
                                 3),
              (Rows{"ab\xFF", "cd"}));

    // Quote and backslash are escaped with a backslash, and line feed, return and tab get their
    // short escapes.
    EXPECT_EQ(desktop::debug_quoted("plain"), "\"plain\"");
    EXPECT_EQ(desktop::debug_quoted("a\"b\\c"), "\"a\\\"b\\\\c\"");
    EXPECT_EQ(desktop::debug_quoted("\n\r\t"), "\"\\n\\r\\t\"");
    EXPECT_EQ(desktop::debug_quoted(std::string("\x01\x1B\x7F", 3)), "\"\\u{1}\\u{1b}\\u{7f}\"");
    // U+0085 is a control character and is escaped, while the printable é stays as its two UTF-8
    // bytes.
    EXPECT_EQ(desktop::debug_quoted("\xC2\x85 \xC3\xA9"), "\"\\u{85} \xC3\xA9\"");
}

TEST(MenusMods, DiagnosticsPage) {
    Profile profile;
    Host host = menus_rows_test::host(profile);
    // Each entry is id, dependencies, conflicts. "b" needs "a" ^1 and "gone" >=2, and conflicts
    // with "c".
    host.discovery = test_support::installed_mods({
        {"a"},
        {"b", {{"a", "^1"}, {"gone", ">=2"}}, {"c"}},
    });
    host.discovery.installed.at("b").manifest.description = "Bee things";
    host.discovery.problems = {"mods/broken: invalid manifest"};
    host.mod_order = {"a", "b"};
    host.status = "Mods applied";
    host.go(Screen::Mods);
    // Rows 0 and 1 are Apply and Rescan, then the packages by id, so row 3 is "b". The row is kept
    // in mod_selection for the way back.
    host.selection = 3;
    host.open_diagnostics();
    EXPECT_EQ(host.diagnostics_mod, "b");
    EXPECT_EQ(host.diagnostics_return, Screen::Mods);
    EXPECT_EQ(host.mod_selection, 3u);
    // The page starts with the status line, then the focused mod's header, description, dependency
    // and conflict lines and its priority, 2 of 2. Scan problems follow, and lines longer than 52
    // scalars are cut, so the HD note splits mid-word. Nothing has been applied, so the active
    // order is empty.
    EXPECT_EQ(
        host.rows(),
        (Rows{"Mods applied", "b 1.0.0 / API 1", "Bee things", "Requires a ^1: installed 1.0.0 enabled",
              "Requires gone >=2: MISSING", "Conflicts: c", "Requested load priority: 2 / 2 (later overrides win)",
              "mods/broken: invalid manifest", "HD pack not loaded; enable HD art in Options to insp", "ect it",
              "Active order: ", "Pending order: a, b", "a 1.0.0: ", "Dependencies: {}; conflicts: []",
              "b 1.0.0: Bee things", "Dependencies: {\"a\": \"^1\", \"gone\": \">=2\"}; conflicts:", " [\"c\"]"}));
    // The diagnostics page has no package rows, so opening again changes nothing.
    host.open_diagnostics();  // on the page itself: nothing
    EXPECT_EQ(host.diagnostics_mod, "b");
    host.back();
    EXPECT_EQ(host.screen, Screen::Mods);
    EXPECT_EQ(host.selection, 3u);

    // From the Apply row no package is focused.
    host.selection = 0;
    host.open_diagnostics();
    // Row 0 is Apply, not a package, so the page opens without a focused mod.
    EXPECT_EQ(host.diagnostics_mod, std::nullopt);
}

TEST(MenusMods, PriorityRescanAndAnApplyDuringAMission) {
    Profile profile;
    Host host = menus_rows_test::host(profile);
    host.create_pilot("Ann", "ACE", 0);
    host.discovery = test_support::installed_mods({{"a"}, {"b"}, {"c"}});
    host.mod_order = {"a", "c"};
    host.go(Screen::Mods);
    // Rows: 0 Apply, 1 Rescan, 2 a, 3 b, 4 c. Moving the last entry later has nowhere to go, so
    // the status stays.
    host.selection = 4;  // c, last in the order
    host.status = "before";
    host.adjust(1);
    EXPECT_EQ(host.status, "before");
    host.selection = 3;  // b, not selected
    // "b" is not in the order, so moving it does nothing.
    host.adjust(-1);
    EXPECT_EQ(host.mod_order, (Rows{"a", "c"}));
    host.selection = 4;
    host.adjust(-1);
    // "c" moves ahead of "a". The cursor stays on row 4 because the rows keep their id order.
    EXPECT_EQ(host.mod_order, (Rows{"c", "a"}));
    EXPECT_EQ(host.status, "Load priority 1 / 2; later overrides win");
    EXPECT_EQ(host.selection, 4u);

    // Deselecting what nothing needs changes the order at once.
    EXPECT_TRUE(host.choose());
    // "a" does not require "c", so deselecting it takes effect in the order at once, without the
    // disable-confirmation page.
    EXPECT_EQ(host.status, "Deselected c. Choose Apply selections");
    EXPECT_EQ(host.mod_order, Rows{"a"});

    // During a paused mission Apply only stores the selection.
    host.mod_order = {};
    host.start(host.pilot.mission);
    host.go(Screen::Mods);
    host.selection = 0;
    host.config.enabled_mods = {"x"};
    EXPECT_TRUE(host.choose());
    EXPECT_EQ(host.status, "Changes pending until the main menu");
    // During a flight the enabled list in memory is set to the selection, here empty, but the file
    // on disk is left alone and the world keeps running.
    EXPECT_EQ(host.config.enabled_mods, Rows{});
    EXPECT_TRUE(persistence::Config::load(profile.paths).enabled_mods.empty());
    EXPECT_TRUE(host.world);

    // A rescan reads the folder again and reports its problems.
    std::filesystem::create_directories(profile.mods() / "broken");
    host.selection = 1;
    EXPECT_TRUE(host.choose());
    EXPECT_TRUE(host.discovery.installed.empty());
    EXPECT_EQ(host.status, fmt::format("{}", fmt::join(host.discovery.problems, "; ")));
    EXPECT_FALSE(host.status.empty());
}

// ---- Game-save import ------------------------------------------------------------------------

TEST(MenusImport, IntoTheLowestFreeSlot) {
    Profile profile;
    Host host = menus_rows_test::host(profile);
    host.go(Screen::LoadPilot);
    host.selection = 1;
    EXPECT_TRUE(host.choose());
    EXPECT_EQ(host.screen, Screen::ImportLegacy);
    // Row 1 of the load list opens the import page. With no saves present, the status names the
    // folder it searched.
    EXPECT_EQ(host.status, fmt::format("No CHARxxxx.FIL pilots in {}", profile.paths.legacy.string()));

    synthetic::LegacySave save;
    const synthetic::Bytes bytes = save.bytes();
    write_text(profile.paths.legacy / "CHAR0002.FIL", std::string(bytes.begin(), bytes.end()));
    // Slot 0 holds a file and slot 1 a link to a file that does not exist. The import lands in
    // slot 1, so the dangling link counts as free.
    write_text(profile.slot_file(0), "taken");
    std::filesystem::create_symlink(profile.root.path() / "nowhere.json", profile.slot_file(1));
    host.selection = 0;
    EXPECT_TRUE(host.choose());
    EXPECT_EQ(host.status, "Imported ACE into slot 0001");
    EXPECT_EQ(host.screen, Screen::Hangar);
    EXPECT_EQ(host.slot, 1u);
    // The link is replaced by a regular file, and its target is never created.
    EXPECT_FALSE(std::filesystem::is_symlink(profile.slot_file(1)));
    EXPECT_FALSE(std::filesystem::exists(profile.root.path() / "nowhere.json"));
    // The written slot reads back as the pilot in memory, and the settings take the imported
    // pilot's difficulty.
    EXPECT_EQ(persistence::Pilot::from_json(menus_test::read_text(profile.slot_file(1))), host.pilot);
    EXPECT_EQ(host.config.difficulty, host.pilot.difficulty);

    // With every slot taken nothing changes.
    for (std::uint32_t n = 2; n < 1000; ++n) write_text(profile.slot_file(n), "taken");
    const persistence::Pilot before = host.pilot;
    host.go(Screen::ImportLegacy);
    EXPECT_EQ(failure_of([&] { host.choose(); }), "all pilot slots are occupied");
    EXPECT_EQ(host.pilot, before);
    EXPECT_EQ(host.screen, Screen::ImportLegacy);
}

// ---- Text layout --------------------------------------------------------------------------------

// Every glyph 3 pixels wide, so every character advances 4 and "..." 12.
render::BitmapFont even_font() {
    render::BitmapFont font;
    font.widths.fill(3);
    font.height = 8;
    return font;
}

struct FitCase {
    std::string text;
    std::int64_t width;
    std::string fitted;
};

TEST(MenusText, FitText) {
    const render::BitmapFont font = even_font();
    // Six characters at 4 each are 24, so 24 fits. At 23, "abc..." would need 24, so "ab..." at 20
    // is used. At 19 only "a..." (16) fits. With no room at all, the ellipsis alone is kept, while
    // empty text stays empty. In the last case, "a…" plus the ellipsis is 4 + 12 + 12 = 28.
    const std::vector<FitCase> cases = {
        {"abcdef", 24, "abcdef"},  // exactly the width: unchanged
        {"abcdef", 23, "ab..."},
        {"abcdef", 20, "ab..."},
        {"abcdef", 19, "a..."},
        {"abcdef", 0, "..."},
        {"", 0, ""},
        {"\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC", 16, "\xC3\xBC..."},  // by character, never inside one
        {"a\xE2\x80\xA6zzzz", 28, "a\xE2\x80\xA6..."},                    // the ellipsis counts as three full stops
    };
    for (const FitCase& c : cases) {
        EXPECT_EQ(desktop::fit_text(font, c.text, c.width), c.fitted) << c.text << " in " << c.width;
    }
}

struct WrapCase {
    std::string text;
    std::int64_t width;
    Rows lines;
};

TEST(MenusText, WrapText) {
    const render::BitmapFont font = even_font();
    // Any run of white space becomes one space, and leading and trailing space is dropped. With
    // width 20, five 4-pixel characters fit a line, so "abcdefghijk" breaks after each fifth. In
    // "abc" each character is wider than the line, so each stands alone.
    const std::vector<WrapCase> cases = {
        {"", 100, {}},
        {" \t\n ", 100, {}},
        {"a  b", 100, {"a b"}},
        {"a\nb", 100, {"a b"}},                                 // a line feed is only a separator
        {"one two three", 28, {"one two", "three"}},            // "one two" is exactly 28
        {"hi abcdefghijk", 20, {"hi", "abcde", "fghij", "k"}},  // a long word is broken between characters
        {"abc", 2, {"a", "b", "c"}},                            // a character wider than the line stands alone
        {"a\xC2\xA0"
         "b\xE3\x80\x80"
         "c",
         100,
         {"a b c"}},  // no-break and ideographic spaces separate
        {"a\xE2\x80\x8B"
         "b",
         100,
         {"a\xE2\x80\x8B"
          "b"}},  // a zero-width space is not white space
        {"  lead and trail  ", 100, {"lead and trail"}},
    };
    for (const WrapCase& c : cases) {
        EXPECT_EQ(desktop::wrap_text(font, c.text, c.width), c.lines) << c.text << " in " << c.width;
    }
}

TEST(MenusText, ClosestTakesTheLowestIndexOnTies) {
    assets::Palette palette{};
    // Entry i has red i with green and blue 0, so pure red 200 matches index 200 exactly.
    for (std::size_t i = 0; i < 256; ++i) palette[3 * i] = static_cast<std::uint8_t>(i);  // reds 0..255
    EXPECT_EQ(desktop::closest(palette, 200, 0, 0), 200);
    for (const std::size_t i : {3, 7}) {
        palette[3 * i] = 12;
        palette[3 * i + 1] = 20;
        palette[3 * i + 2] = 27;
    }
    // Indices 3 and 7 hold the same colour; the tie goes to the lower index, 3.
    EXPECT_EQ(desktop::closest(palette, 12, 20, 27), 3);
    // White is nearest to (255, 0, 0), index 255, since every other entry is darker in red or
    // equally far in green and blue.
    EXPECT_EQ(desktop::closest(palette, 255, 255, 255), 255);
}

}  // namespace
