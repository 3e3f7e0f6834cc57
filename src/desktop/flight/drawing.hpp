#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "assets/sprite.hpp"
#include "content/art.hpp"
#include "content/content_id.hpp"
#include "content/registry.hpp"
#include "desktop/flight/detector.hpp"
#include "desktop/host/host.hpp"
#include "render/rounding.hpp"
#include "simulation/world.hpp"

// What the flight view's drawing files share: positions, picture ids, the
// nearest-neighbour resample and the caches' helpers.
namespace desktop::flight {

// The logical screen the flight view draws on.
inline constexpr std::int32_t screen_width = 320;
inline constexpr std::int32_t screen_height = 200;

// A logical coordinate as a canvas pixel: v x scale, halves away from zero,
// saturated to 32 bits, NaN 0.
inline std::int32_t canvas_at(float v, std::size_t scale) { return render::round_i32(v * static_cast<float>(scale)); }

// The drawn position between the previous and the current tick's.
inline FloatPoint interpolate(std::int32_t px, std::int32_t py, std::int32_t x, std::int32_t y, float alpha) {
    const auto fpx = static_cast<float>(px);
    const auto fpy = static_cast<float>(py);
    return {fpx + (static_cast<float>(x) - fpx) * alpha, fpy + (static_cast<float>(y) - fpy) * alpha};
}

// The tick accumulator's share of the next tick, in [0, 1).
float interpolation_factor(unsigned __int128 tick_accumulator);

// A catalog id `offset` pictures after `first`; "art asset ID overflow" past
// the last id.
std::uint32_t picture_id(std::uint32_t first, std::uint64_t offset);

// The catalog picture of a catalog artwork's frame: asset + frame mod frames.
// Fails with "art animation must have frames" for a frame count of 0.
std::uint32_t art_frame_id(const content::Art& artwork, std::uint32_t frame);

// Catalog pictures enlarged by pixel repetition rather than smoothing.
bool nearest_picture(std::uint32_t id);

// The picture resampled to width x height by nearest neighbour: destination
// (row y, column x) takes source (row y * source height / height, column
// x * source width / width). An empty source gives a transparent picture.
assets::Sprite resample(const assets::Sprite& source, std::size_t width, std::size_t height);

// The namespace that supplied a definition ("base" when none is recorded).
std::string_view owner_of(const content::Registry& registry, const content::ContentId& id);

// The catalog name of the player ship's first banking picture in this world.
std::string_view ship_pictures(const simulation::World& world);

// The decoded catalog picture, decoded once per run; the reference stays
// valid while the host lives (the map only grows).
const assets::Sprite& decoded(Host& host, std::uint32_t id);

// The HD replacement of a catalog picture at the canvas scale, when HD art is
// on and the pack has one.
std::optional<assets::Sprite> hd_picture(Host& host, std::uint32_t id, std::size_t scale);

// Stores a prepared picture in the art cache, emptying the cache first when
// the new total would pass its budget.
void store_art(Host& host, std::string key, assets::Sprite picture);
inline constexpr std::size_t art_cache_budget_bytes = 134217728;

}  // namespace desktop::flight
