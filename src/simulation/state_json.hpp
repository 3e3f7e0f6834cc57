#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/json_value.hpp"
#include "simulation/records.hpp"
#include "simulation/rng.hpp"

// The forms in which the mission state leaves the simulation: the compact text
// (record fields in declaration order, hashed by the digest) and the value
// form (JSON values with keys in byte order, given to scripts).
namespace simulation {

std::string to_compact_json(const Player& player);
std::string to_compact_json(const Enemy& enemy);
std::string to_compact_json(const Projectile& projectile);
std::string to_compact_json(const Pickup& pickup);
std::string to_compact_json(const Effect& effect);
std::string to_compact_json(const SoundEvent& sound);
std::string to_compact_json(const TerrainDelay& delay);
std::string to_compact_json(const LegacyRng& rng);

core::json::Value to_value(const Player& player);
core::json::Value to_value(const Enemy& enemy);
core::json::Value to_value(const Projectile& projectile);
core::json::Value to_value(const Pickup& pickup);
core::json::Value to_value(const std::vector<Enemy>& enemies);
core::json::Value to_value(const std::vector<Projectile>& projectiles);
core::json::Value to_value(const std::vector<Pickup>& pickups);

}  // namespace simulation
