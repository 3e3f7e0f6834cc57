// The HD terrain compositor over a terrain layer, tiles, retained details and
// palette constraints made from the input: tiles of any size and place (on a
// grid of equal tiles, so that seams are blended, or anywhere), sprites of the
// right size or not, with transparent pixels or colours of every group,
// placements naming tiles that exist or not, cells inside or outside.
//
// The layer keeps its size and every result is one of a tile's; an inconsistent
// placement gives the original layer with every result InvalidOriginalDetails.
// Every pixel stays in the colour group of the original pixel under it, a
// transparent one stays transparent, pixels outside every applied tile and the
// retained ones are the original's. The composition is the same from a
// compositor that composed many layers before (with its colour memo filled) as
// from a fresh one, and the same again. The layer cache gives back exactly what
// it kept under its key.
// fuzz-options: -max_len=4096
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "check.hpp"
#include "synthetic/pictures.hpp"
#include "terrain_hd/terrain_hd.hpp"

namespace {

using terrain_hd::OverlayResult;

// The colour group of a palette index: ordinary, the two animated ranges, and
// 250 to 255 each alone.
int group(std::uint16_t value) {
    if (value < 240) return 0;
    if (value < 245) return 1;
    if (value < 250) return 2;
    return value;
}

// Colours to paint with: ordinary ones near each other and apart, every
// special group, and transparency.
std::uint16_t colour(FuzzedDataProvider& in, bool transparent) {
    constexpr std::array<std::uint16_t, 12> some{10, 11, 12, 80, 150, 239, 240, 243, 246, 249, 250, 255};
    switch (in.ConsumeIntegralInRange(0, 15)) {
    case 0: return transparent ? 256 : 0;
    case 1: return in.ConsumeIntegralInRange<std::uint16_t>(0, 255);
    default: return some[in.ConsumeIntegralInRange<std::size_t>(0, some.size() - 1)];
    }
}

// width x height in blocks of one colour.
assets::Sprite painted(FuzzedDataProvider& in, std::size_t width, std::size_t height, bool transparent) {
    assets::Sprite sprite{width, height, std::vector<std::uint16_t>(width * height)};
    const std::size_t block = in.ConsumeIntegralInRange<std::size_t>(1, 8);
    std::vector<std::uint16_t> colours((width / block + 1) * (height / block + 1));
    for (auto& c : colours) c = colour(in, transparent);
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            sprite.pixels[y * width + x] = colours[(y / block) * (width / block + 1) + x / block];
        }
    }
    return sprite;
}

struct Input {
    std::size_t scale = 1;
    assets::Palette palette{};
    assets::Sprite original;
    std::vector<terrain_hd::Replacement> tiles;
    std::vector<terrain_hd::RetainedOriginalPlacement> retained;
    std::vector<terrain_hd::PaletteConstraintPlacement> constraints;
};

Input input(FuzzedDataProvider& in) {
    Input made;
    made.scale = in.ConsumeIntegralInRange(0, 15) == 0 ? in.ConsumeIntegralInRange<std::size_t>(0, 6)
                                                       : in.ConsumeIntegralInRange<std::size_t>(1, 4);
    made.palette = synthetic::sample_game_palette();
    for (int n = in.ConsumeIntegralInRange(0, 3); n > 0; --n) {
        made.palette[in.ConsumeIntegralInRange<std::size_t>(0, made.palette.size() - 1)] =
            in.ConsumeIntegral<std::uint8_t>();
    }
    const std::size_t s = std::max<std::size_t>(made.scale, 1);
    const auto width = in.ConsumeIntegralInRange<std::size_t>(1, 40),
               height = in.ConsumeIntegralInRange<std::size_t>(1, 40);
    made.original = painted(in, width * s, height * s, true);
    if (in.ConsumeIntegralInRange(0, 31) == 0) made.original.pixels.pop_back();

    const auto tile_width = in.ConsumeIntegralInRange<std::uint64_t>(1, 16),
               tile_height = in.ConsumeIntegralInRange<std::uint64_t>(1, 16);
    for (int n = in.ConsumeIntegralInRange(0, 8); n > 0; --n) {
        terrain_hd::Replacement tile;
        switch (in.ConsumeIntegralInRange(0, 5)) {
        case 0:
            tile.width = in.ConsumeIntegralInRange<std::uint64_t>(0, 20);
            tile.height = in.ConsumeIntegralInRange<std::uint64_t>(0, 20);
            tile.x = in.ConsumeIntegralInRange(-24, 48);
            tile.y = in.ConsumeIntegralInRange(-24, 48);
            break;
        case 1:
            tile.width = tile_width;
            tile.height = tile_height;
            tile.x = in.ConsumeIntegral<std::int32_t>();
            tile.y = in.ConsumeIntegral<std::int32_t>();
            break;
        default:  // a grid of equal tiles
            tile.width = tile_width;
            tile.height = tile_height;
            tile.x = static_cast<std::int32_t>(tile_width) * in.ConsumeIntegralInRange(-1, 4);
            tile.y = static_cast<std::int32_t>(tile_height) * in.ConsumeIntegralInRange(-1, 4);
            break;
        }
        std::size_t sw = tile.width * s, sh = tile.height * s;
        if (in.ConsumeIntegralInRange(0, 15) == 0) sw += 1;
        tile.sprite = painted(in, sw, sh, in.ConsumeIntegralInRange(0, 7) == 0);
        made.tiles.push_back(std::move(tile));
    }
    const auto tile_index = [&] { return in.ConsumeIntegralInRange<std::size_t>(0, made.tiles.size()); };
    for (int n = in.ConsumeIntegralInRange(0, 3); n > 0 && !made.tiles.empty(); --n) {
        terrain_hd::PaletteConstraintPlacement constraint;
        constraint.replacement = tile_index();
        const auto& tile = made.tiles[std::min(constraint.replacement, made.tiles.size() - 1)];
        constraint.palette.width = tile.width;
        constraint.palette.height = tile.height;
        for (const std::uint16_t p : tile.sprite.pixels) {
            if (p < 256) constraint.palette.add(p);
        }
        if (in.ConsumeBool()) constraint.palette.add(colour(in, false));
        made.constraints.push_back(constraint);
    }
    for (int n = in.ConsumeIntegralInRange(0, 3); n > 0 && !made.tiles.empty(); --n) {
        terrain_hd::RetainedOriginalPlacement placement;
        placement.replacement = tile_index();
        const auto& tile = made.tiles[std::min(placement.replacement, made.tiles.size() - 1)];
        placement.cells.logical_width = static_cast<std::uint32_t>(tile.width);
        placement.cells.logical_height = static_cast<std::uint32_t>(tile.height);
        for (int k = in.ConsumeIntegralInRange(0, 4); k > 0; --k) {
            placement.cells.cells.push_back(
                {in.ConsumeIntegralInRange<std::uint32_t>(0, static_cast<std::uint32_t>(tile.width)),
                 in.ConsumeIntegralInRange<std::uint32_t>(0, static_cast<std::uint32_t>(tile.height))});
        }
        made.retained.push_back(std::move(placement));
    }
    return made;
}

terrain_hd::Composition compose(terrain_hd::TerrainHd& compositor, const Input& in) {
    return compositor.compose_with_palette_constraints(in.original, in.tiles, in.retained, in.constraints, in.scale,
                                                       in.palette);
}

// Calls `visit` with the index of every pixel of a rectangle (in layer
// pixels) that lies in the layer.
template <typename Visit>
void each_pixel(const assets::Sprite& layer, std::int64_t left, std::int64_t top, std::int64_t width,
                std::int64_t height, Visit&& visit) {
    const auto w = static_cast<std::int64_t>(layer.width), h = static_cast<std::int64_t>(layer.height);
    for (std::int64_t y = std::max<std::int64_t>(top, 0); y < std::min(top + height, h); ++y) {
        for (std::int64_t x = std::max<std::int64_t>(left, 0); x < std::min(left + width, w); ++x) {
            visit(static_cast<std::size_t>(y * w + x));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static terrain_hd::TerrainHd used;  // its memo filled by earlier runs
    FuzzedDataProvider in(data, size);
    const Input made = input(in);

    const terrain_hd::Composition composed = compose(used, made);
    const assets::Sprite& original = made.original;
    const assets::Sprite& layer = composed.layer;
    check(layer.width == original.width && layer.height == original.height &&
          layer.pixels.size() == original.pixels.size());
    check(composed.results.size() == made.tiles.size());

    const bool dropped = std::any_of(composed.results.begin(), composed.results.end(),
                                     [](OverlayResult r) { return r == OverlayResult::InvalidOriginalDetails; });
    if (dropped) {
        check(std::all_of(composed.results.begin(), composed.results.end(),
                          [](OverlayResult r) { return r == OverlayResult::InvalidOriginalDetails; }));
        check(layer.pixels == original.pixels);
    }
    std::vector<bool> covered(layer.pixels.size());
    const auto s = static_cast<std::int64_t>(made.scale);
    if (original.pixels.size() == original.width * original.height) {
        for (std::size_t i = 0; i < made.tiles.size(); ++i) {
            const auto& tile = made.tiles[i];
            if (composed.results[i] != OverlayResult::Applied) continue;
            each_pixel(layer, tile.x * s, tile.y * s, static_cast<std::int64_t>(tile.width) * s,
                       static_cast<std::int64_t>(tile.height) * s, [&](std::size_t at) { covered[at] = true; });
        }
    }
    for (std::size_t i = 0; i < layer.pixels.size(); ++i) {
        const std::uint16_t o = original.pixels[i], c = layer.pixels[i];
        if (o == 256 || !covered[i]) {
            check(c == o);
        } else {
            check(o < 256 && c < 256 && group(c) == group(o));
        }
    }
    if (!dropped && made.scale >= 1 && made.scale <= 4) {
        // Only the last applied tile of a place is drawn, and only its
        // retained cells are put back.
        std::map<terrain_hd::PlacementKey, std::size_t> winners;
        for (std::size_t i = 0; i < made.tiles.size(); ++i) {
            const auto& tile = made.tiles[i];
            if (composed.results[i] == OverlayResult::Applied) winners[{tile.x, tile.y, tile.width, tile.height}] = i;
        }
        for (const auto& placement : made.retained) {
            if (placement.replacement >= made.tiles.size()) continue;  // no tile applied: nothing was checked
            const auto& owner = made.tiles[placement.replacement];
            const auto winner = winners.find({owner.x, owner.y, owner.width, owner.height});
            if (winner == winners.end() || winner->second != placement.replacement) continue;
            for (const hd::Cell& cell : placement.cells.cells) {
                each_pixel(layer, (owner.x + std::int64_t{cell.x}) * s, (owner.y + std::int64_t{cell.y}) * s, s, s,
                           [&](std::size_t at) { check(layer.pixels[at] == original.pixels[at]); });
            }
        }
    }

    terrain_hd::TerrainHd fresh;
    const terrain_hd::Composition again = compose(fresh, made);
    check(again.layer.pixels == layer.pixels && again.results == composed.results);
    check(compose(used, made).layer.pixels == layer.pixels);

    const std::string key = in.ConsumeRandomLengthString(16);
    used.retain_layer(key, layer);
    const assets::Sprite* kept = used.cached_layer(key);
    if (layer.pixels.size() == layer.width * layer.height) {
        check(kept != nullptr && kept->pixels == layer.pixels);
    } else {
        check(kept == nullptr);
    }
    check(used.cached_layer(key + "x") == nullptr);
    return 0;
}
