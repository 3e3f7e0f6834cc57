#pragma once

#include <cstddef>
#include <cstdint>

#include "synthetic/bytes.hpp"

// The synthetic set's sound effects.
namespace synthetic {

// The sound file of catalog entry `patch`, the `rank`-th (from 0) of the
// patches that the game's sound table names, in ascending order.
Bytes effect_patch(std::size_t rank, std::uint32_t patch);

}  // namespace synthetic
