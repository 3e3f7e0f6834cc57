#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "assets/catalog_names.hpp"
#include "legacy_tables/legacy_tables.hpp"
#include "simulation/tick.hpp"

// The firing patterns of the game's fifteen weapons: spreads that narrow as
// the craft banks, aimed shots at a random enemy on the screen, the turret's
// instant hit and the mega bomb's throw toward the middle of the screen.
namespace simulation {

namespace {

namespace names = assets::names;

// Game weapon numbers whose firing differs from a straight shot.
enum GameWeapon : std::uint32_t {
    forward_guns = 0,
    plasma_guns = 1,
    micro_missile = 2,
    dumb_missile = 3,
    mini_gun = 4,
    turret = 5,
    missile_pods = 6,
    air_missile = 7,
    ground_missile = 8,
    bomb = 9,
    energy_grab = 10,
    mega_bomb = 11,
    pulse_cannon = 12,
    forward_laser = 13,
    death_ray = 14,
};

// Spreads by bank 0..6: widest when level, narrow when banked hard.
using Spread = std::array<std::int32_t, 7>;
constexpr Spread gun_spread{1, 3, 5, 6, 5, 3, 1};
constexpr Spread wide_spread{2, 6, 8, 11, 8, 6, 2};
// Deliberate: not symmetric, bank 6 gives 2 where bank 0 gives 1.
constexpr Spread pod_spread{1, 3, 6, 9, 6, 3, 2};

// A game weapon fires only while at most this many of its shots live.
constexpr std::size_t live_shot_limit = 69;
constexpr Point mega_bomb_target{160, 75};
constexpr std::int32_t laser_target_y = -24;

// Visual effects of the muzzle.
constexpr std::uint8_t turret_flash = 0;
constexpr std::uint8_t pod_flash = 12;
constexpr std::uint8_t gun_flash = 13;

std::size_t live_player_shots(const World& world) {
    return static_cast<std::size_t>(std::count_if(world.projectiles.begin(), world.projectiles.end(),
                                                  [](const Projectile& p) { return p.legacy && !p.hostile; }));
}

// Enemies on the screen, in list order; the turret only sees air enemies.
std::vector<std::size_t> targets(const World& world, const content::Registry& registry, bool air_only) {
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < world.enemies.size(); ++i) {
        const Enemy& e = world.enemies[i];
        const bool visible = e.y <= 199 && core::wrapping_add(e.y, e.height) > 0 && e.x <= 319 &&
                             core::wrapping_add(e.x, e.width) > 0;
        if (visible && !(air_only && enemy_definition(registry, e).ground)) found.push_back(i);
    }
    return found;
}

// A point inside the enemy's box from two draws, one pixel up and left.
Point random_point(LegacyRng& rng, std::int32_t x, std::int32_t y, const Enemy& enemy) {
    const std::int32_t p = rng.next();
    const std::int32_t q = rng.next();
    return {core::wrapping_sub(core::wrapping_add(x, remainder_or_zero(p, enemy.width)), 1),
            core::wrapping_sub(core::wrapping_add(y, remainder_or_zero(q, enemy.height)), 1)};
}

}  // namespace

void fire_game_weapon(World& world, const content::WeaponDef& weapon, const legacy_tables::LegacyWeapon& row,
                      const content::Registry& registry) {
    using core::wrapping_add;
    using core::wrapping_sub;
    if (live_player_shots(world) > live_shot_limit) return;

    const Player& player = world.player;
    const auto bank = static_cast<std::size_t>(std::clamp(player.bank, 0, 6));
    const Point muzzle{wrapping_add(player.x, 16), wrapping_add(player.y, 16)};
    const auto speed = static_cast<std::int32_t>(row.speed);
    const auto frames = static_cast<std::int32_t>(std::max<std::uint32_t>(row.frames, 1));

    Point start = muzzle;
    std::int32_t target_y = 0;
    std::optional<Point> fixed_target;
    std::uint32_t frame = 0;
    std::array<std::int32_t, 2> offsets{0, 0};
    std::size_t shots = 1;
    const auto spread_pair = [&](const Spread& spread, std::int32_t second_extra) {
        offsets = {spread[bank], -spread[bank] - second_extra};
        shots = 2;
    };
    const auto sound = [&world](std::string_view name) { world.play_sound(name); };

    switch (row.index) {
        case forward_guns:
            world.player_flash = true;
            sound(names::sound_gun);
            spread_pair(gun_spread, 1);
            break;
        case plasma_guns: sound(names::sound_gun); break;
        case micro_missile:
            world.player_flash = true;
            sound(names::sound_gun);
            spread_pair(wide_spread, 0);
            break;
        case dumb_missile:
            sound(names::sound_missile);
            shots = 2;
            break;
        case mini_gun:
        case turret: {
            const bool is_turret = row.index == turret;
            const std::vector<std::size_t> candidates = targets(world, registry, is_turret);
            if (candidates.empty()) {
                if (is_turret) sound(names::sound_cannot_fire);
                return;
            }
            const auto pick = static_cast<std::size_t>(world.rng.next()) % candidates.size();
            Enemy& target = world.enemies[candidates[pick]];
            sound(is_turret ? names::sound_turret : names::sound_gun);
            if (is_turret) {
                // The turret hits at once; its shot only shows the tracer from
                // the enemy back to the craft.
                target.health = wrapping_sub(target.health, static_cast<std::int32_t>(row.damage));
                start = random_point(world.rng, target.movement.x, target.movement.y, target);
                fixed_target = muzzle;
            } else {
                frame = static_cast<std::uint32_t>(remainder_or_zero(world.rng.next(), frames));
                // Deliberate: the aim point lies in the lower half of the box
                // and may pass below it.
                fixed_target = random_point(world.rng, target.x, wrapping_add(target.y, target.height / 2), target);
            }
            break;
        }
        case missile_pods:
            sound(names::sound_gun);
            spread_pair(pod_spread, 0);
            break;
        case air_missile:
        case ground_missile:
            sound(names::sound_missile);
            spread_pair(pod_spread, 0);
            break;
        case bomb: sound(names::sound_missile); break;
        case energy_grab:
            sound(names::sound_gun);
            start.x = wrapping_add(player.x, 12);
            break;
        case mega_bomb:
            sound(names::sound_gun);
            fixed_target = mega_bomb_target;
            break;
        case pulse_cannon: sound(names::sound_pulse_cannon); break;
        case forward_laser:
            sound(names::sound_laser);
            spread_pair(wide_spread, 0);
            target_y = laser_target_y;
            break;
        case death_ray:
            sound(names::sound_laser);
            start.y = wrapping_sub(player.y, 8);
            target_y = laser_target_y;
            break;
        default: break;
    }

    for (std::size_t k = 0; k < shots; ++k) {
        if (live_player_shots(world) > live_shot_limit) break;
        if (row.index == forward_guns || row.index == plasma_guns) {
            frame = static_cast<std::uint32_t>(remainder_or_zero(world.rng.next(), frames));
        }
        const Point from{wrapping_add(start.x, offsets[k]), start.y};
        Point to{from.x, target_y};
        if (row.index == dumb_missile) {
            // Two missiles drop to either side, each at its own random width.
            const std::int32_t r = world.rng.next() & 15;
            const std::int32_t side = k == 0 ? wrapping_add(10, r) : -(10 + r);
            to = {wrapping_add(from.x, side), wrapping_add(world.player.y, 21)};
        } else if (fixed_target) {
            to = *fixed_target;
        }
        world.projectile(weapon.id, from.x, from.y, 0, -speed, false);
        if (row.index == forward_guns) world.add_visual_effect(VisualEffect::at(from, gun_flash));
        if (row.index == turret) world.add_visual_effect(VisualEffect::at(from, turret_flash));
        if (row.index == missile_pods) {
            const Point offset{k == 0 ? offsets[k] : offsets[k] - 1, 1};
            world.add_visual_effect(VisualEffect::at(offset, pod_flash, player_entity));
        }
        LegacyProjectile& shot = world.projectiles.back().legacy.emplace();
        shot.movement = LineMove::between(from.x, from.y, to.x, to.y);
        shot.speed = speed;
        shot.frame = frame;
        shot.art_frame = frame;
        shot.delay = row.flags[0];
        shot.hit = false;
        shot.start = muzzle;
    }
    queue_fire_event(world, weapon.id, muzzle.y);
}

}  // namespace simulation
