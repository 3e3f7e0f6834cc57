/*
 * Builds the starting pilot and converts a pilot to and from its JSON file form through
 * core::json; save writes that text with atomic_write.
 */
#include "persistence/pilot.hpp"

#include "persistence/atomic_write.hpp"
#include "persistence/pilot_json.hpp"
#include "persistence/ship_rules.hpp"

namespace persistence {

Pilot Pilot::make_default() {
    Pilot pilot;
    // A new pilot starts with 100 energy, one forward gun and sector 1 wave 1 as its next mission.
    pilot.inventory.emplace(shop_item::energy, 100);
    pilot.inventory.emplace(shop_item::forward_guns, 1);
    pilot.mission = content::ContentId("base:sector_1_wave_1");
    return pilot;
}

std::string Pilot::to_json() const { return core::json::to_pretty(*this); }

Pilot Pilot::from_json(std::string_view text) { return core::json::from_json<Pilot>(text); }

void Pilot::save(const std::filesystem::path& path) const { atomic_write(path, to_json()); }

}  // namespace persistence
