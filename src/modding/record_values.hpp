#pragma once

#include "rhai/value.hpp"
#include "simulation/records.hpp"

// The value forms of the world's records as script values, built straight
// from the records' field lists: the same values as converting the JSON value
// forms, without the JSON in between.
namespace modding {

rhai::Value script_value(const simulation::Player& player);
rhai::Value script_value(const simulation::Enemy& enemy);
rhai::Value script_value(const simulation::Projectile& projectile);
rhai::Value script_value(const simulation::Pickup& pickup);

}  // namespace modding
