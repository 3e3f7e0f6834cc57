/*
 * Tests World::fire for the game's table-driven weapons and for content weapons. Each test builds
 * a Flight fixture, fires once, and checks the projectiles, sounds, generator draws, flashes, hook
 * events and cooldowns that are left. Game weapons are reached through legacy_tables::weapon_rows
 * by row index, so each case ties a table row to its expected spawn pattern. Several tests copy
 * the world's LegacyRng and replay, in order, the draws fire should make. They then compare the
 * copy with the world's generator to prove no extra draw happened. The last tests go through
 * Flight::tick to check cooldown timing and the order in which owned weapons fire.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "legacy_tables/legacy_tables.hpp"
#include "tick_fixture.hpp"

namespace {

using simulation::Enemy;
using simulation::Hook;
using simulation::Input;
using simulation::LegacyRng;
using simulation::Point;
using simulation::Projectile;
using simulation::World;
using tick_test::Flight;
using tick_test::draws_between;
using tick_test::id;

// Maps a row index of the legacy weapon table to the content id that fire, the registry and the
// cooldown map are keyed by.
content::ContentId game_weapon(std::uint32_t index) {
    return id(std::string(legacy_tables::weapon_rows[index].id));
}

// The craft stands at (144, 160); its muzzle is (160, 176).
Flight banked(std::int32_t bank) {
    // Empties the inventory so the default pilot's own items play no part in what a test observes,
    // and sets the bank that selects the weapon's spread.
    Flight flight;
    flight.world.player.inventory.clear();
    flight.world.player.bank = bank;
    return flight;
}

// The movement is a zero-length line at (x + 1, y + 2), so the enemy stays put. The turret test's
// 41 and 62 come from an enemy placed at (40, 60).
Enemy enemy_at(const char* definition, simulation::EntityId entity, std::int32_t x, std::int32_t y) {
    Enemy enemy;
    enemy.entity = entity;
    enemy.definition = id(definition);
    enemy.x = x;
    enemy.y = y;
    enemy.width = 16;
    enemy.height = 16;
    enemy.health = 10;
    enemy.movement = simulation::LineMove::between(x + 1, y + 2, x + 1, y + 2);
    return enemy;
}

// Each case lists the banks that share one outcome and the shot start xs in spawn order. It also
// gives the sound id, how many generator steps the shot takes, and whether the craft flashes.
TEST(GameWeapons, FireTheirPatternAtBanksZeroThreeAndSix) {
    struct Case {
        std::uint32_t index;
        std::vector<std::int32_t> banks;
        std::vector<std::int32_t> start_xs;
        std::int32_t start_y;
        std::optional<Point> target;  // absent: straight up to target_y
        std::int32_t target_y;
        std::uint32_t sound;
        std::uint32_t draws;
        bool flash;
    };
    // Bank 3 widens two-shot weapons: weapon 0 spreads to 166 and 153 instead of 161 and 158. The
    // final case shows bank 9 giving bank 6's result.
    const std::vector<Case> cases{
        {0, {0, 6}, {161, 158}, 176, std::nullopt, 0, 144, 3, true},
        {0, {3}, {166, 153}, 176, std::nullopt, 0, 144, 3, true},
        {1, {0, 3, 6}, {160}, 176, std::nullopt, 0, 144, 2, false},
        {2, {0, 6}, {162, 158}, 176, std::nullopt, 0, 144, 1, true},
        {2, {3}, {171, 149}, 176, std::nullopt, 0, 144, 1, true},
        {6, {0}, {161, 159}, 176, std::nullopt, 0, 144, 1, false},
        {6, {3}, {169, 151}, 176, std::nullopt, 0, 144, 1, false},
        {6, {6}, {162, 158}, 176, std::nullopt, 0, 144, 1, false},  // the pod spread is lopsided
        {7, {0}, {161, 159}, 176, std::nullopt, 0, 159, 1, false},
        {7, {3}, {169, 151}, 176, std::nullopt, 0, 159, 1, false},
        {7, {6}, {162, 158}, 176, std::nullopt, 0, 159, 1, false},
        {8, {0}, {161, 159}, 176, std::nullopt, 0, 159, 1, false},
        {8, {3}, {169, 151}, 176, std::nullopt, 0, 159, 1, false},
        {8, {6}, {162, 158}, 176, std::nullopt, 0, 159, 1, false},
        {9, {0, 3, 6}, {160}, 176, std::nullopt, 0, 159, 1, false},
        {10, {0, 3, 6}, {156}, 176, std::nullopt, 0, 144, 1, false},
        {11, {0, 3, 6}, {160}, 176, Point{160, 75}, 0, 144, 1, false},
        {12, {0, 3, 6}, {160}, 176, std::nullopt, 0, 189, 1, false},
        {13, {0, 6}, {162, 158}, 176, std::nullopt, -24, 154, 0, false},
        {13, {3}, {171, 149}, 176, std::nullopt, -24, 154, 0, false},
        {14, {0, 3, 6}, {160}, 152, std::nullopt, -24, 154, 0, false},
        {0, {9}, {161, 158}, 176, std::nullopt, 0, 144, 3, true},  // a bank past 6 uses 6
    };
    for (const Case& c : cases) {
        for (const std::int32_t bank : c.banks) {
            SCOPED_TRACE(fmt::format("weapon {} bank {}", c.index, bank));
            // A fresh Flight per bank keeps sounds, draws and hook events from one firing out of
            // the next.
            Flight flight = banked(bank);
            World& world = flight.world;
            const legacy_tables::LegacyWeapon& row = legacy_tables::weapon_rows[c.index];
            // Saved so draws_between can count how many generator steps fire used.
            const std::int32_t seed = world.rng.seed;
            world.fire(game_weapon(c.index), flight.registry);

            ASSERT_EQ(world.projectiles.size(), c.start_xs.size());
            for (std::size_t k = 0; k < c.start_xs.size(); ++k) {
                const Projectile& shot = world.projectiles[k];
                EXPECT_EQ(shot.x, c.start_xs[k]);
                EXPECT_EQ(shot.y, c.start_y);
                // Negative vy is upward; the magnitude is the row's speed.
                EXPECT_EQ(shot.vy, -static_cast<std::int32_t>(row.speed));
                ASSERT_TRUE(shot.legacy.has_value());
                // With no explicit target a shot aims straight above its own start. For example,
                // weapon 13 at bank 3 runs from (171, 176) to (171, -24).
                const Point target = c.target.value_or(Point{c.start_xs[k], c.target_y});
                EXPECT_EQ(shot.legacy->movement, simulation::LineMove::between(shot.x, shot.y, target.x, target.y));
                // Whatever its start x, every shot records the muzzle (160, 176) as its origin.
                EXPECT_EQ(shot.legacy->start, (Point{160, 176}));
                EXPECT_EQ(shot.legacy->speed, static_cast<std::int32_t>(row.speed));
                EXPECT_EQ(shot.legacy->delay, row.flags[0]);
            }
            EXPECT_EQ(world.sounds, std::vector<std::uint32_t>{c.sound});
            EXPECT_EQ(draws_between(seed, world.rng.seed), c.draws);
            EXPECT_EQ(world.player_flash, c.flash);
            // One OnFire event per fire call, however many shots leave, located at the muzzle and
            // marked non-hostile.
            ASSERT_EQ(world.hook_events.size(), 1u);
            EXPECT_EQ(world.hook_events[0].payload,
                      tick_test::object({{"entity", 0}, {"hostile", false}, {"x", 160}, {"y", 176}, {"tick", 0}}));
        }
    }
}

// The first draw is the sound's pitch and then one draw per missile is masked to 0..15. The right
// missile lands at 170..185, the left at 150 down to 135, both at y 181.
TEST(GameWeapons, DumbMissilesDropToBothSidesAtRandomWidths) {
    Flight flight = banked(3);
    World& world = flight.world;
    LegacyRng rng = world.rng;
    rng.next();  // the missile sound's pitch
    const std::int32_t r1 = rng.next() & 15;
    const std::int32_t r2 = rng.next() & 15;
    world.fire(game_weapon(3), flight.registry);
    ASSERT_EQ(world.projectiles.size(), 2u);
    EXPECT_EQ(world.projectiles[0].legacy->movement.tx, 170 + r1);
    EXPECT_EQ(world.projectiles[1].legacy->movement.tx, 150 - r2);
    EXPECT_EQ(world.projectiles[0].legacy->movement.ty, 181);
    EXPECT_EQ(world.projectiles[1].legacy->movement.ty, 181);
    // Equal generators prove fire made exactly those three draws and no more.
    EXPECT_EQ(world.rng, rng);
}

// After the pitch draw, each shot takes one draw modulo 4 for its frame, in spawn order; art_frame
// starts equal to frame.
TEST(GameWeapons, ForwardGunsDrawEachShotsFrame) {
    Flight flight = banked(3);
    LegacyRng rng = flight.world.rng;
    rng.next();
    const std::uint32_t first = static_cast<std::uint32_t>(rng.next() % 4);
    const std::uint32_t second = static_cast<std::uint32_t>(rng.next() % 4);
    flight.world.fire(game_weapon(0), flight.registry);
    EXPECT_EQ(flight.world.projectiles[0].legacy->frame, first);
    EXPECT_EQ(flight.world.projectiles[0].legacy->art_frame, first);
    EXPECT_EQ(flight.world.projectiles[1].legacy->frame, second);
}

TEST(GameWeapons, MuzzleFlashesFollowTheShots) {
    struct Case {
        std::uint32_t index;
        std::vector<simulation::VisualEffect> effects;
    };
    using simulation::VisualEffect;
    // Weapon 0's flashes sit at each shot's start at y 176, matching its bank-3 starts of 166 and
    // 153. Weapon 9 leaves no flash.
    const std::vector<Case> cases{
        {0, {VisualEffect::at({166, 176}, 13), VisualEffect::at({153, 176}, 13)}},
        {6, {VisualEffect::at({9, 1}, 12, 0), VisualEffect::at({-10, 1}, 12, 0)}},
        {9, {}},
    };
    for (const Case& c : cases) {
        Flight flight = banked(3);
        flight.world.fire(game_weapon(c.index), flight.registry);
        EXPECT_EQ(flight.world.visual_effects, c.effects) << c.index;
    }

    // Under a full effects cap the shots still leave without their flash.
    Flight full = banked(3);
    // Here 100 effects count as full: both shots still spawn and the effect list stays at 100.
    full.world.visual_effects.assign(100, VisualEffect::at({0, 0}, 7));
    full.world.fire(game_weapon(0), full.registry);
    EXPECT_EQ(full.world.projectiles.size(), 2u);
    EXPECT_EQ(full.world.visual_effects.size(), 100u);
}

// Only live non-hostile shots with legacy data count toward the limit, and shots of other game
// weapons count too. At 68 both shots of weapon 0 leave, at 69 only one, and at 70 none. The sound
// and hook come only when a shot leaves, but the cooldown of 4 is set in every case.
TEST(GameWeapons, LiveShotLimitStopsShotsButNotTheCooldown) {
    struct Case {
        std::size_t live;
        std::size_t made;
        bool heard;
    };
    for (const Case& c : std::vector<Case>{{68, 2, true}, {69, 1, true}, {70, 0, false}}) {
        SCOPED_TRACE(c.live);
        Flight flight = banked(3);
        World& world = flight.world;
        flight.registry.weapons[game_weapon(0)].cooldown = 4;
        Projectile old;
        old.weapon = game_weapon(1);
        old.legacy.emplace();
        for (std::size_t i = 0; i < c.live; ++i) world.projectiles.push_back(old);
        // Hostile shots and content shots do not count.
        Projectile other;
        other.hostile = true;
        other.legacy.emplace();
        world.projectiles.push_back(other);
        world.projectiles.push_back(Projectile{});
        // Counted after the padding so the difference is only the shots this fire call made.
        const std::size_t before = world.projectiles.size();

        world.fire(game_weapon(0), flight.registry);
        EXPECT_EQ(world.projectiles.size() - before, c.made);
        EXPECT_EQ(world.sounds.empty(), !c.heard);
        EXPECT_EQ(world.hook_events.size(), c.heard ? 1u : 0u);
        EXPECT_EQ(world.cooldowns[game_weapon(0)], 4u);
    }
}

// The turret only takes air enemies, while the mini gun fires even when only ground enemies exist.
// The screen test puts an enemy at x -16 or y -16 just off, at (-15, 199) just on, and at x 320 or
// y 200 off. With no target the turret still plays its sound but the mini gun stays silent.
TEST(GameWeapons, MiniGunAndTurretAimAtARandomEnemyOnTheScreen) {
    struct Case {
        std::string name;
        std::uint32_t index;
        std::vector<Enemy> enemies;
        bool fires;
        std::optional<std::uint32_t> sound;
    };
    const std::vector<Case> cases{
        {"turret, only ground enemies", 5, {enemy_at("test:tank", 1, 50, 50)}, false, 189},
        {"mini gun, only ground enemies", 4, {enemy_at("test:tank", 1, 50, 50)}, true, 144},
        {"turret, enemies off the screen", 5,
         {enemy_at("test:drone", 1, 320, 50), enemy_at("test:drone", 2, 50, -16), enemy_at("test:drone", 3, -16, 50),
          enemy_at("test:drone", 4, 50, 200)},
         false, 189},
        {"mini gun, nothing on the screen", 4, {enemy_at("test:drone", 1, 320, 50)}, false, std::nullopt},
        {"turret, an air enemy at the edge", 5, {enemy_at("test:drone", 1, -15, 199)}, true, 169},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Flight flight = banked(3);
        World& world = flight.world;
        world.enemies = c.enemies;
        world.fire(game_weapon(c.index), flight.registry);
        EXPECT_EQ(world.projectiles.size(), c.fires ? 1u : 0u);
        EXPECT_EQ(world.hook_events.size(), c.fires ? 1u : 0u);
        EXPECT_EQ(world.sounds, c.sound ? std::vector<std::uint32_t>{*c.sound} : std::vector<std::uint32_t>{});
        // The cooldown is recorded even when nothing fires.
        EXPECT_TRUE(world.cooldowns.contains(game_weapon(c.index)));
    }
}

// Draw order is: the target index modulo the candidate count, the sound pitch, the frame modulo 4,
// then two jitters. Each jitter adds p % 16 - 1, so the aim spans x - 1 to x + 14 and y + 7 to y +
// 22. The shot leaves from x 160.
TEST(GameWeapons, MiniGunDrawsTargetFrameAndAimPoint) {
    Flight flight = banked(3);
    World& world = flight.world;
    world.enemies = {enemy_at("test:drone", 1, 40, 60), enemy_at("test:tank", 2, 100, 80)};
    LegacyRng rng = world.rng;
    const Enemy& target = world.enemies[static_cast<std::size_t>(rng.next()) % 2];
    rng.next();  // the gun sound's pitch
    const auto frame = static_cast<std::uint32_t>(rng.next() % 4);
    const std::int32_t p = rng.next();
    const std::int32_t q = rng.next();
    world.fire(game_weapon(4), flight.registry);
    ASSERT_EQ(world.projectiles.size(), 1u);
    const auto& shot = *world.projectiles[0].legacy;
    EXPECT_EQ(shot.frame, frame);
    EXPECT_EQ(shot.movement.tx, target.x + p % 16 - 1);
    EXPECT_EQ(shot.movement.ty, target.y + 8 + q % 16 - 1);
    EXPECT_EQ(world.projectiles[0].x, 160);
    EXPECT_EQ(world.rng, rng);
}

// The turret deals its damage on the same call, 10 health down to 5. Its shot then starts at the
// enemy's movement point (41, 62) plus jitter, has vy 0, and runs back to the muzzle.
TEST(GameWeapons, TurretHitsAtOnceAndTracesBackFromTheEnemy) {
    Flight flight = banked(3);
    World& world = flight.world;
    world.enemies = {enemy_at("test:drone", 1, 40, 60)};
    LegacyRng rng = world.rng;
    rng.next();  // the only candidate
    rng.next();  // the turret sound's pitch
    const std::int32_t p = rng.next();
    const std::int32_t q = rng.next();
    world.fire(game_weapon(5), flight.registry);
    EXPECT_EQ(world.enemies[0].health, 5);
    ASSERT_EQ(world.projectiles.size(), 1u);
    const Projectile& shot = world.projectiles[0];
    // From a point of the enemy's segment toward the craft's muzzle.
    EXPECT_EQ(shot.x, 41 + p % 16 - 1);
    EXPECT_EQ(shot.y, 62 + q % 16 - 1);
    EXPECT_EQ(shot.vy, 0);
    EXPECT_EQ(shot.legacy->movement.tx, 160);
    EXPECT_EQ(shot.legacy->movement.ty, 176);
    // One visual effect is placed at the shot's start, in enemy space, not at the muzzle.
    EXPECT_EQ(world.visual_effects, (std::vector{simulation::VisualEffect::at({shot.x, shot.y}, 0)}));
    EXPECT_EQ(world.rng, rng);
}

// Content weapons fire from offsets around the nose (160, 160), here 4 to each side and 2 down.
// They carry no legacy data, play no sound, and report the nose in their hook payload instead of
// the muzzle.
TEST(ContentWeapons, FireFromTheirOffsetsWithoutSoundOrLimit) {
    Flight flight;
    World& world = flight.world;
    auto& blaster = flight.registry.weapons[id("test:blaster")];
    world.fire(blaster.id, flight.registry);
    ASSERT_EQ(world.projectiles.size(), 2u);
    EXPECT_EQ((Point{world.projectiles[0].x, world.projectiles[0].y}), (Point{156, 162}));
    EXPECT_EQ((Point{world.projectiles[1].x, world.projectiles[1].y}), (Point{164, 162}));
    EXPECT_EQ(world.projectiles[0].vy, -4);
    EXPECT_FALSE(world.projectiles[0].legacy.has_value());
    EXPECT_TRUE(world.sounds.empty());
    EXPECT_EQ(world.hook_events[0].payload,
              tick_test::object({{"entity", 0}, {"hostile", false}, {"x", 160}, {"y", 160}, {"tick", 0}}));

    // No offsets and no speed: one shot from the nose, at speed 1.
    blaster.offsets.clear();
    // A speed of 0 is raised to 1, so vy becomes -1 rather than leaving a motionless shot.
    blaster.speed = 0;
    world.projectiles.clear();
    world.fire(blaster.id, flight.registry);
    ASSERT_EQ(world.projectiles.size(), 1u);
    EXPECT_EQ((Point{world.projectiles[0].x, world.projectiles[0].y}), (Point{160, 160}));
    EXPECT_EQ(world.projectiles[0].vy, -1);

    // Seventy live shots of a game weapon, which would stop that weapon,
    // and as many of its own do not stop a content weapon.
    Projectile game_shot;
    game_shot.weapon = game_weapon(1);
    game_shot.legacy.emplace();
    // 70 live game shots plus 70 of the blaster's own, then one more: 141 shows content weapons
    // ignore the live-shot limit.
    world.projectiles.assign(70, game_shot);
    Projectile own;
    own.weapon = blaster.id;
    world.projectiles.insert(world.projectiles.end(), 70, own);
    world.fire(blaster.id, flight.registry);
    EXPECT_EQ(world.projectiles.size(), 141u);
}

// A weapon with nothing to spawn still stores its cooldown and raises exactly one OnFire event.
TEST(ContentWeapons, ScriptedWeaponsOnlyRaiseOnFireAndCoolDown) {
    Flight flight;
    World& world = flight.world;
    flight.registry.weapons[id("test:script_gun")].cooldown = 2;
    world.fire(id("test:script_gun"), flight.registry);
    EXPECT_TRUE(world.projectiles.empty());
    EXPECT_EQ(world.cooldowns[id("test:script_gun")], 2u);
    ASSERT_EQ(world.hook_events.size(), 1u);
    EXPECT_EQ(world.hook_events[0].hook, Hook::OnFire);
    EXPECT_EQ(world.hook_events[0].payload,
              tick_test::object({{"entity", 0}, {"hostile", false}, {"x", 160}, {"y", 160}, {"tick", 0}}));

    // An id the registry lacks changes nothing, not even the cooldown map.
    world.fire(id("test:unknown_gun"), flight.registry);  // unknown: nothing at all
    EXPECT_FALSE(world.cooldowns.contains(id("test:unknown_gun")));
}

// Cooldowns 0 and 1 both fire every tick, while 3 fires on ticks 0, 3 and 6, so the period is
// max(cooldown, 1).
TEST(Cooldowns, AWeaponFiresOnceEveryMaxOfItsCooldownAndOneTicks) {
    struct Case {
        std::uint32_t cooldown;
        std::vector<bool> fires;  // per tick, fire held throughout
    };
    const std::vector<Case> cases{
        {0, {true, true, true}},
        {1, {true, true, true}},
        {3, {true, false, false, true, false, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cooldown);
        Flight flight;
        flight.registry.weapons[id("test:blaster")].cooldown = c.cooldown;
        flight.world.player.inventory[id("test:blaster")] = 1;
        Input fire;
        fire.fire = true;
        for (std::size_t t = 0; t < c.fires.size(); ++t) {
            const std::size_t before = flight.world.projectiles.size();
            flight.tick(fire);
            EXPECT_EQ(flight.world.projectiles.size() > before, c.fires[t]) << "tick " << t;
        }
    }
}

// Game weapons fire by table number, forward guns before plasma guns. Content weapons follow,
// ordered by weapon id: the item test:a_blaster sorts before test:blaster by item id, yet its
// weapon test:script_gun fires after. Energy, a zero-count item, an unregistered id and a
// duplicate count of 2 add nothing. base:bomb appears once, last.
TEST(FireList, GameWeaponsByNumberThenContentByIdAndTheSpecialLast) {
    content::Registry registry = tick_test::registry();
    content::ItemDef rack;
    rack.id = id("test:bomb_rack");
    rack.weapon = id("base:bomb");  // a plain item carrying the special's weapon
    registry.items.emplace(rack.id, rack);
    content::ItemDef second;
    second.id = id("test:a_blaster");
    second.weapon = id("test:script_gun");
    registry.items.emplace(second.id, second);
    Flight flight(registry, tick_test::content_mission);
    World& world = flight.world;
    world.player.inventory = {
        {id("base:energy"), 100},     {id("test:blaster"), 1},      {id("test:a_blaster"), 1},
        {id("base:plasma_guns"), 1},  {id("base:forward_guns"), 2}, {id("test:bomb_rack"), 1},
        {id("base:mega_bomb"), 3},    {id("base:turret"), 1},       {id("base:pulse_cannon"), 0},
        {id("test:not_known"), 1},
    };
    world.player.selected = id("base:bomb");  // selected though not owned
    Input fire;
    fire.fire = true;
    flight.tick(fire);

    // Only OnFire sources are kept, so the mission's tick event and any other hooks don't disturb
    // the order check.
    std::vector<std::string> fired;
    for (const auto& event : world.hook_events) {
        if (event.hook == Hook::OnFire) fired.push_back(event.source.str());
    }
    // The turret is a special but not the selected one; the mega bomb only
    // leaves on its own control.
    EXPECT_EQ(fired, (std::vector<std::string>{"base:forward_guns", "base:plasma_guns", "test:blaster",
                                               "test:script_gun", "base:bomb"}));
}

}  // namespace
