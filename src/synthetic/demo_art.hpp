#pragma once

#include <cstddef>
#include <cstdint>

#include "synthetic/bytes.hpp"
#include "synthetic/writers.hpp"

// The synthetic set's pictures of the object and weapon tables (items,
// shots, the enemy bullet) and of the enemies.
namespace synthetic {

// The picture of catalog entry `id` of the object and weapon tables.
Bytes table_picture(const GamePalette& palette, std::uint32_t id);
// Frame `frame` of the picture of record `record` (from 0) of enemy library
// `library` (1 to 4).
Bytes enemy_picture(const GamePalette& palette, std::size_t library, std::size_t record, std::uint32_t frame,
                    const EnemyRecord& values);

}  // namespace synthetic
