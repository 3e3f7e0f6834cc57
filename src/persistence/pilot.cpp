#include "persistence/pilot.hpp"

namespace persistence {

Pilot Pilot::make_default() {
    Pilot pilot;
    pilot.inventory.emplace(content::ContentId("base:energy"), 100);
    pilot.inventory.emplace(content::ContentId("base:forward_guns"), 1);
    pilot.mission = content::ContentId("base:sector_1_wave_1");
    return pilot;
}

}  // namespace persistence
