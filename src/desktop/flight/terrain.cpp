// The terrain layer: the mission's tile grid composed once into a picture a
// little larger than the screen, kept under a key that names everything it
// depends on, and copied at a sub-tile offset on every frame.
#include <algorithm>
#include <limits>
#include <set>

#include <fmt/format.h>

#include "content/art_sprite.hpp"
#include "core/error.hpp"
#include "core/json_writer.hpp"
#include "desktop/flight/drawing.hpp"
#include "desktop/flight/terrain.hpp"
#include "modding/mod_pin.hpp"
#include "render/scale.hpp"

namespace desktop {

namespace flight {

namespace {

// Column k of the layout lies at x = 16 + 32k. Only rows whose top falls in [-64, 236) are placed.
constexpr std::int64_t tile_side = 32;
constexpr std::int64_t first_column_x = 16;
constexpr std::int64_t highest_row = -64;
constexpr std::int64_t lowest_row = 236;  // exclusive
// These labels prefix the identity lists in a terrain key. Changing a label changes every HD key,
// so layers retained under the old keys are never found again.
constexpr std::string_view retained_details_label = "terrain-retained-original-details-v2-painted0255";
constexpr std::string_view palette_policy_label = "terrain-original-painted-ordinary-v1";

// Appends the label and [[id, [32 bytes]], ...] of the ids that have an
// identity; nothing when none has.
template <typename Identity>
void append_identities(std::string& key, std::string_view label, const std::vector<std::uint32_t>& ids,
                       Identity&& identity) {
    // The list is built apart from the key and appended only if some id has a digest. With no
    // identities the key gains neither the label nor an empty list.
    std::string list;
    core::json::Writer writer(list);
    writer.begin_array();
    bool any = false;
    for (const std::uint32_t id : ids) {
        const std::optional<hd::Digest> digest = identity(id);
        if (!digest) continue;
        any = true;
        writer.begin_array();
        writer.integer(id);
        writer.begin_array();
        // Each digest byte is written as its own integer.
        for (const std::uint8_t byte : *digest) writer.integer(byte);
        writer.end_array();
        writer.end_array();
    }
    writer.end_array();
    if (!any) return;
    key += label;
    key += list;
}

// Division rounding toward negative infinity; `b` must be non-zero. For floor_div(-7, 32): -7 / 32
// = 0 and the remainder -7 is non-zero with differing signs, so the result is -1.
std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// What a composed layer remembers of a cell for the HD pass.
struct DrawnCell {
    // Points into the mission's tiles. `high_resolution` is the value `logical_tile` reported for
    // this cell.
    const content::Art* art = nullptr;
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool high_resolution = false;
};

// A label for warnings. A catalog asset prints as five hex digits (asset 0x1f gives "0001f");
// otherwise the HD PNG path, then the PNG path, then an empty string.
std::string replacement_label(const content::Art& artwork) {
    if (artwork.asset) return fmt::format("{:05x}", *artwork.asset);
    if (artwork.hd_png) return *artwork.hd_png;
    return artwork.png.value_or("");
}

// A cell's picture at logical size: catalog tiles decoded once per run,
// package tiles kept in the art cache.
assets::Sprite logical_tile(Host& host, const content::Art& artwork, std::string_view owner, bool& high_resolution) {
    // The cache key holds the owner and the artwork's JSON, so the same artwork from two owners is
    // stored twice. After `store_art` the entry is looked up again, and the returned pointer
    // refers into the cache.
    const assets::Sprite* source = nullptr;
    if (artwork.asset) {
        source = &decoded(host, *artwork.asset);
    } else {
        std::string key = fmt::format("terrain-sd:{}:{}", owner, artwork.to_json());
        auto held = host.art_cache.find(key);
        if (held == host.art_cache.end()) {
            store_art(host, key,
                      content::art_sprite_variant(host.catalog, host.active_mods.registry, owner, artwork, 0, false));
            held = host.art_cache.find(key);
        }
        source = &held->second;
    }
    // A source at least twice the logical size in both directions counts as high resolution. For
    // example, a 64x64 source for a 32x32 tile qualifies.
    high_resolution = source->width >= 2 * std::size_t{artwork.logical_width} &&
                      source->height >= 2 * std::size_t{artwork.logical_height};
    return terrain_hd::logical_sprite(*source, artwork.logical_width, artwork.logical_height);
}

// Every opaque pixel of the picture at layer position (x, y), clipped.
void paste(assets::Sprite& layer, const assets::Sprite& picture, std::int64_t x, std::int64_t y) {
    // Pixels equal to `render::nothing` are skipped, so the layer shows through them. Rows and
    // columns outside the layer are clipped.
    const auto width = static_cast<std::int64_t>(layer.width);
    const auto height = static_cast<std::int64_t>(layer.height);
    for (std::size_t j = 0; j < picture.height; ++j) {
        const std::int64_t ly = y + static_cast<std::int64_t>(j);
        if (ly < 0 || ly >= height) continue;
        for (std::size_t i = 0; i < picture.width; ++i) {
            const std::int64_t lx = x + static_cast<std::int64_t>(i);
            const std::uint16_t pixel = picture.pixels[j * picture.width + i];
            if (lx < 0 || lx >= width || pixel == render::nothing) continue;
            layer.pixels[static_cast<std::size_t>(ly * width + lx)] = pixel;
        }
    }
}

// Puts the layer on the canvas with its top-left at canvas (0, y). The layer
// is opaque (it starts as palette index 0, and the compositor refuses tiles
// with holes), so whole rows are copied.
void show_layer(render::Canvas& canvas, const assets::Sprite& layer, std::int64_t y) {
    // A layer wider than the canvas is cropped to the canvas width. Rows above or below the canvas
    // are skipped, and `row - y` selects the matching layer row.
    const auto height = static_cast<std::int64_t>(canvas.height());
    const std::size_t width = std::min(canvas.width(), layer.width);
    const std::int64_t first = std::max<std::int64_t>(y, 0);
    const std::int64_t last = std::min(height, y + static_cast<std::int64_t>(layer.height));
    for (std::int64_t row = first; row < last; ++row) {
        const std::uint16_t* from = layer.pixels.data() + static_cast<std::size_t>(row - y) * layer.width;
        std::copy_n(from, width, canvas.row(static_cast<std::size_t>(row)).data());
    }
}

}  // namespace

// Clearing the low five bits rounds toward negative infinity for negative values too. For y0 = -45
// the base is -64 and the fraction is 19.
TerrainGrid terrain_grid(std::int64_t y0) { return {y0 & ~std::int64_t{31}, y0 & 31}; }

std::int64_t terrain_top(const content::MissionDef& mission, std::int32_t scroll) {
    // A layout with no columns counts as zero rows. A partial last row is dropped by the integer
    // division.
    if (mission.columns == 0) return screen_height + std::int64_t{scroll};
    const auto rows = static_cast<std::int64_t>(mission.layout.size() / mission.columns);
    return screen_height - tile_side * rows + scroll;
}

std::vector<content::PlacedArt> terrain_cells(const content::MissionDef& mission, const simulation::World& world,
                                              std::int64_t base) {
    // Treating zero columns as one keeps the later `%` and row arithmetic defined.
    const std::uint64_t columns = std::max<std::uint64_t>(mission.columns, 1);
    const std::uint64_t count = mission.layout.size();
    // Rows whose grid-aligned top 32 r + base lies in [-64, 236).
    const std::int64_t first_row = std::max<std::int64_t>(0, floor_div(highest_row - base + tile_side - 1, tile_side));
    const std::int64_t last_row = floor_div(lowest_row - 1 - base, tile_side);
    std::vector<content::PlacedArt> cells;
    if (last_row < first_row) return cells;
    // Legacy maps track settled cells and other maps dead ones. A flag list shorter than the
    // layout leaves the extra cells not gone.
    const auto& gone_flags = mission.legacy_map ? world.terrain_settled : world.terrain_dead;
    for (auto row = static_cast<std::uint64_t>(first_row); row <= static_cast<std::uint64_t>(last_row); ++row) {
        // Rows past the end of the layout end the scan.
        if (row * columns >= count) break;
        for (std::uint64_t k = row * columns; k < std::min(count, (row + 1) * columns); ++k) {
            const std::uint64_t index = mission.layout[k];
            if (index >= mission.tiles.size()) continue;  // no such tile: the cell stays empty
            const content::TileDef& tile = mission.tiles[index];
            const bool gone = k < gone_flags.size() && gone_flags[k];
            // A gone cell keeps its normal artwork when its tile has no destroyed artwork.
            const content::Art& artwork = gone && tile.destroyed ? *tile.destroyed : tile.art;
            const std::int64_t x = first_column_x + tile_side * static_cast<std::int64_t>(k % columns);
            if (x > std::numeric_limits<std::int32_t>::max()) continue;  // far beyond the layer's right edge
            cells.push_back({&artwork, static_cast<std::int32_t>(x),
                             static_cast<std::int32_t>(tile_side * static_cast<std::int64_t>(row) + base)});
        }
    }
    return cells;
}

std::string terrain_key(Host& host, const simulation::World& world, std::int64_t base, std::size_t scale,
                        const std::vector<content::PlacedArt>& cells) {
    const bool hd_on = host.config.hd_mode;
    std::string key;
    {
        core::json::Writer writer(key);
        writer.begin_array();
        // The key is a JSON array of mission, base, scale, HD flag, the palette as RGB triples,
        // the mod pins and the placed cells. Any change to these yields a new layer.
        writer.string(world.mission.str());
        writer.integer(base);
        writer.integer(static_cast<std::uint64_t>(scale));
        writer.boolean(hd_on);
        writer.begin_array();
        for (std::size_t i = 0; i < host.palette.size(); i += 3) {
            writer.begin_array();
            for (std::size_t c = 0; c < 3; ++c) writer.integer(host.palette[i + c]);
            writer.end_array();
        }
        writer.end_array();
        writer.raw(modding::write_pin_list_json(host.active_mods.pins));
        std::string placed;
        content::write_placed_art_list_json(placed, cells);
        writer.raw(placed);
        writer.end_array();
    }
    // With HD off the key ends here. Otherwise identities are added for each distinct catalog
    // asset id, in ascending order from the set.
    if (!hd_on) return key;
    std::set<std::uint32_t> distinct;
    for (const content::PlacedArt& cell : cells) {
        if (cell.art->asset) distinct.insert(*cell.art->asset);
    }
    const std::vector<std::uint32_t> ids(distinct.begin(), distinct.end());
    append_identities(key, retained_details_label, ids,
                      [&](std::uint32_t id) { return host.hd.original_detail_cache_identity(id); });
    append_terrain_palette_policy_key(key, host.hd, ids);
    return key;
}

}  // namespace flight

using namespace flight;

// Appends the palette-constraint identities of the given ids under their label, in the same format
// as the retained-detail identities.
void append_terrain_palette_policy_key(std::string& key, hd::HdAssets& pack, const std::vector<std::uint32_t>& ids) {
    append_identities(key, palette_policy_label, ids,
                      [&](std::uint32_t id) { return pack.palette_constraint_cache_identity(id); });
}

// Finds the mission and places the cells for the current grid step, then builds the key. It shows
// a retained layer when one exists under that key. Otherwise it composes the tiles at logical
// size, upscales the result, applies HD replacements when HD is on, shows the layer and retains
// it.
void Host::terrain_layer(render::Canvas& canvas, const simulation::World& frame, float alpha) {
    const content::Registry& registry = active_mods.registry;
    const auto found = registry.missions.find(frame.mission);
    // A world whose mission is not in the active registry throws.
    if (found == registry.missions.end()) throw core::Error::format("unknown mission {}", frame.mission.str());
    const content::MissionDef& mission = found->second;
    const std::string_view owner = owner_of(registry, frame.mission);
    const std::size_t scale = canvas.scale();

    const TerrainGrid grid = terrain_grid(terrain_top(mission, frame.scroll));
    const std::vector<content::PlacedArt> cells = terrain_cells(mission, frame, grid.base);
    std::string key = terrain_key(*this, frame, grid.base, scale, cells);
    // Between ticks the terrain stands where the previous tick's scroll put it.
    const float shift = frame.tick == 0 ? 0.0f : alpha - 1.0f;
    const std::int64_t layer_y =
        canvas_at(static_cast<float>(grid.fraction - terrain_layer_margin) + shift, scale);

    // The key holds the grid base but not the fraction. A single retained layer therefore serves
    // all 32 sub-tile offsets until the base moves.
    if (const assets::Sprite* layer = terrain_hd.cached_layer(key)) {
        show_layer(canvas, *layer, layer_y);
        return;
    }

    // The layer starts as palette index 0 everywhere, so uncovered cells show that colour.
    assets::Sprite layer{terrain_layer_width, terrain_layer_height,
                         std::vector<std::uint16_t>(terrain_layer_width * terrain_layer_height, 0)};
    std::vector<DrawnCell> drawn;
    drawn.reserve(cells.size());
    for (const content::PlacedArt& cell : cells) {
        bool high_resolution = false;
        const assets::Sprite tile = logical_tile(*this, *cell.art, owner, high_resolution);
        // Cell y values are screen positions; the margin moves them into layer rows.
        paste(layer, tile, cell.x, std::int64_t{cell.y} + terrain_layer_margin);
        drawn.push_back({cell.art, cell.x, cell.y, high_resolution});
    }
    // HD replacements are composed onto the layer after it has been upscaled to canvas scale.
    assets::Sprite composed = render::upscale(layer, scale);

    if (config.hd_mode) {
        std::vector<terrain_hd::Replacement> replacements;
        std::vector<terrain_hd::RetainedOriginalPlacement> retained;
        std::vector<terrain_hd::PaletteConstraintPlacement> constraints;
        std::vector<std::string> labels;
        for (const DrawnCell& cell : drawn) {
            const content::Art& artwork = *cell.art;
            // The replacement's position is in logical layer coordinates, including the margin.
            terrain_hd::Replacement replacement{{}, cell.x, static_cast<std::int32_t>(cell.y + terrain_layer_margin),
                                                artwork.logical_width,
                                                artwork.logical_height};
            // An HD PNG, or a PNG whose source was at least double size, is redrawn through `art`
            // at canvas scale. Its background is cleared to `render::nothing` first.
            if (artwork.hd_png || (artwork.png && cell.high_resolution)) {
                render::Canvas picture(artwork.logical_width, artwork.logical_height, scale);
                picture.clear(render::nothing);
                art(picture, artwork, owner, 0, 0.0f, 0.0f);
                const auto pixels = picture.pixels();
                replacement.sprite = {picture.width(), picture.height(), {pixels.begin(), pixels.end()}};
            } else if (artwork.asset) {
                // A catalog tile without an HD sprite keeps its upscaled original.
                // `replacements.size()` at this point is the index the replacement receives at the
                // push below.
                std::optional<hd::TerrainSprite> tile = hd.terrain_sprite_with_palette(*artwork.asset, scale, palette);
                if (!tile) continue;
                replacement.sprite = std::move(tile->sprite);
                if (tile->details) retained.push_back({std::move(*tile->details), replacements.size()});
                if (tile->palette) constraints.push_back({*tile->palette, replacements.size()});
            } else {
                continue;
            }
            replacements.push_back(std::move(replacement));
            // Labels are pushed alongside replacements, so `labels[i]` names the replacement
            // behind `results[i]`.
            labels.push_back(replacement_label(artwork));
        }
        if (!replacements.empty()) {
            terrain_hd::Composition composition = terrain_hd.compose_with_palette_constraints(
                composed, replacements, retained, constraints, scale, palette);
            composed = std::move(composition.layer);
            for (std::size_t i = 0; i < composition.results.size() && i < labels.size(); ++i) {
                if (composition.results[i] == terrain_hd::OverlayResult::Applied) continue;
                std::string warning = fmt::format("HD terrain {}: {}; using joined original artwork", labels[i],
                                                  terrain_hd::name(composition.results[i]));
                // Each distinct warning text is added to `hd.warnings` only once.
                if (std::find(hd.warnings.begin(), hd.warnings.end(), warning) == hd.warnings.end()) {
                    hd.warnings.push_back(std::move(warning));
                }
            }
        }
    }

    show_layer(canvas, composed, layer_y);
    // The layer is retained after it is shown. Both key and layer are moved, so neither is used
    // afterwards.
    terrain_hd.retain_layer(std::move(key), std::move(composed));
}

}  // namespace desktop
