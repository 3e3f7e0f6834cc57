#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "synthetic/game_data_set.hpp"

// The busy flight that the program runs and the flight benchmarks fly: a mod
// mission over the synthetic game data set.
namespace synthetic {

inline constexpr std::string_view busy_mod = "busy";
inline constexpr std::string_view busy_mission = "busy:flight";
// The catalog tile of the mission that the HD pack replaces (with the ship).
inline constexpr std::uint32_t busy_hd_tile = GameDataSet::tile_marker_id(1) + 1;

// Writes into `dir`:
//   data       the synthetic game data set (desktop entries and flight
//              pictures, a palette of ordered colour ramps, briefings) with
//              an HD pack in data/hd replacing the mission's catalog tile and
//              the ship's seven pictures;
//   mods/busy  the mod "busy": the mission "busy:flight", ten columns of
//              package-art and catalog tiles, drones and tanks of package art
//              arriving every few ticks beside game enemies that fire and a
//              boss; its script keeps the craft alive, equips it with a
//              detector, mega bombs, a super shield and a special weapon, and
//              casts lightning from it now and then.
void write_busy_flight(const std::filesystem::path& dir);

}  // namespace synthetic
