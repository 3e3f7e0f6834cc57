#pragma once

#include <vector>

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

// Where the fields of a record's form sit in its map: found when a form is
// first updated and used while the form stays in that map, so updating a
// form costs no key search.
struct FormSlots {
    const void* map = nullptr;           // the map the slots point into
    std::vector<rhai::Value*> fields;    // in the record's declaration order
    std::vector<FormSlots> nested;       // of the nested records, in the same order
};

// Rewrites `value`, the form of `before` made by `script_value`, to the form
// of `now`, writing only the fields that differ. A map that someone else
// holds too is copied first, so other holders keep what they had; keys
// beyond the record's fields stay as they are. `slots` belongs to `value`
// (start with empty slots for a new form). For the player, enemies,
// projectiles and pickups.
template <typename Record>
void refill_script_value(rhai::Value& value, FormSlots& slots, const Record& before, const Record& now);

}  // namespace modding
