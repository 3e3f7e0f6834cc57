/*
 * Turns a derived RGBA HD frame into a palette-indexed sprite at a presentation scale, and caches
 * the result. sprite_with_policy first looks for a cached sprite under the frame key, scale,
 * palette digest and policy. On a miss it takes the derived frame from rgba_frame, and map_frame
 * resizes it and picks an index for each pixel through ColourChooser, which memoises its choices
 * per colour and original class. Under the Standard policy the original's detail cells are then
 * pasted back; the terrain entry points defer that paste to the caller and may also attach the
 * original palette constraint.
 */
#include "hd/palette_mapping.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "assets/nearest_colour.hpp"
#include "core/error.hpp"
#include "core/lanczos.hpp"
#include "hd/hd_assets.hpp"
#include "render/scale.hpp"

namespace hd {

namespace {

constexpr std::size_t channels = 4;

// Chosen indices by colour and original class for one mapping: a flat,
// direct-mapped table. A slot holds the key (colour and class, 32 bits)
// above the index; an empty slot is all ones. A key meeting another's slot
// takes it over, and the other is chosen again when it comes back.
class ColourMemo {
public:
    // Grows the table from 256 slots until it has at least one slot per pixel, up to 16384: 100
    // pixels give 256 slots, 1000 give 1024, and a million stay at 16384.
    explicit ColourMemo(std::size_t pixels) {
        while (bits_ < max_bits && (std::size_t{1} << bits_) < pixels) ++bits_;
        slots_.assign(std::size_t{1} << bits_, empty);
    }

    template <typename Choose>
    std::uint8_t get(std::uint32_t key, Choose&& choose) {
        // Multiplies the key into 64 bits and keeps the top bits_ bits as the slot. A filled slot
        // uses only its low 40 bits, so it never equals the all-ones empty marker; a different key
        // found in the slot is overwritten by the new choice.
        std::uint64_t& slot = slots_[static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - bits_))];
        if (slot != empty && slot >> 8 == key) return static_cast<std::uint8_t>(slot);
        const std::uint8_t index = choose();
        slot = std::uint64_t{key} << 8 | index;
        return index;
    }

private:
    static constexpr std::uint64_t empty = std::numeric_limits<std::uint64_t>::max();
    static constexpr unsigned max_bits = 14;

    unsigned bits_ = 8;
    std::vector<std::uint64_t> slots_;
};

// The index an opaque HD colour takes over an original pixel of class `o`
// (its reserved index, else 0), under one policy.
class ColourChooser {
public:
    ColourChooser(const assets::Palette& palette, PalettePolicy policy, const OriginalPalette* constraint,
                  std::size_t pixels)
        : palette_(palette), policy_(policy), constraint_(constraint), memo_(pixels), pixels_(pixels) {}

    std::uint8_t operator()(const std::uint8_t* rgba, std::uint8_t o) {
        const std::uint8_t r = rgba[0], g = rgba[1], b = rgba[2];
        // Alpha is not part of the key, since the choice depends only on colour and class.
        // Example: (10, 20, 30) over class 0 gives key 0x0A141E00.
        const std::uint32_t key = std::uint32_t{r} << 24 | std::uint32_t{g} << 16 | std::uint32_t{b} << 8 | o;
        return memo_.get(key, [&] { return choose(r, g, b, o); });
    }

private:
    std::uint8_t choose(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t o) {
        // The static policy ignores both the class and the constraint.
        if (policy_ == PalettePolicy::StaticPalette) {
            // The ordinary nearest stays unless an entry of 240 to 255 is strictly nearer.
            const std::uint8_t ordinary = ordinary_nearest(r, g, b);
            const std::uint8_t high = closest_in_range(palette_, r, g, b, first_animated_group, palette_entries);
            return colour_distance(palette_, high, r, g, b) < colour_distance(palette_, ordinary, r, g, b) ? high
                                                                                                          : ordinary;
        }
        // The order matters: a palette constraint overrides the original's classes, then a fixed
        // reserved class keeps its own index, then each animated group maps only into its own
        // range.
        if (constraint_) return constraint_->closest(palette_, r, g, b);
        if (o >= first_fixed_index) return o;
        if (o >= second_animated_group) {
            return closest_in_range(palette_, r, g, b, second_animated_group, first_fixed_index);
        }
        if (o >= first_animated_group) {
            return closest_in_range(palette_, r, g, b, first_animated_group, second_animated_group);
        }
        return ordinary_nearest(r, g, b);
    }

    // The nearest-colour search is built on first use and sized by the pixel count, so a frame
    // whose colours all resolve elsewhere never builds it.
    std::uint8_t ordinary_nearest(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        if (!nearest_) nearest_.emplace(palette_, pixels_);
        return (*nearest_)(r, g, b);
    }

    const assets::Palette& palette_;
    PalettePolicy policy_;
    const OriginalPalette* constraint_;
    ColourMemo memo_;
    std::size_t pixels_;
    std::optional<assets::NearestColour> nearest_;  // 0 to 239, the same answers as closest_in_range
};

// Row-major with four bytes per pixel; x and y must lie inside the image.
const std::uint8_t* pixel_at(const core::RgbaImage& image, std::size_t x, std::size_t y) {
    return image.pixels.data() + (y * image.width + x) * channels;
}

// Whether the HD frame covers a logical cell enough to keep the original's
// reserved colour there: its footprint in the derived frame averages an
// alpha of at least 128, and at least half of it has an alpha of 128 or more.
bool covers_reserved(const core::RgbaImage& derived, const Frame& frame, std::size_t lx, std::size_t ly) {
    // rx and ry are derived pixels per logical cell. The footprint is clamped at the image edge,
    // while the thresholds still use the full rx by ry area.
    const double rx = static_cast<double>(derived.width) / frame.logical_width;
    const double ry = static_cast<double>(derived.height) / frame.logical_height;
    const double x0 = static_cast<double>(lx) * rx;
    const double x1 = std::min(static_cast<double>(lx + 1) * rx, static_cast<double>(derived.width));
    const double y0 = static_cast<double>(ly) * ry;
    const double y1 = std::min(static_cast<double>(ly + 1) * ry, static_cast<double>(derived.height));
    double weighted = 0, opaque = 0;
    for (auto py = static_cast<std::size_t>(std::floor(y0)); py < static_cast<std::size_t>(std::ceil(y1)); ++py) {
        const double pyd = static_cast<double>(py);
        const double height = std::max(0.0, std::min(pyd + 1, y1) - std::max(pyd, y0));
        for (auto px = static_cast<std::size_t>(std::floor(x0)); px < static_cast<std::size_t>(std::ceil(x1)); ++px) {
            const double pxd = static_cast<double>(px);
            // Each derived pixel counts by the fraction of it that lies inside the footprint, so
            // fractional cell edges are weighted.
            const double area = height * std::max(0.0, std::min(pxd + 1, x1) - std::max(pxd, x0));
            const std::uint8_t alpha = pixel_at(derived, px, py)[3];
            weighted += area * alpha;
            if (alpha >= opaque_alpha) opaque += area;
        }
    }
    // Example with rx = ry = 2: alphas 255, 255, 40 and 0 weigh 550 against 128 times 4 = 512 and
    // have an opaque area of 2 against 2, so the cell is covered; alphas 255, 255, 0 and 0 weigh
    // only 510 and are not.
    return weighted >= opaque_alpha * rx * ry && opaque >= 0.5 * rx * ry;
}

// The derived frame at the presentation size as palette indices.
assets::Sprite map_frame(const Replacement& replacement, const core::RgbaImage& derived, std::size_t scale,
                         const assets::Palette& palette, PalettePolicy policy) {
    const Frame& frame = replacement.frame;
    const std::size_t lw = frame.logical_width, lh = frame.logical_height;
    const std::size_t width = lw * scale, height = lh * scale;
    std::optional<core::RgbaImage> resized;
    // Lanczos resampling runs only when the derived frame is not already at the presentation size.
    if (derived.width != width || derived.height != height) {
        resized = core::lanczos_resize(derived, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    }
    const core::RgbaImage& image = resized ? *resized : derived;

    assets::Sprite sprite = assets::Sprite::blank(width, height);
    ColourChooser choose(palette, policy, replacement.original_palette ? &*replacement.original_palette : nullptr,
                         sprite.pixels.size());
    const bool static_palette = policy == PalettePolicy::StaticPalette;
    // Cues apply only at scale 1 under a non-static policy, where each sprite pixel is exactly one
    // logical cell.
    const bool cues = scale == 1 && !static_palette && !frame.native_nearest_cues.empty();
    const std::uint8_t* classes = replacement.class_map ? replacement.class_map->data() : nullptr;
    for (std::size_t y = 0; y < height; ++y) {
        const std::size_t ly = y / scale;
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint8_t* p = pixel_at(image, x, y);
            // binary_search requires native_nearest_cues to be sorted in Cell order (x, then y).
            if (cues && std::binary_search(frame.native_nearest_cues.begin(), frame.native_nearest_cues.end(),
                                           Cell{static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)})) {
                // Samples the derived frame at the centre of the cell rather than taking the
                // resized pixel: with derived width 64 and logical width 16, x = 0 reads column 2
                // and x = 1 reads column 6.
                p = pixel_at(derived, (2 * x + 1) * derived.width / (2 * lw), (2 * y + 1) * derived.height / (2 * lh));
            }
            std::uint16_t& out = sprite.pixels[y * width + x];
            if (static_palette) {
                // Pixels below opaque_alpha keep whatever Sprite::blank gave them.
                if (p[3] >= opaque_alpha) out = choose(p, 0);
                continue;
            }
            const std::size_t lx = x / scale;
            // The class map has one byte per logical cell and is read at (lx, ly) for every sprite
            // pixel of that cell; without a map, every class is 0.
            const std::uint8_t o = classes ? classes[ly * lw + lx] : 0;
            // A weak HD pixel over a fixed reserved cell still gets a colour when the frame asks
            // to preserve reserved coverage and the cell is covered; choose then returns the
            // reserved index itself unless a constraint is set.
            if (p[3] >= opaque_alpha ||
                (o >= first_fixed_index && frame.preserve_reserved_coverage && covers_reserved(derived, frame, lx, ly))) {
                out = choose(p, o);
            }
        }
    }
    return sprite;
}

// Pastes the game's own pixels of the frame's detail cells over the sprite,
// enlarged as the renderer enlarges the game's art.
void paste_retained_details(const Replacement& replacement, std::size_t scale, assets::Sprite& sprite) {
    // read_frame keeps the picture for every frame that has detail cells.
    if (!replacement.retained) throw core::Error("validated retained Original reference missing");
    // The upscaled original must match the sprite's size exactly, or the call throws before
    // anything is pasted.
    const assets::Sprite original = render::upscale(*replacement.retained, scale);
    if (original.width != sprite.width || original.height != sprite.height) {
        throw core::Error("retained Original control extent");
    }
    const std::size_t width = sprite.width;
    for (const Cell cell : replacement.frame.original_detail_cells) {
        for (std::size_t row = 0; row < scale; ++row) {
            // Each detail cell is a scale by scale block. Example: scale 2, cell (3, 1) and width
            // 32 copy 2 pixels starting at 70 and 2 starting at 102.
            const std::size_t start = (std::size_t{cell.y} * scale + row) * width + std::size_t{cell.x} * scale;
            if (start + scale > sprite.pixels.size()) throw core::Error("retained Original footprint extent");
            std::copy_n(original.pixels.begin() + static_cast<std::ptrdiff_t>(start), scale,
                        sprite.pixels.begin() + static_cast<std::ptrdiff_t>(start));
        }
    }
}

}  // namespace

// The palette is stored as flat RGB triples. The result is the squared distance, at most 3 times
// 255 squared, which fits an int.
int colour_distance(const assets::Palette& palette, unsigned index, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    const int dr = int{palette[3 * index]} - r, dg = int{palette[3 * index + 1]} - g, db = int{palette[3 * index + 2]} - b;
    return dr * dr + dg * dg + db * db;
}

// Searches indices from lo up to but not including hi; lo itself is always a candidate.
std::uint8_t closest_in_range(const assets::Palette& palette, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                              unsigned lo, unsigned hi) {
    unsigned best = lo;
    int best_distance = colour_distance(palette, lo, r, g, b);
    for (unsigned i = lo + 1; i < hi; ++i) {
        // Strictly nearer only: on equal distances the lower index stays.
        if (const int distance = colour_distance(palette, i, r, g, b); distance < best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    return static_cast<std::uint8_t>(best);
}

std::uint8_t OriginalPalette::closest(const assets::Palette& palette, std::uint8_t r, std::uint8_t g,
                                      std::uint8_t b) const {
    std::optional<std::uint8_t> best;
    int best_distance = 0;
    // Only indices below first_animated_group that the picture used can win, and ties keep the
    // lowest.
    for (unsigned i = 0; i < first_animated_group; ++i) {
        if (!contains(static_cast<std::uint16_t>(i))) continue;
        if (const int distance = colour_distance(palette, i, r, g, b); !best || distance < best_distance) {
            best = static_cast<std::uint8_t>(i);
            best_distance = distance;
        }
    }
    // Never empty: a constraint is only admitted for pictures of ordinary indices.
    return best.value_or(0);
}

std::optional<assets::Sprite> HdAssets::sprite_with_policy(std::uint32_t asset, std::size_t scale,
                                                           const assets::Palette& palette, PalettePolicy policy) {
    // The palette digest is part of the cache key, so a changed palette misses the cache rather
    // than returning indices chosen for another palette.
    if (scale < 1 || scale > max_presentation_scale) throw core::Error("HD presentation scale must be 1..4");
    const Digest palette_digest = core::sha256(palette);

    if (const auto found = replacements.find(asset); found != replacements.end() && !found->second.rejected) {
        Replacement& replacement = found->second;
        std::optional<FrameKey> key;
        // The key depends on the PNG's info and the transparent flag, so a changed PNG misses the
        // cache.
        try {
            key = frame_key(replacement.frame, png(replacement.frame.file).info, replacement.transparent);
        } catch (const std::exception&) {
            // Derivation meets the same failure and reports it.
        }
        if (key) {
            // A cache hit counts as validated without deriving the frame again.
            if (const assets::Sprite* hit = sprites.find(SpriteKey{*key, scale, palette_digest, policy})) {
                replacement.validated = true;
                return *hit;
            }
        }
    }

    // A cache miss, an unknown asset or a rejected entry all reach derivation here; an empty
    // result is passed on as no sprite.
    const auto derived = rgba_frame(asset);
    if (!derived) return std::nullopt;
    const Replacement& replacement = replacements.at(asset);
    assets::Sprite sprite = map_frame(replacement, derived->image, scale, palette, policy);
    // Only Standard pastes details: DeferredDetails leaves them to the terrain caller, and
    // StaticPalette never receives them.
    if (policy == PalettePolicy::Standard && !replacement.frame.original_detail_cells.empty()) {
        paste_retained_details(replacement, scale, sprite);
    }
    // Charged at two bytes per 16-bit pixel; the sprite is stored in the cache and also returned
    // to the caller.
    sprites.insert(SpriteKey{derived->key, scale, palette_digest, policy}, sprite, sprite.pixels.size() * 2);
    return sprite;
}

std::optional<assets::Sprite> HdAssets::sprite(std::uint32_t asset, std::size_t scale, const assets::Palette& palette) {
    return sprite_with_policy(asset, scale, palette, PalettePolicy::Standard);
}

std::optional<assets::Sprite> HdAssets::sprite_static_palette(std::uint32_t asset, std::size_t scale,
                                                              const assets::Palette& palette) {
    return sprite_with_policy(asset, scale, palette, PalettePolicy::StaticPalette);
}

std::optional<TerrainSprite> HdAssets::terrain_sprite_impl(std::uint32_t asset, std::size_t scale,
                                                           const assets::Palette& palette) {
    const auto found = replacements.find(asset);
    const Frame* frame = found != replacements.end() ? &found->second.frame : nullptr;
    // A frame with detail cells is mapped without them, and the cells are returned alongside the
    // sprite with the logical size needed to place them; an unknown asset falls through to
    // Standard.
    const bool deferred = frame && !frame->original_detail_cells.empty();
    auto sprite = sprite_with_policy(asset, scale, palette, deferred ? PalettePolicy::DeferredDetails : PalettePolicy::Standard);
    if (!sprite) return std::nullopt;
    TerrainSprite out{std::move(*sprite), std::nullopt, std::nullopt};
    if (deferred) out.details = OriginalDetailCells{frame->original_detail_cells, frame->logical_width, frame->logical_height};
    return out;
}

std::optional<TerrainSprite> HdAssets::terrain_sprite_with_palette(std::uint32_t asset, std::size_t scale,
                                                                   const assets::Palette& palette) {
    auto out = terrain_sprite_impl(asset, scale, palette);
    if (!out) return std::nullopt;
    const Replacement& replacement = replacements.at(asset);
    // The original palette is attached only to constrained frames.
    if (replacement.frame.palette_constraint) out->palette = replacement.original_palette;
    return out;
}

}  // namespace hd
