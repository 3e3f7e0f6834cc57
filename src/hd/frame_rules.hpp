#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "assets/sprite.hpp"
#include "hd/manifest.hpp"

// The rules that tie a manifest frame to the game picture it replaces.
namespace hd {

inline constexpr std::uint64_t max_atlas_cells = 16384;
inline constexpr std::size_t max_native_cues = 64;
// Up to 64 detail cells are always allowed; up to 256 when the picture has
// at least four painted pixels per cell.
inline constexpr std::size_t max_legacy_detail_cells = 64;
inline constexpr std::size_t max_detail_cells = 256;
inline constexpr std::uint64_t painted_pixels_per_detail_cell = 4;

// Checks a frame's atlas grid (which it must have): not beside a crop, both
// axes nonzero, at most 16384 cells, the cell inside the axes.
void check_atlas_grid(const Frame& frame);

// Checks, in order, the atlas grid, the palette constraint, the logical size,
// the native nearest cues, the detail cells, the origin and the source hash
// (of `entry_bytes`, the catalog entry `picture` was decoded from). The first
// broken rule throws.
void check_frame(const Frame& frame, const assets::Sprite& picture, std::span<const std::uint8_t> entry_bytes);

}  // namespace hd
