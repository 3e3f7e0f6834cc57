// Catalog pictures, content artwork and HD replacements at the presentation
// scale, and the caches they share.
#include <algorithm>
#include <cstdio>
#include <limits>

#include <fmt/format.h>

#include "content/art_sprite.hpp"
#include "core/error.hpp"
#include "desktop/flight/drawing.hpp"

namespace desktop {

namespace flight {

namespace {

// Owner name that `owner_of` returns for a definition that has no entry in the registry's owner
// map.
constexpr std::string_view game_namespace = "base";

// Catalog pictures drawn with hard edges: both ranges inclusive.
constexpr std::uint32_t first_hard_edged = 0x10178;
constexpr std::uint32_t last_hard_edged = 0x1018D;
constexpr std::uint32_t first_hard_edged_2 = 0x101C3;
constexpr std::uint32_t last_hard_edged_2 = 0x101C6;

// Turns the tick accumulator into a fraction of a tick. For example, an accumulator of 1500000000
// gives 0.5.
constexpr float ticks_denominator = 3000000000.0f;

}  // namespace

// The 128-bit accumulator is converted to float before the division, so very large values lose
// precision.
float interpolation_factor(unsigned __int128 tick_accumulator) {
    return static_cast<float>(tick_accumulator) / ticks_denominator;
}

// The sum is taken in 64 bits so that it cannot wrap in 32 bits. For example, first 0xFFFFFFF0
// with offset 0x20 is rejected instead of wrapping to 0x10.
std::uint32_t picture_id(std::uint32_t first, std::uint64_t offset) {
    const std::uint64_t id = std::uint64_t{first} + offset;
    // The offset test comes first because `first + offset` can itself wrap in 64 bits when the
    // offset is near its maximum.
    if (offset > std::numeric_limits<std::uint32_t>::max() || id > std::numeric_limits<std::uint32_t>::max()) {
        throw core::Error("art asset ID overflow");
    }
    return static_cast<std::uint32_t>(id);
}

// With 4 frames, frame 10 maps to `asset + 2`. An artwork without an asset counts from id 0, so
// callers check `asset` before calling.
std::uint32_t art_frame_id(const content::Art& artwork, std::uint32_t frame) {
    if (artwork.frames == 0) throw core::Error("art animation must have frames");
    return picture_id(artwork.asset.value_or(0), frame % artwork.frames);
}

bool nearest_picture(std::uint32_t id) {
    return (id >= first_hard_edged && id <= last_hard_edged) || (id >= first_hard_edged_2 && id <= last_hard_edged_2);
}

// The result always has the requested size. A malformed or zero-sized source leaves it blank, and
// a zero width or height gives an empty loop.
assets::Sprite resample(const assets::Sprite& source, std::size_t width, std::size_t height) {
    assets::Sprite out = assets::Sprite::blank(width, height);
    if (!render::well_formed(source) || source.width == 0 || source.height == 0) return out;
    for (std::size_t y = 0; y < height; ++y) {
        // Integer division floors, so scaling 4 rows up to 10 reads source rows
        // 0,0,0,1,1,2,2,2,3,3.
        const std::uint16_t* row = source.pixels.data() + (y * source.height / height) * source.width;
        std::uint16_t* target = out.pixels.data() + y * width;
        for (std::size_t x = 0; x < width; ++x) target[x] = row[x * source.width / width];
    }
    return out;
}

std::string_view owner_of(const content::Registry& registry, const content::ContentId& id) {
    const auto owner = registry.owners.find(id);
    // The view points into the registry's string, so it stays valid only while that map entry
    // does.
    return owner == registry.owners.end() ? game_namespace : std::string_view(owner->second);
}

std::string_view ship_pictures(const simulation::World& world) {
    // Selects the picture set by exact comparison with two mission ids; every other mission uses
    // the normal ship.
    const std::string_view mission = world.mission.str();
    // Two waves fly the alternate ship, which flashes while the world says so.
    if (mission == "base:sector_2_wave_8" || mission == "base:sector_3_wave_3") {
        return world.player_flash ? assets::names::alternate_ship_flash_pictures
                                  : assets::names::alternate_ship_pictures;
    }
    return assets::names::ship_pictures;
}

const assets::Sprite& decoded(Host& host, std::uint32_t id) {
    const auto found = host.raw_sprites.find(id);
    // Each id is decoded once: the catalog is read only on a miss, and the result is kept.
    if (found != host.raw_sprites.end()) return found->second;
    return host.raw_sprites.emplace(id, host.catalog.sprite(id)).first->second;
}

std::optional<assets::Sprite> hd_picture(Host& host, std::uint32_t id, std::size_t scale) {
    // With HD off, no replacement is ever looked up.
    if (!host.config.hd_mode) return std::nullopt;
    return host.hd.sprite_with_policy(id, scale, host.palette, hd::PalettePolicy::Standard);
}

void store_art(Host& host, std::string key, assets::Sprite picture) {
    // Counts two bytes per pixel: the new picture plus everything already held, including any old
    // entry under the same key.
    std::size_t bytes = 2 * picture.pixels.size();
    for (const auto& [_, held] : host.art_cache) bytes += 2 * held.pixels.size();
    // Over budget, the whole cache is dropped rather than single entries. A picture larger than
    // the budget on its own is still stored after the clear.
    if (bytes > art_cache_budget_bytes) host.art_cache.clear();
    host.art_cache.insert_or_assign(std::move(key), std::move(picture));
}

}  // namespace flight

using namespace flight;

// Returns a copy of the cached decode, not a reference into the cache.
assets::Sprite Host::raw(std::uint32_t id) { return decoded(*this, id); }

// Without a failure from `sprite_cache`, nothing changes. Otherwise the message is both kept in
// `status` and written to stderr.
void Host::tell_sprite_cache_failure() {
    const std::optional<core::Error> failure = sprite_cache.take_disk_failure();
    if (!failure) return;
    status = fmt::format("Sprites not cached on disk this run: {}", failure->what());
    std::fputs((status + "\n").c_str(), stderr);
}

// Positions are rounded into canvas pixels. An HD replacement is drawn as it is; otherwise the
// scaled copy from `sprite_cache` is used, with hard edges for the listed ids.
void Host::native_blit(render::Canvas& canvas, std::uint32_t id, float x, float y) {
    const std::size_t scale = canvas.scale();
    const std::int64_t cx = canvas_at(x, scale);
    const std::int64_t cy = canvas_at(y, scale);
    if (const auto replacement = hd_picture(*this, id, scale)) {
        canvas.blit(*replacement, cx, cy);
        return;
    }
    canvas.blit(sprite_cache.get(decoded(*this, id), scale, nearest_picture(id)), cx, cy);
}

void Host::art(render::Canvas& canvas, const content::Art& artwork, std::string_view owner, std::uint32_t frame,
               float x, float y) {
    const std::size_t scale = canvas.scale();
    const bool hd_on = config.hd_mode;
    const std::int64_t cx = canvas_at(x, scale);
    const std::int64_t cy = canvas_at(y, scale);
    const std::size_t width = std::size_t{artwork.logical_width} * scale;
    const std::size_t height = std::size_t{artwork.logical_height} * scale;

    // Only package and HD-PNG artwork is prepared once and kept.
    std::optional<std::string> key;
    if (artwork.png || artwork.hd_png) {
        // The key holds owner, artwork JSON, frame, scale and HD state, so changing scale or
        // toggling HD prepares a separate entry.
        key = fmt::format("{}:{}:{}:{}:{}", owner, artwork.to_json(), frame, scale, hd_on);
        const auto held = art_cache.find(*key);
        if (held != art_cache.end()) {
            canvas.blit(held->second, cx, cy);
            return;
        }
    }

    const content::Registry& registry = active_mods.registry;
    std::optional<std::uint32_t> frame_id;
    // Throws for a catalog artwork with 0 frames.
    if (artwork.asset) frame_id = art_frame_id(artwork, frame);
    assets::Sprite loaded;
    const assets::Sprite* source = &loaded;
    // Catalog artwork with HD on and no HD PNG tries the pack. No asset, or HD on with an HD PNG,
    // goes through `art_sprite_variant`. Plain catalog artwork with HD off decodes from the
    // catalog.
    if (artwork.asset && hd_on && !artwork.hd_png) {
        // An HD frame of exactly the presentation size stands in as it is.
        if (const auto replacement = hd.sprite_with_policy(*frame_id, scale, palette, hd::PalettePolicy::Standard);
            replacement && replacement->width == width && replacement->height == height) {
            canvas.blit(*replacement, cx, cy);
            return;
        }
        source = &decoded(*this, *frame_id);
    } else if (!artwork.asset || hd_on) {
        loaded = content::art_sprite_variant(catalog, registry, owner, artwork, frame, hd_on);
    } else {
        source = &decoded(*this, *frame_id);
    }

    // Only a picture of exactly the logical size goes through `sprite_cache`, where hard edges
    // come from the artwork or the catalog id.
    if (source->width == artwork.logical_width && source->height == artwork.logical_height) {
        const bool nearest = artwork.nearest || (frame_id && nearest_picture(*frame_id));
        const assets::Sprite& scaled = sprite_cache.get(*source, scale, nearest);
        canvas.blit(scaled, cx, cy);
        if (key) store_art(*this, std::move(*key), scaled);
        return;
    }
    // HD strips, large strip cells and pictures of another size than declared
    // go straight to the presentation size.
    assets::Sprite sized = resample(*source, width, height);
    canvas.blit(sized, cx, cy);
    if (key) store_art(*this, std::move(*key), std::move(sized));
}

}  // namespace desktop
