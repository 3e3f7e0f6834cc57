/*
 * Routes the per-script generator map through the generic JSON codec, which handles each LegacyRng
 * by the seed record declared beside it.
 */
#include "simulation/rng_map.hpp"

namespace simulation {

std::string rng_map_to_json(const RngMap& map) { return core::json::to_compact(map); }

void write_rng_map_entry_pretty(core::json::Writer& pilot_writer, std::string_view key, const RngMap& map) {
    core::json::write_entry(pilot_writer, key, map);
}

RngMap read_rng_map_json(core::json::Reader& reader) { return core::json::read<RngMap>(reader); }

}  // namespace simulation
