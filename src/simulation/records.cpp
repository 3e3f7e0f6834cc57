/*
 * Turns hooks, effect kinds and outcomes into their text names by using each enum value as an
 * index into a fixed name array, and turns a hook name back into its enum by a linear search of
 * the same array.
 */
#include "simulation/records.hpp"

#include <array>

namespace simulation {

namespace {

// The position of each name must match its Hook enumerator's value, because both lookups go
// through the index.
constexpr std::array<std::string_view, 9> hook_names{
    "on_mission_start", "on_spawn", "on_fire", "on_hit", "on_death", "on_pickup", "on_use", "on_tick", "on_mission_end",
};

constexpr std::array<std::string_view, effect_kind_count> effect_kind_names{
    "GroundBlast", "SmallGround", "LargeAir", "MediumAir", "SmallAir", "AirBlast",
    "Energy",      "Person",      "Platoon",  "Flare",     "Sparkle",
};

constexpr std::array<std::string_view, 3> outcome_names{"Playing", "Complete", "Failed"};

}  // namespace

std::string_view hook_name(Hook hook) { return hook_names[static_cast<std::size_t>(hook)]; }

// The match is exact and case-sensitive, so "On_Hit" gives nullopt, while "on_hit" gives the Hook
// at index 3.
std::optional<Hook> hook_from_name(std::string_view name) {
    for (std::size_t i = 0; i < hook_names.size(); ++i) {
        if (hook_names[i] == name) return static_cast<Hook>(i);
    }
    return std::nullopt;
}

std::string_view variant_name(EffectKind kind) { return effect_kind_names[static_cast<std::size_t>(kind)]; }

std::string_view variant_name(Outcome outcome) { return outcome_names[static_cast<std::size_t>(outcome)]; }

}  // namespace simulation
