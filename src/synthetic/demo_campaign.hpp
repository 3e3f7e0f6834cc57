#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "assets/catalog_names.hpp"
#include "synthetic/writers.hpp"

// What the synthetic campaign flies: the enemy libraries' records, the
// tilesets' tile records and each wave's spawn table.
namespace synthetic {

using EnemyLibraries = std::array<std::optional<std::vector<EnemyRecord>>, assets::names::enemy_library_count>;

// The records of enemy libraries 1 to 4 (at 0 to 3).
EnemyLibraries demo_libraries();
// The tile records of tileset t (1 to 4).
std::vector<TileRecord> demo_tile_records(std::size_t tileset);
// The spawn table of the level of `sector`, `wave`.
std::vector<SpawnRecord> wave_spawns(std::size_t sector, std::size_t wave);

}  // namespace synthetic
