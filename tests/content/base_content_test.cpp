/*
 * Tests `Registry::base`, which builds every base-game definition from an opened game-data
 * catalog. Items and weapons come from the legacy object and weapon tables. Enemies come from
 * enemy library records and their pictures, and missions from level files with their spawns, tiles
 * and layout. Missions are chained into one campaign per sector. Data sets come from
 * `odd_game_data::set()` and are altered case by case to show which gaps only leave definitions
 * out and which fail the build, with the exact error chain.
 */
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "assets/catalog.hpp"
#include "assets/catalog_names.hpp"
#include "content/registry.hpp"
#include "core/error.hpp"
#include "legacy_tables/legacy_tables.hpp"
#include "support/odd_game_data.hpp"
#include "synthetic/game_data_set.hpp"

namespace {

using content::ContentId;
using content::Registry;
using synthetic::GameDataSet;

// Writes the set to disk, opens it as a catalog and builds the base registry.
Registry build(const GameDataSet& set) {
    const auto data = set.write();
    return Registry::base(data.open());
}

// The chain of the error that building throws, or empty when it builds.
std::vector<std::string> build_failure(const GameDataSet& set) {
    try {
        build(set);
        return {};
    } catch (const core::Error& error) {
        // The chain lists messages from outer context to inner cause, as in {"sprite 102b0",
        // "truncated 32-bit field"} below.
        return error.chain();
    }
}

template <typename Map>
std::vector<std::string> keys(const Map& map) {
    std::vector<std::string> out;
    // Compared with sorted lists below, so these maps iterate in ID order.
    for (const auto& [id, def] : map) out.push_back(id.str());
    return out;
}

// For example (2, 5) gives "base:sector_2_wave_5".
std::string mission_id(std::size_t s, std::size_t w) { return fmt::format("base:sector_{}_wave_{}", s, w); }

const content::MissionDef& mission(const Registry& r, std::size_t s, std::size_t w) {
    return r.missions.at(ContentId(mission_id(s, w)));
}

TEST(BaseContent, CompleteDataSetGivesEveryDefinition) {
    const auto data = odd_game_data::set().write();
    const assets::Catalog catalog = data.open();
    const Registry registry = Registry::base(catalog);

    std::vector<std::string> items;
    std::vector<std::string> weapons;
    for (const auto& row : legacy_tables::objects()) items.emplace_back(row.id);
    // Weapon IDs drop the first five characters of the table ID and add "base:projectile_". The
    // enemy bullet has no table row.
    for (const auto& row : legacy_tables::weapons()) weapons.push_back("base:projectile_" + std::string(row.id.substr(5)));
    weapons.emplace_back("base:enemy_bullet");
    std::sort(items.begin(), items.end());
    std::sort(weapons.begin(), weapons.end());
    EXPECT_EQ(keys(registry.items), items);
    // 24 items and 16 weapons: 15 table weapons plus the enemy bullet.
    EXPECT_EQ(items.size(), 24u);
    EXPECT_TRUE(registry.items.contains(ContentId("base:forward_guns")));
    EXPECT_TRUE(registry.items.contains(ContentId("base:itembuy6")));
    EXPECT_EQ(keys(registry.weapons), weapons);
    EXPECT_EQ(weapons.size(), 16u);
    EXPECT_EQ(keys(registry.enemies),
              (std::vector<std::string>{"base:enemy_0_0", "base:enemy_0_1", "base:enemy_0_2", "base:enemy_1_0",
                                        "base:enemy_1_1", "base:enemy_2_0", "base:enemy_2_1", "base:enemy_3_0"}));
    EXPECT_EQ(registry.missions.size(), 27u);
    EXPECT_EQ(keys(registry.campaigns), (std::vector<std::string>{"base:sector_1", "base:sector_2", "base:sector_3"}));
    EXPECT_TRUE(registry.sounds.empty());
    EXPECT_TRUE(registry.music.empty());
    EXPECT_TRUE(registry.overrides.empty());
    // 78 owners, one for every item, weapon, enemy, mission and campaign, all of them "base".
    EXPECT_EQ(registry.owners.size(), 24u + 16u + 8u + 27u + 3u);
    for (const auto& [id, owner] : registry.owners) EXPECT_EQ(owner, "base") << id.str();
    EXPECT_EQ(registry.roots, (std::map<std::string, std::filesystem::path>{{"base", catalog.root()}}));

    for (std::size_t s = 1; s <= 3; ++s) {
        std::vector<ContentId> waves;
        // Waves 1 to 8 point to the next wave and wave 9 ends the chain. The campaign lists the
        // waves in order.
        for (std::size_t w = 1; w <= 9; ++w) {
            waves.emplace_back(mission_id(s, w));
            const auto& m = mission(registry, s, w);
            if (w < 9) {
                EXPECT_EQ(m.next, ContentId(mission_id(s, w + 1)));
            } else {
                EXPECT_FALSE(m.next.has_value());
            }
        }
        EXPECT_EQ(registry.campaigns.at(ContentId(fmt::format("base:sector_{}", s))).missions, waves);
    }
    // The same game data always yields the same registry.
    EXPECT_TRUE(Registry::base(catalog) == registry);
}

TEST(BaseContent, ItemsFollowTheObjectTable) {
    const auto data = odd_game_data::set().write();
    const assets::Catalog catalog = data.open();
    const Registry registry = Registry::base(catalog);
    for (const auto& row : legacy_tables::objects()) {
        const content::ItemDef& item = registry.items.at(ContentId(std::string(row.id)));
        // The legacy index `g` alone decides the derived fields: consumable only at 11, shield 100
        // at 15 and 25 at 16, credits equal to the price from 18 up, and a weapon link up to 14.
        const std::uint32_t g = row.index;
        SCOPED_TRACE(item.id.str());
        EXPECT_EQ(item.name, row.name);
        EXPECT_EQ(item.price, row.price);
        EXPECT_EQ(item.max_count, row.max_count);
        EXPECT_EQ(item.initial_count, row.per_purchase);
        EXPECT_EQ(item.special, row.special);
        EXPECT_EQ(item.legacy, g);
        EXPECT_EQ(item.consumable, g == 11);
        EXPECT_EQ(item.shield, g == 15 ? 100 : g == 16 ? 25 : 0);
        EXPECT_EQ(item.credits, g >= 18 ? row.price : 0u);
        if (g <= 14) {
            // The item's weapon uses the same ID rule as the weapon list.
            EXPECT_EQ(item.weapon, ContentId("base:projectile_" + std::string(row.id.substr(5))));
        } else {
            EXPECT_FALSE(item.weapon.has_value());
        }
        if (g >= 18) {
            EXPECT_EQ(item.description, "Valuable salvage collected during a mission for credits.");
        }
        const assets::Sprite picture = catalog.sprite(row.art);
        ASSERT_TRUE(item.art.has_value());
        EXPECT_EQ(item.art->asset, row.art);
        // The logical size is the real size of the table picture in the catalog.
        EXPECT_EQ(item.art->logical_width, picture.width);
        EXPECT_EQ(item.art->logical_height, picture.height);
        EXPECT_EQ(item.art->frames, row.frames);
        EXPECT_FALSE(item.art->png || item.art->hd_png || item.art->nearest);
    }
    EXPECT_EQ(registry.items.at(ContentId("base:forward_guns")).description,
              "Paired forward guns. Fire automatically with the main fire control and strike air or ground targets.");
    EXPECT_EQ(registry.items.at(ContentId("base:detect")).description,
              "Always-equipped damage detector. Shows a scanning target-health display during flight.");
}

TEST(BaseContent, WeaponsFollowTheWeaponTable) {
    const auto data = odd_game_data::set().write();
    const assets::Catalog catalog = data.open();
    const Registry registry = Registry::base(catalog);
    using B = content::WeaponBehavior;
    using T = content::Target;
    // Indexed by the row's legacy index, one pair per table weapon (15 rows).
    const std::vector<std::pair<B, T>> expected = {
        {B::Straight, T::All},     {B::Straight, T::Air},  {B::Homing, T::All},  {B::Straight, T::All},
        {B::Homing, T::All},       {B::Beam, T::Air},      {B::Spread, T::Air},  {B::Homing, T::Air},
        {B::Homing, T::Ground},    {B::Bomb, T::Ground},   {B::EnergyGrab, T::Air}, {B::Bomb, T::All},
        {B::Beam, T::All},         {B::Beam, T::All},      {B::Beam, T::All},
    };
    for (const auto& row : legacy_tables::weapons()) {
        const auto& weapon = registry.weapons.at(ContentId("base:projectile_" + std::string(row.id.substr(5))));
        SCOPED_TRACE(weapon.id.str());
        EXPECT_EQ(weapon.name, row.name);
        EXPECT_EQ(weapon.behavior, expected[row.index].first);
        EXPECT_EQ(weapon.target, expected[row.index].second);
        EXPECT_EQ(weapon.damage, static_cast<std::int32_t>(row.damage));
        EXPECT_EQ(weapon.speed, static_cast<std::int32_t>(row.speed));
        EXPECT_EQ(weapon.cooldown, row.cooldown);
        EXPECT_EQ(weapon.legacy, row.index);
        const std::vector<content::Point> offsets =
            row.index == 0 ? std::vector<content::Point>{{-13, 0}, {13, 0}} : std::vector<content::Point>{{0, 0}};
        EXPECT_EQ(weapon.offsets, offsets);
        // A table art of 0 means the weapon has no art.
        if (row.art == 0) {
            EXPECT_FALSE(weapon.art.has_value());
        } else {
            ASSERT_TRUE(weapon.art.has_value());
            const assets::Sprite picture = catalog.sprite(row.art);
            EXPECT_EQ(weapon.art->asset, row.art);
            EXPECT_EQ(weapon.art->logical_width, picture.width);
            EXPECT_EQ(weapon.art->logical_height, picture.height);
            EXPECT_EQ(weapon.art->frames, row.frames);
        }
    }
    // The enemy bullet is fixed rather than read from a table, so its whole definition is compared
    // at once.
    content::WeaponDef bullet;
    bullet.id = ContentId("base:enemy_bullet");
    bullet.name = "Enemy cannon";
    bullet.damage = 3;
    bullet.speed = 4;
    bullet.cooldown = 12;
    bullet.behavior = B::Straight;
    bullet.target = T::All;
    bullet.art = content::Art{};
    bullet.art->asset = 66006;
    bullet.art->logical_width = 8;
    bullet.art->logical_height = 8;
    bullet.art->frames = 2;
    bullet.offsets = {{0, 0}};
    EXPECT_EQ(registry.weapons.at(bullet.id), bullet);
}

TEST(BaseContent, EnemiesFromLibraryRecords) {
    const GameDataSet set = odd_game_data::set();
    const auto data = set.write();
    const Registry registry = Registry::base(data.open());

    const auto& gunner = registry.enemies.at(ContentId("base:enemy_0_0"));
    EXPECT_EQ(gunner.name, "E1_0.PIC");
    EXPECT_EQ(gunner.health, 20);
    EXPECT_EQ(gunner.speed, 3);
    EXPECT_EQ(gunner.reward, 100u);
    EXPECT_EQ(gunner.cooldown, 5u);
    EXPECT_TRUE(gunner.repeat);
    EXPECT_FALSE(gunner.ground);
    EXPECT_FALSE(gunner.boss);
    EXPECT_EQ(gunner.weapon, ContentId("base:enemy_bullet"));
    EXPECT_EQ(gunner.drop, ContentId("base:energy"));
    EXPECT_EQ(gunner.path, (std::vector<content::Point>{{-40, 0}, {-30, 30}, {-20, 60}}));
    ASSERT_TRUE(gunner.art.has_value());
    // The ID's first number is one below the library number: enemy_0_0 is record 0 of library 1,
    // named "E1_0.PIC".
    EXPECT_EQ(gunner.art->asset, GameDataSet::enemy_picture_id(1, 0));
    EXPECT_EQ(gunner.art->logical_width, 16u);
    EXPECT_EQ(gunner.art->logical_height, 13u);
    EXPECT_EQ(gunner.art->frames, 2u);
    ASSERT_TRUE(gunner.legacy.has_value());
    EXPECT_EQ(gunner.legacy->name, "E1_0.PIC");
    // The raw record is kept, so values[13] holds the health read from the file.
    EXPECT_EQ(gunner.legacy->values[13], 20);

    const auto& ground = registry.enemies.at(ContentId("base:enemy_0_1"));
    EXPECT_EQ(ground.health, 1);     // below 1
    EXPECT_EQ(ground.speed, 128);    // above 128
    EXPECT_EQ(ground.art->frames, 1u);
    EXPECT_TRUE(ground.ground);
    EXPECT_FALSE(ground.repeat);
    EXPECT_FALSE(ground.weapon.has_value());
    EXPECT_FALSE(ground.drop.has_value());  // -1 drops nothing
    EXPECT_TRUE(ground.path.empty());

    const auto& boss = registry.enemies.at(ContentId("base:enemy_0_2"));
    EXPECT_TRUE(boss.boss);
    EXPECT_EQ(boss.reward, 0u);
    EXPECT_EQ(boss.cooldown, 1u);
    EXPECT_FALSE(boss.repeat);  // movement 2 neither repeats
    EXPECT_FALSE(boss.ground);  // nor is ground
    EXPECT_EQ(boss.drop, ContentId("base:itembuy5"));

    // Thirty path points, all of the path tables.
    EXPECT_EQ(registry.enemies.at(ContentId("base:enemy_1_1")).path.size(), 30u);
    EXPECT_TRUE(registry.enemies.at(ContentId("base:enemy_2_0")).ground);
}

TEST(BaseContent, MissionsFromLevelFiles) {
    const Registry registry = build(odd_game_data::set());
    const auto& first = mission(registry, 1, 1);
    EXPECT_EQ(first.name, "Sector 1 / Wave 1");
    ASSERT_TRUE(first.art.has_value());
    EXPECT_FALSE(first.art->asset.has_value());
    // Briefings are PNG art in SD and HD with no catalog asset, at a logical size of 320x200.
    EXPECT_EQ(first.art->png, "briefings/sector_1_wave_1_sd.png");
    EXPECT_EQ(first.art->hd_png, "briefings/sector_1_wave_1_hd.png");
    EXPECT_EQ(first.art->logical_width, 320u);
    EXPECT_EQ(first.art->logical_height, 200u);
    EXPECT_EQ(first.duration, 4700u);
    EXPECT_TRUE(first.auto_complete);
    EXPECT_EQ(first.columns, 9u);
    EXPECT_EQ(first.music, GameDataSet::score_id(8));
    EXPECT_EQ(mission(registry, 2, 8).music, GameDataSet::score_id(1));
    EXPECT_EQ(mission(registry, 3, 3).music, GameDataSet::score_id(1));
    EXPECT_FALSE(first.music_track.has_value());
    EXPECT_EQ(first.legacy_map, GameDataSet::level_id(1, 1));

    using content::SpawnDef;
    // Each spawn holds tick, enemy, x, y and one further value. Rows are sorted by tick.
    EXPECT_EQ(first.spawns, (std::vector<SpawnDef>{
                                {0, ContentId("base:enemy_0_0"), 48, -136, 3},
                                {0, ContentId("base:enemy_0_1"), 80, -776, 4},
                                {1272, ContentId("base:enemy_1_0"), 112, -112, 0},
                                {1912, ContentId("base:enemy_0_2"), 272, -752, 3},
                            }));
    // Equal ticks keep their file order.
    EXPECT_EQ(mission(registry, 1, 2).spawns[3], (SpawnDef{1912, ContentId("base:enemy_3_0"), 176, -112, 0}));
    EXPECT_EQ(mission(registry, 1, 2).spawns[4].enemy, ContentId("base:enemy_0_2"));

    // Tiles in order of first appearance: (0, set 0), (3, set 3), (1, set 0).
    const std::uint32_t set1 = GameDataSet::tile_marker_id(1) + 1;
    const std::uint32_t set4 = GameDataSet::tile_marker_id(4) + 1;
    ASSERT_EQ(first.tiles.size(), 3u);
    EXPECT_EQ(first.tiles[0].art.asset, set1);
    EXPECT_EQ(first.tiles[0].art.logical_width, 32u);
    EXPECT_EQ(first.tiles[0].health, 0);  // its own number: cannot be destroyed
    EXPECT_FALSE(first.tiles[0].destroyed.has_value());
    EXPECT_EQ(first.tiles[1].art.asset, set4 + 3);
    EXPECT_EQ(first.tiles[1].health, -3);
    EXPECT_EQ(first.tiles[1].reward, 0u);
    EXPECT_EQ(first.tiles[1].destroyed->asset, set4 + 1);
    EXPECT_EQ(first.tiles[2].art.asset, set1 + 1);
    EXPECT_EQ(first.tiles[2].health, 5);
    EXPECT_EQ(first.tiles[2].reward, 20u);
    EXPECT_EQ(first.tiles[2].destroyed->asset, set1 + 2);
    // 1350 cells, which is 150 rows of the 9 columns. Each cell is an index into `tiles`.
    ASSERT_EQ(first.layout.size(), 1350u);
    EXPECT_EQ(first.layout[0], 0u);
    EXPECT_EQ(first.layout[3], 1u);
    EXPECT_EQ(first.layout[7], 2u);
    EXPECT_EQ(first.layout[57], 2u);
}

// A level whose spawn records are `spawns` in sector 1, wave 1.
GameDataSet with_spawns(std::vector<synthetic::SpawnRecord> spawns) {
    GameDataSet set = odd_game_data::set();
    // Only the spawns of sector 1, wave 1 change. Everything else stays as in the odd data set.
    set.levels.at({1, 1}).spawns = std::move(spawns);
    return set;
}

TEST(BaseContent, SpawnTriggerRows) {
    const Registry registry = build(with_spawns({
        // Links 0, 0, -1, 5, 1, 7 give the trigger rows 140, 140, 140, 90, 90, 70.
        {.link = 0, .row = 140}, {.link = 0, .row = 120}, {.link = -1, .row = 100},
        {.link = 5, .row = 90},  {.link = 1, .row = 80},  {.link = 7, .row = 70},
        {.link = -1, .row = 60},  // still in the group of 70
        {.link = 1, .row = 138},  // the last row with a tick
        {.link = 0, .row = 139},  // the cut: tick 0 and the other offset
        {.link = 0, .row = 150},
    }));
    // The records set no column, so every spawn has the same x of 16 and only tick and y are
    // collected.
    std::vector<std::pair<std::uint64_t, std::int32_t>> got;
    for (const auto& spawn : mission(registry, 1, 1).spawns) {
        EXPECT_EQ(spawn.x, 16);
        got.emplace_back(spawn.tick, spawn.y);
    }
    // Sorted by tick; equal ticks keep their file order.
    EXPECT_EQ(got, (std::vector<std::pair<std::uint64_t, std::int32_t>>{
                       {0, -136}, {0, -776}, {0, -1416}, {0, -136}, {0, 216},
                       {56, -112},
                       {1592, -112}, {1592, -432},
                       {2232, -112}, {2232, -432}}));
}

TEST(BaseContent, SpawnsOfOneTickKeepTheirFileOrder) {
    std::vector<synthetic::SpawnRecord> records;
    // Columns 0 to 39 in file order, with every third record on row 100 and the rest on row 120.
    // Within a tick, x must rise, which shows the sort keeps file order.
    for (std::int32_t k = 0; k < 40; ++k) records.push_back({.link = -1, .column = k, .row = k % 3 == 0 ? 100 : 120});
    const Registry registry = build(with_spawns(records));
    const auto& spawns = mission(registry, 1, 1).spawns;
    ASSERT_EQ(spawns.size(), 40u);
    // Ticks never decrease, and equal ticks keep increasing x.
    for (std::size_t k = 1; k < spawns.size(); ++k) {
        ASSERT_LE(spawns[k - 1].tick, spawns[k].tick);
        if (spawns[k - 1].tick == spawns[k].tick) {
            EXPECT_LT(spawns[k - 1].x, spawns[k].x) << k;
        }
    }
}

TEST(BaseContent, ExtremeSpawnFieldsFailWithoutWrapping) {
    struct Case {
        const char* what;
        std::vector<synthetic::SpawnRecord> spawns;
        std::vector<std::string> chain;
    };
    const std::int32_t low = INT32_MIN;
    const std::int32_t high = INT32_MAX;
    const std::vector<Case> cases = {
        {"x past 32 bits", {{.column = high}}, {"spawn coordinate outside world bounds"}},
        {"x fits but leaves the world", {{.column = 1024}}, {"spawn coordinate outside world bounds"}},
        {"y past 32 bits", {{.link = 0, .row = high}, {.link = 0, .row = low}}, {"spawn coordinate outside world bounds"}},
        // 4472 - 32 x (-2^31) needs 37 bits; validation refuses the tick.
        {"tick from the lowest row", {{.row = low}}, {"invalid spawn tick/difficulty"}},
    };
    // Each row must fail with exactly this chain and must not build a wrapped value.
    for (const auto& c : cases) EXPECT_EQ(build_failure(with_spawns(c.spawns)), c.chain) << c.what;
}

TEST(BaseContent, PartialGameData) {
    struct Case {
        const char* what;
        std::function<void(GameDataSet&)> change;
        std::function<void(const Registry&)> check;
    };
    const std::vector<Case> cases = {
        {"only the tables' pictures", [](GameDataSet& set) { set = GameDataSet::minimal(); },
         [](const Registry& r) {
             EXPECT_EQ(r.items.size(), 24u);
             EXPECT_EQ(r.weapons.size(), 16u);
             EXPECT_TRUE(r.enemies.empty() && r.missions.empty() && r.campaigns.empty());
         }},
        {"no enemy library", [](GameDataSet& set) { set.libraries = {}; },
         [](const Registry& r) {
             EXPECT_TRUE(r.enemies.empty());
             EXPECT_EQ(r.missions.size(), 27u);
             // Without libraries, every mission is still built, with no spawns.
             for (const auto& [id, m] : r.missions) EXPECT_TRUE(m.spawns.empty()) << id.str();
         }},
        {"empty library", [](GameDataSet& set) { set.replaced[GameDataSet::library_id(1)] = synthetic::Bytes{}; },
         [](const Registry& r) {
             EXPECT_FALSE(r.enemies.contains(ContentId("base:enemy_0_0")));
             EXPECT_EQ(r.enemies.size(), 5u);
         }},
        {"enemy without picture keeps the positions",
         [](GameDataSet& set) { set.enemies_without_picture = {{1, 0}}; },
         [](const Registry& r) {
             EXPECT_FALSE(r.enemies.contains(ContentId("base:enemy_0_0")));
             EXPECT_TRUE(r.enemies.contains(ContentId("base:enemy_0_1")));
             // The spawn for the missing enemy_0_0 is dropped, and the other enemies keep their
             // IDs instead of being renumbered.
             EXPECT_EQ(mission(r, 1, 1).spawns.front().enemy, ContentId("base:enemy_0_1"));
         }},
        {"enemy picture that does not decode",
         [](GameDataSet& set) { set.replaced[GameDataSet::enemy_picture_id(1, 1)] = synthetic::to_bytes("x"); },
         [](const Registry& r) {
             EXPECT_FALSE(r.enemies.contains(ContentId("base:enemy_0_1")));
             EXPECT_TRUE(r.enemies.contains(ContentId("base:enemy_0_2")));
         }},
        {"no scores", [](GameDataSet& set) { set.scores = false; },
         [](const Registry& r) {
             for (const auto& [id, m] : r.missions) EXPECT_FALSE(m.music.has_value()) << id.str();
         }},
        {"sector 2 starts at wave 5",
         [](GameDataSet& set) {
             // Missing leading waves are allowed: the campaign starts at wave 5 and 27 - 4 = 23
             // missions remain. A gap in the middle fails instead (see "gap in a sector's waves").
             for (std::size_t w = 1; w <= 4; ++w) set.levels.erase({2, w});
         },
         [](const Registry& r) {
             std::vector<ContentId> waves;
             for (std::size_t w = 5; w <= 9; ++w) waves.emplace_back(mission_id(2, w));
             EXPECT_EQ(r.campaigns.at(ContentId("base:sector_2")).missions, waves);
             EXPECT_EQ(r.missions.size(), 23u);
         }},
        {"no level of sector 3",
         [](GameDataSet& set) {
             // A sector with no levels gets no campaign.
             for (std::size_t w = 1; w <= 9; ++w) set.levels.erase({3, w});
         },
         [](const Registry& r) {
             EXPECT_FALSE(r.campaigns.contains(ContentId("base:sector_3")));
             EXPECT_EQ(r.campaigns.size(), 2u);
         }},
        {"one pair of tiles fills the level",
         [](GameDataSet& set) {
             // Every cell names the same pair, so one tile definition fills the whole layout.
             for (auto& cell : set.levels.at({1, 1}).cells) cell = {2, 1};
         },
         [](const Registry& r) {
             const auto& m = mission(r, 1, 1);
             ASSERT_EQ(m.tiles.size(), 1u);
             EXPECT_EQ(m.tiles[0].health, 0);  // record 2 names itself
             EXPECT_FALSE(m.tiles[0].destroyed.has_value());
             EXPECT_EQ(m.layout, std::vector<std::uint64_t>(1350, 0));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh copy of the set.
        GameDataSet set = odd_game_data::set();
        c.change(set);
        c.check(build(set));
    }
}

TEST(BaseContent, BrokenGameDataFailsTheBuild) {
    using synthetic::Bytes;
    using synthetic::to_bytes;
    const std::uint32_t forward_guns_picture = 66224;  // 0x102b0
    struct Case {
        const char* what;
        std::function<void(GameDataSet&)> change;
        std::vector<std::string> chain;
    };
    const std::vector<Case> cases = {
        {"table picture missing", [&](GameDataSet& set) { set.replaced[forward_guns_picture] = std::nullopt; },
         {"unknown asset 102b0"}},
        {"table picture that does not decode",
         [&](GameDataSet& set) { set.replaced[forward_guns_picture] = to_bytes("junk"); },
         {"sprite 102b0", "truncated 32-bit field"}},
        {"library of 529 bytes", [](GameDataSet& set) { set.replaced[GameDataSet::library_id(2)] = Bytes(529); },
         {"truncated enemy library"}},
        {"library record out of range", [](GameDataSet& set) { set.libraries[3]->at(0).values[19] = 31; },
         {"invalid enemy path or guns"}},
        {"level that does not decode",
         [](GameDataSet& set) { set.replaced[GameDataSet::level_id(3, 9)] = Bytes(12); },
         {"invalid map header"}},
        {"missing tile marker",
         [](GameDataSet& set) { set.replaced[GameDataSet::tile_marker_id(1)] = std::nullopt; },
         {"missing asset TILES1.MRK"}},
        {"missing tile record file",
         [](GameDataSet& set) { set.replaced[GameDataSet::tile_records_id(4)] = std::nullopt; },
         {"missing asset TILES4.REC"}},
        // The first cell of the first level names tile 1 of the first tileset.
        {"tile record file cut inside the reward",
         [](GameDataSet& set) {
             set.levels.at({1, 1}).cells[0] = {1, 0};
             // This case and the next differ only in where the record file ends. The error names
             // the width of the field it ends in: 16-bit for the longer file, 32-bit for the
             // shorter.
             set.replaced[GameDataSet::tile_records_id(1)] = Bytes(8 * 1 + 6);
         },
         {"truncated 16-bit field"}},
        {"tile record file cut inside the destroyed index",
         [](GameDataSet& set) {
             set.levels.at({1, 1}).cells[0] = {1, 0};
             set.replaced[GameDataSet::tile_records_id(1)] = Bytes(8 * 1 + 2);
         },
         {"truncated 32-bit field"}},
        {"destroyed tile before the first picture",
         [](GameDataSet& set) { set.tilesets[0]->at(1).destroyed = -100000; },
         {"art asset ID overflow"}},
        {"gap in a sector's waves", [](GameDataSet& set) { set.levels.erase({2, 5}); },
         {"missing next mission base:sector_2_wave_5"}},
    };
    for (const auto& c : cases) {
        GameDataSet set = odd_game_data::set();
        c.change(set);
        EXPECT_EQ(build_failure(set), c.chain) << c.what;
    }
}

TEST(BaseContent, UnreadableLibraryIsLeftOut) {
    const auto data = odd_game_data::set().write();
    const assets::Catalog catalog = data.open();
    // The file changes size after the catalog was opened.
    synthetic::write_file(data.root() / "enemies" / std::string(assets::names::enemy_library(1)),
                             synthetic::Bytes(528 * 5));
    const Registry registry = Registry::base(catalog);
    EXPECT_FALSE(registry.enemies.contains(ContentId("base:enemy_0_0")));
    EXPECT_TRUE(registry.enemies.contains(ContentId("base:enemy_1_0")));
}

}  // namespace
