#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "content/content_id.hpp"
#include "core/json_value.hpp"
#include "simulation/rng.hpp"

namespace persistence {

// The game's own campaign state, carried by pilots imported from its saves.
struct LegacyProgress {
    std::int32_t portrait = 0;
    std::uint32_t sector = 0;                     // 0..2
    std::array<std::uint32_t, 3> waves{};         // waves completed per sector, 0..8
    std::array<std::uint32_t, 4> difficulties{};  // per sector, 0..3; the fourth is only carried
    bool training = false;
    bool training_completed = false;

    friend bool operator==(const LegacyProgress&, const LegacyProgress&) = default;
};

// Everything kept about one player between runs. A plain value: copies are
// deep and independent. Fields in the order of the pilot file's keys.
struct Pilot {
    std::uint32_t version = 1;
    std::string name = "Pilot";
    std::string callsign = "MORVAY";
    std::uint32_t credits = 0;
    std::uint32_t difficulty = 2;  // 0 (training) .. 3
    std::map<content::ContentId, std::uint32_t> inventory;
    std::vector<std::uint32_t> super_shield_reserves;  // oldest first
    std::uint32_t shield_recharge_ticks = 0;
    std::optional<content::ContentId> selected;
    std::vector<content::ContentId> completed;  // in order of first completion
    content::ContentId mission;                 // the next mission to fly
    // Keyed by the script key "{mod id}/{script path}".
    std::map<std::string, core::json::Value> script_state;
    std::map<std::string, simulation::LegacyRng> script_rng;
    std::optional<LegacyProgress> legacy_progress;

    // The starting pilot every new pilot is built from.
    static Pilot make_default();
};

}  // namespace persistence
