#include <algorithm>
#include <array>
#include <vector>

#include "assets/catalog_names.hpp"
#include "simulation/arithmetic.hpp"
#include "simulation/effects.hpp"
#include "simulation/enemies.hpp"

// A dead enemy explodes (the game's enemies by their record's explosion type,
// with debris across their box), pays its bounty, tells its script and drops
// its items.
namespace simulation {

namespace {

const content::ContentId salvage_item("base:itembuy6");

// The explosion type whose enemies also drop salvage.
constexpr std::int32_t salvage_explosion = 8;
// Game drops appear only while the field holds at most this many pickups,
// and salvage only while fewer than this many salvage pickups lie there.
constexpr std::size_t pickup_room = 11;
constexpr std::size_t salvage_room = 10;

using K = EffectKind;

// The main effect of each game explosion type, at the enemy's centre.
struct MainBlast {
    EffectKind kind;
    bool ground;
};
constexpr std::array<MainBlast, 10> main_blasts{{
    {K::MediumAir, true},
    {K::LargeAir, false},
    {K::LargeAir, false},
    {K::SmallGround, true},
    {K::GroundBlast, true},
    {K::GroundBlast, true},
    {K::LargeAir, false},
    {K::Person, true},
    {K::Energy, false},
    {K::Platoon, true},
}};

// Adds an effect under the shared cap; true when it was added.
bool add_effect(World& world, Point at, EffectKind kind, bool ground) {
    const std::size_t before = world.effects.size();
    original_effect(world.visual_effects.size(), world.effects, Effect::at(at.x, at.y, kind, ground));
    return world.effects.size() > before;
}

// The game's explosion: a positioned sound, then effects by explosion type.
// Every draw is taken whether or not the cap lets its effect in.
void game_explosion(EnemyTurn& turn, Point centre) {
    World& world = turn.world;
    const Enemy& enemy = turn.enemy;
    world.play_sound(assets::names::sound_air_explosion);
    position_sound(world.sound_events, centre.x, centre.y, core::wrapping_add(world.player.x, 16),
                   core::wrapping_add(world.player.y, 16));

    const std::int32_t type = turn.value(assets::enemy_value::explosion);
    const std::int32_t debris = core::wrapping_mul(enemy.height >> 4, enemy.width >> 4);
    if (type == 4) {
        const Point at = random_point_in(world.rng, enemy);
        const bool even = world.rng.next() % 2 == 0;
        add_effect(world, at, even ? K::Sparkle : K::Flare, true);
    }
    const MainBlast main = type >= 0 && type < static_cast<std::int32_t>(main_blasts.size())
                               ? main_blasts[static_cast<std::size_t>(type)]
                               : MainBlast{K::AirBlast, false};
    add_effect(world, centre, main.kind, main.ground);

    for (std::int32_t i = 0; i < debris; ++i) {
        const bool even_i = i % 2 == 0;
        switch (type) {
            case 2: {
                const Point at = random_point_in(world.rng, enemy);
                add_effect(world, at, even_i ? K::AirBlast : K::MediumAir, !even_i);
                break;
            }
            case 5: {
                const Point at = random_point_in(world.rng, enemy);
                const bool even = world.rng.next() % 2 == 0;
                if (add_effect(world, at, even ? K::Flare : K::Sparkle, true)) {
                    add_effect(world, at, K::SmallGround, true);
                }
                break;
            }
            case 6: {
                const Point at = random_point_in(world.rng, enemy);
                if (add_effect(world, at, K::Flare, false)) {
                    add_effect(world, at, even_i ? K::AirBlast : K::LargeAir, false);
                }
                break;
            }
            default: return;  // the other types leave no debris
        }
    }
}

void drop(EnemyTurn& turn, const content::ContentId& item) {
    World& world = turn.world;
    const Enemy& enemy = turn.enemy;
    Pickup pickup;
    pickup.item = item;
    pickup.x = enemy.x;
    pickup.y = enemy.y;
    if (turn.record != nullptr) {
        if (world.pickups.size() > pickup_room) return;
        if (item == salvage_item &&
            std::count_if(world.pickups.begin(), world.pickups.end(),
                          [](const Pickup& p) { return p.item == salvage_item; }) >= std::ptrdiff_t{salvage_room}) {
            return;
        }
        LegacyPickup& motion = pickup.legacy.emplace();
        motion.position = static_cast<std::uint64_t>(world.rng.next() & 15);
        motion.x = core::wrapping_add(enemy.x, 16);
        motion.y = enemy.y;
    }
    pickup.entity = world.next_entity++;
    world.pickups.push_back(std::move(pickup));
}

}  // namespace

Point random_point_in(LegacyRng& rng, const Enemy& enemy) {
    const std::int32_t d1 = rng.next();
    const std::int32_t d2 = rng.next();
    return {core::wrapping_add(enemy.x, d1 % std::max(enemy.width, 1)),
            core::wrapping_add(enemy.y, d2 % std::max(enemy.height, 1))};
}

void enemy_dies(EnemyTurn& turn) {
    World& world = turn.world;
    const Enemy& enemy = turn.enemy;
    const Point centre{core::wrapping_add(enemy.x, enemy.width / 2), core::wrapping_add(enemy.y, enemy.height / 2)};
    if (turn.record != nullptr) {
        game_explosion(turn, centre);
    } else if (turn.definition.ground) {
        add_effect(world, centre, K::GroundBlast, true);
    } else {
        add_effect(world, centre, K::AirBlast, false);
    }

    world.player.credits = saturating_add(world.player.credits, turn.definition.reward);
    turn.events.push_back(HookEvent{enemy.definition,
                                    Payload{
                                        {"entity", enemy.entity},
                                        {"x", std::int64_t{enemy.x}},
                                        {"y", std::int64_t{enemy.y}},
                                    },
                                    Hook::OnDeath});

    if (turn.record != nullptr && turn.value(assets::enemy_value::explosion) == salvage_explosion) {
        drop(turn, salvage_item);
    }
    if (turn.definition.drop) drop(turn, *turn.definition.drop);
}

}  // namespace simulation
