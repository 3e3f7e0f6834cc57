/*
 * Hands out the legacy sound, object and weapon rows as vectors, each call copying every row of
 * its table.
 */
#include "legacy_tables/legacy_tables.hpp"

namespace legacy_tables {

std::vector<LegacySound> sounds() { return {sound_rows.begin(), sound_rows.end()}; }

std::vector<LegacyObject> objects() { return {object_rows.begin(), object_rows.end()}; }

std::vector<LegacyWeapon> weapons() { return {weapon_rows.begin(), weapon_rows.end()}; }

}  // namespace legacy_tables
