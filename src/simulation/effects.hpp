#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "simulation/records.hpp"
#include "simulation/rng.hpp"

// Explosion effects, visual effects, lightning arcs and game sounds: the
// short-lived records the tick's rules decorate the world with.
namespace simulation {

// Ticks an effect lives: it is removed once its age exceeds this.
constexpr std::uint32_t effect_lifetime(EffectKind kind) {
    constexpr std::array<std::uint32_t, effect_kind_count> lifetimes{42, 35, 12, 13, 14, 16, 12, 7, 10, 26, 17};
    return lifetimes[static_cast<std::size_t>(kind)];
}

// How a visual effect's offset drifts in y per tick.
enum class Drift : std::uint8_t { None, WithScroll, Down2, Up2 };

struct VisualKind {
    std::uint32_t lifetime;
    Drift drift;
};

inline constexpr std::size_t visual_kind_count = 15;
inline constexpr std::array<VisualKind, visual_kind_count> visual_kinds{{
    {4, Drift::None},         // 0 turret muzzle
    {14, Drift::None},        // 1 enemy shot hit or burn-out
    {35, Drift::WithScroll},  // 2 ground-bomb hit
    {9, Drift::WithScroll},   // 3 shot on a tile
    {9, Drift::WithScroll},   // 4 shot on a tile
    {17, Drift::WithScroll},  // 5 every third terrain blast
    {26, Drift::WithScroll},  // 6 every fifth terrain blast
    {5, Drift::Down2},        // 7 missile smoke, re-aim
    {4, Drift::Up2},          // 8 enemy missile smoke
    {9, Drift::None},         // 9 shot on an enemy
    {9, Drift::None},         // 10 shot on an enemy
    {14, Drift::None},        // 11 energy grab
    {4, Drift::None},         // 12 muzzle flash on the player
    {4, Drift::WithScroll},   // 13 muzzle flash
    {4, Drift::None},         // 14 flash on the player
}};

// Adds `effect` while effects and `visual_effect_count` visual effects number
// at most 99; drops it silently otherwise.
void original_effect(std::size_t visual_effect_count, std::vector<Effect>& effects, const Effect& effect);

// Queues the game sound named `name` (a row of the game's sound table),
// drawing once for a row with random pitch. A name without a row queues
// nothing and draws nothing.
void play_legacy_sound(LegacyRng& rng, std::vector<std::uint32_t>& sounds, std::vector<SoundEvent>& sound_events,
                       std::string_view name);

// Gives the last queued sound a stereo position and a distance attenuation.
void position_sound(std::vector<SoundEvent>& sound_events, std::int32_t source_x, std::int32_t source_y,
                    std::int32_t listener_x, std::int32_t listener_y);

}  // namespace simulation
