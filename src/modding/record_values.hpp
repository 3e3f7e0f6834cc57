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

// Rewrites `value`, made by `script_value` from a record of the same type, to
// the form of the given record. Maps nobody else holds keep their storage, so
// a record that moved costs no allocation; keys beyond the record's fields
// stay as they are.
void refill_script_value(rhai::Value& value, const simulation::Player& player);
void refill_script_value(rhai::Value& value, const simulation::Enemy& enemy);
void refill_script_value(rhai::Value& value, const simulation::Projectile& projectile);
void refill_script_value(rhai::Value& value, const simulation::Pickup& pickup);

}  // namespace modding
