#pragma once

#include <map>
#include <string>
#include <string_view>
#include <tuple>

#include "core/json_codec.hpp"
#include "simulation/rng.hpp"

// A generator reads from {"seed": n} (other keys skipped, as saves from other
// versions may carry more) or from the one-element array [n].
template <>
struct core::json::Record<simulation::LegacyRng> {
    static constexpr std::string_view name = "LegacyRng";
    static constexpr auto fields = std::tuple{core::json::required("seed", &simulation::LegacyRng::seed)};
    static constexpr bool ignore_unknown = true;
};

// The per-script generator map that pilots store: script key to generator.
namespace simulation {

using RngMap = std::map<std::string, LegacyRng>;

// Compact text, keys in byte order: {"mod/a.rhai":{"seed":12345}}; {} when empty.
std::string rng_map_to_json(const RngMap& map);

// Writes the member `key` holding the map into an object that `pilot_writer`
// has open, in the writer's style (pretty in pilot files).
void write_rng_map_entry_pretty(core::json::Writer& pilot_writer, std::string_view key, const RngMap& map);

// Reads a map of generators; a repeated key keeps its later generator.
RngMap read_rng_map_json(core::json::Reader& reader);

}  // namespace simulation
