// An HD pack over synthetic game data: catalog pictures opaque, transparent,
// with reserved indices or not pictures at all, and pack PNGs of every kind
// (opaque, with clear surroundings, half transparent, an atlas, one past the
// pixel limit, a cut file, text). The manifest comes from the input: frames
// that fit their picture and are then changed in any field (frame number, file,
// logical size, origin, source digest, crop, atlas cell, policies, cues,
// retained cells, palette constraint), sequences over any base asset.
//
// Loading never fails. Validating every frame leaves each frame validated or
// rejected, and counts them; a derived frame passes the frame checks and is two
// to four times its logical size on each axis. A second load of the same pack,
// served from the disk cache the first one filled, derives exactly the same
// frames. Mapped sprites are the logical size times the scale, the same from
// the sprite cache and from a fresh pack, and a constrained terrain tile paints
// only with the ordinary indices of its game picture. Opaque terrain tiles
// composed over their game pictures give a layer whose results all apply.
// fuzz-options: -max_len=4096
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "assets/catalog_names.hpp"
#include "check.hpp"
#include "core/error.hpp"
#include "hd/derivation.hpp"
#include "hd/derived_checks.hpp"
#include "hd/hd_assets.hpp"
#include "synthetic/game_data.hpp"
#include "synthetic/hd_pack.hpp"
#include "synthetic/pictures.hpp"
#include "synthetic/writers.hpp"
#include "terrain_hd/terrain_hd.hpp"

namespace {

namespace fs = std::filesystem;
using synthetic::Bytes;

// A catalog entry to be written into the game data: its asset id and the exact bytes stored under
// it.
struct Picture {
    std::uint32_t id;
    Bytes bytes;
};

std::vector<Picture> pictures() {
    Bytes reserved = synthetic::ordinary_picture(6, 6);
    // Two bytes of an ordinary 6 by 6 picture are overwritten with 241 and 252, which makes 0x103
    // the picture carrying reserved indices; its other bytes stay as ordinary_picture made them.
    reserved[20 + 7] = 241;
    reserved[20 + 8] = 252;
    // Ids run from 0x100 to 0x105, so a sequence based at 0x104 with two frames finds 0x105 for
    // its second frame. 0x105 is only three bytes, and the catch in frame() covers hd_frame
    // refusing it.
    return {
        {0x100, synthetic::ordinary_picture(8, 8)},
        {0x101, synthetic::ordinary_picture(12, 6)},
        {0x102, synthetic::picture_of(synthetic::ship_sprite(16, 192))},
        {0x103, reserved},
        {0x104, synthetic::picture_of(synthetic::ground_picture(16, 16, 10))},
        {0x105, Bytes{1, 0, 0}},
    };
}

// Most names are PNGs the Fixture writes into the pack folder. "missing.png" is never written.
// "../outside.png" resolves to data/outside.png, which exists but lies outside the pack folder.
// "art/../tile32.png" names tile32.png through a folder that does not exist.
constexpr std::array<std::string_view, 12> files{
    "opaque16.png", "opaque24x12.png", "sprite32.png", "tile32.png",  "atlas.png",      "half.png",
    "huge.png",     "cut.png",         "text.png",     "missing.png", "../outside.png", "art/../tile32.png"};

// Built once per process through the static in the entry point. Only the manifest file and the
// cache folder change between runs, so the catalog and every PNG stay the same across runs.
struct Fixture {
    synthetic::TempDir dir = synthetic::TempDir::in_memory();
    synthetic::GameData data{dir.path() / "data"};
    fs::path pack = dir.path() / "data" / std::string(hd::pack_folder_name);
    fs::path cache = dir.path() / "cache";
    std::vector<Picture> catalog_pictures = pictures();
    // Held in an optional so it can be opened in the constructor body, after the data.add calls
    // have registered the palette and every picture.
    std::optional<assets::Catalog> catalog;
    assets::Palette palette = synthetic::sample_game_palette();

    Fixture() {
        data.add(0x10, std::string(assets::names::palette), synthetic::GamePalette().bytes());
        // Each picture goes under its id in hexadecimal; for example, 0x103 becomes
        // "pics/103.pic".
        for (const Picture& p : catalog_pictures) data.add(p.id, fmt::format("pics/{:x}.pic", p.id), p.bytes);
        catalog.emplace(data.open());
        const auto png = [&](std::string_view name, const Bytes& bytes) {
            synthetic::write_file(pack / name, bytes);
        };
        png("opaque16.png", assets::encode_png(synthetic::hd_artwork(16, 16)));
        png("opaque24x12.png", assets::encode_png(synthetic::hd_artwork(24, 12)));
        png("sprite32.png", assets::encode_png(synthetic::hd_sprite_artwork(32, 32)));
        png("tile32.png", assets::encode_png(synthetic::hd_artwork(32, 32)));
        png("atlas.png", assets::encode_png(synthetic::hd_artwork(64, 32)));
        png("half.png", assets::encode_png(synthetic::hd_artwork(16, 16, 128)));
        // Unlike the other files, this one is not made by encode_png; it is a 5000 by 1000 bilevel
        // image.
        png("huge.png", synthetic::bilevel_png(5000, 1000).bytes());
        // The file is cut to half of its encoded bytes, which leaves a PNG that stops partway
        // through.
        Bytes cut = assets::encode_png(synthetic::hd_artwork(16, 16));
        cut.resize(cut.size() / 2);
        png("cut.png", cut);
        png("text.png", synthetic::to_bytes("not a picture"));
        synthetic::write_file(dir.path() / "data" / "outside.png",
                                 assets::encode_png(synthetic::hd_artwork(16, 16)));
    }
};

// The starting point is a frame that hd_frame fits to the picture. Up to four fields are then
// changed at random, and each change may overwrite an earlier one. A later change reads the
// current logical size, so a cue drawn after a width change uses the new width.
hd::Frame frame(FuzzedDataProvider& in, const Picture& picture, std::uint32_t number) {
    const std::string file(files[in.ConsumeIntegralInRange<std::size_t>(0, files.size() - 1)]);
    hd::Frame made;
    try {
        made = synthetic::hd_frame(number, file, picture.bytes);
    } catch (const core::Error&) {  // not a picture
        made.frame = number;
        made.file = file;
        made.logical_width = made.logical_height = 8;
    }
    for (int n = in.ConsumeIntegralInRange(0, 4); n > 0; --n) {
        switch (in.ConsumeIntegralInRange(0, 10)) {
        // This can give a frame number of 2 or 3 while frame_count is only 1 or 2. It can also
        // repeat another frame's number within the same sequence.
        case 0: made.frame = in.ConsumeIntegralInRange(0u, 3u); break;
        // Zero is included, so a frame may declare an empty logical width.
        case 1: made.logical_width = in.ConsumeIntegralInRange(0u, 40u); break;
        case 2: made.logical_height = in.ConsumeIntegralInRange(0u, 40u); break;
        // The x origin may be any 32-bit value, but the y origin stays between -8 and 8.
        case 3: made.origin = {in.ConsumeIntegral<std::int32_t>(), in.ConsumeIntegralInRange(-8, 8)}; break;
        case 4:
            // resize pads a shorter digest with '0' characters up to 64, or cuts a longer one down
            // to 64. A single position is then set to '0' or to 'G', which is not a hexadecimal
            // digit.
            made.source_sha256.resize(64, '0');
            made.source_sha256[in.ConsumeIntegralInRange<std::size_t>(0, 63)] = in.ConsumeBool() ? '0' : 'G';
            break;
        case 5:
            // Crop offsets go up to 40 and sizes up to 70, so a crop can reach past the largest
            // PNG here, which is 64 wide and 32 high.
            made.crop = {{in.ConsumeIntegralInRange(0u, 40u), in.ConsumeIntegralInRange(0u, 40u),
                          in.ConsumeIntegralInRange(0u, 70u), in.ConsumeIntegralInRange(0u, 70u)}};
            break;
        case 6:
            // Zero columns or rows may be drawn, and so may a column or row index at or beyond the
            // grid's count.
            made.atlas_grid = hd::AtlasGrid{in.ConsumeIntegralInRange(0u, 5u), in.ConsumeIntegralInRange(0u, 3u),
                                            in.ConsumeIntegralInRange(0u, 5u), in.ConsumeIntegralInRange(0u, 3u)};
            break;
        case 7: made.preserve_reserved_coverage = true; break;
        case 8:
            // Both bounds are inclusive, so a cue may fall one cell past the right or bottom edge.
            made.native_nearest_cues.push_back({in.ConsumeIntegralInRange(0u, made.logical_width),
                                                in.ConsumeIntegralInRange(0u, made.logical_height)});
            break;
        case 9:
            for (int k = in.ConsumeIntegralInRange(1, 4); k > 0; --k) {
                made.original_detail_cells.push_back({in.ConsumeIntegralInRange(0u, made.logical_width),
                                                      in.ConsumeIntegralInRange(0u, made.logical_height)});
            }
            // Sorting happens after every batch of cells is added, but duplicate cells stay in the
            // list.
            std::sort(made.original_detail_cells.begin(), made.original_detail_cells.end());
            break;
        default: made.palette_constraint = hd::PaletteConstraint::OriginalPaintedOrdinaryV1; break;
        }
    }
    return made;
}

// Sequences are named s5 down to s1 as n counts down, so each name within one manifest is
// different. Several sequences can still share the same base asset.
synthetic::HdManifest manifest(FuzzedDataProvider& in, const Fixture& f) {
    synthetic::HdManifest made;
    for (int n = in.ConsumeIntegralInRange(1, 5); n > 0; --n) {
        const Picture& first =
            f.catalog_pictures[in.ConsumeIntegralInRange<std::size_t>(0, f.catalog_pictures.size() - 1)];
        synthetic::HdSequence sequence;
        sequence.name = fmt::format("s{}", n);
        // About one time in sixteen the base is any 32-bit value; otherwise it is the id of the
        // picture drawn for this sequence.
        sequence.base_asset = in.ConsumeIntegralInRange(0, 15) == 0 ? in.ConsumeIntegral<std::uint32_t>() : first.id;
        sequence.frame_count = in.ConsumeIntegralInRange(1u, 2u);
        for (std::uint32_t k = 0; k < sequence.frame_count; ++k) {
            // This is unsigned arithmetic, so base 0xFFFFFFFF with k equal to 1 wraps around to id
            // 0. Any id with no matching catalog picture falls back to the first picture drawn.
            const std::uint32_t id = sequence.base_asset + k;
            const Picture* picture = &first;
            for (const Picture& p : f.catalog_pictures) {
                if (p.id == id) picture = &p;
            }
            sequence.frames.push_back(frame(in, *picture, k));
        }
        // About one time in eight the count is rewritten after the frames are built. It becomes 0
        // to 3, so it may be zero, smaller than the number of listed frames, or larger than it.
        if (in.ConsumeIntegralInRange(0, 7) == 0) sequence.frame_count = in.ConsumeIntegralInRange(0u, 3u);
        made.sequences.push_back(std::move(sequence));
    }
    return made;
}

hd::HdAssets load(const Fixture& f, bool cached) {
    // With cached set, derived frames are read from and written to f.cache; without it, no disk
    // cache is used.
    return hd::HdAssets::load_lazy(f.pack, *f.catalog, cached ? std::optional(f.cache) : std::nullopt);
}

// The frames of every registered asset, derived.
std::map<std::uint32_t, std::optional<hd::DerivedFrame>> frames(hd::HdAssets& pack) {
    std::map<std::uint32_t, std::optional<hd::DerivedFrame>> out;
    // The ids are collected first so that the loop over replacements has finished before
    // rgba_frame, which takes the pack as non-const, runs on it.
    std::vector<std::uint32_t> ids;
    for (const auto& [id, replacement] : pack.replacements) ids.push_back(id);
    for (const std::uint32_t id : ids) out[id] = pack.rgba_frame(id);
    return out;
}

bool same(const std::optional<hd::DerivedFrame>& a, const std::optional<hd::DerivedFrame>& b) {
    // Two absent frames count as the same, while one absent and one present do not. Otherwise the
    // key, the size and every pixel byte must match.
    if (!a || !b) return !a && !b;
    return a->key == b->key && a->image.width == b->image.width && a->image.height == b->image.height &&
           a->image.pixels == b->image.pixels;
}

// Accepted terrain tiles side by side over their game pictures, upscaled.
void compose(const Fixture& f, hd::HdAssets& pack, std::size_t scale) {
    // A tile that passes the checks gets an index into tiles, and the retained and constraint
    // entries refer to it by that index. The index is taken before the push, so it equals
    // tiles.size() at that moment.
    std::vector<terrain_hd::Replacement> tiles;
    std::vector<terrain_hd::RetainedOriginalPlacement> retained;
    std::vector<terrain_hd::PaletteConstraintPlacement> constraints;
    std::vector<assets::Sprite> originals;
    std::int32_t x = 0;
    for (const auto& [id, replacement] : pack.replacements) {
        const auto tile = pack.terrain_sprite_with_palette(id, scale, f.palette);
        if (!tile) continue;
        const std::uint64_t w = replacement.frame.logical_width, h = replacement.frame.logical_height;
        // The tile must measure exactly logical size times scale. For example, an 8 by 6 frame at
        // scale 3 gives a 24 by 18 tile.
        check(tile->sprite.width == w * scale && tile->sprite.height == h * scale);
        if (tile->palette) {
            for (const std::uint16_t p : tile->sprite.pixels) {
                // Under a palette constraint, each pixel is either transparent or an index below
                // the first reserved one that the tile's palette set contains.
                check(p == assets::transparent || (p < hd::first_reserved_index && tile->palette->contains(p)));
            }
        }
        assets::Sprite original = f.catalog->sprite(id);
        // A tile is left out of the layer when its game picture differs from it in logical size,
        // or when its pixel count is not w times h times scale squared.
        if (original.width != w || original.height != h || tile->sprite.pixels.size() != w * h * scale * scale) {
            continue;
        }
        // Indices above 255 are skipped, so every tile placed in the layer uses only 8-bit palette
        // values.
        if (std::any_of(tile->sprite.pixels.begin(), tile->sprite.pixels.end(),
                        [](std::uint16_t p) { return p > 255; }))
            continue;
        if (tile->details) retained.push_back({*tile->details, tiles.size()});
        if (tile->palette) constraints.push_back({*tile->palette, tiles.size()});
        tiles.push_back({tile->sprite, x, 0, w, h});
        originals.push_back(std::move(original));
        // Tiles sit side by side at y 0. Each tile advances x by its logical width, and the layer
        // multiplies x by the scale.
        x += static_cast<std::int32_t>(w);
    }
    if (tiles.empty()) return;
    std::size_t height = 0;
    for (const auto& o : originals) height = std::max(height, o.height);
    assets::Sprite layer = assets::Sprite::blank(static_cast<std::size_t>(x) * scale, height * scale);
    for (std::size_t t = 0; t < tiles.size(); ++t) {
        const auto& o = originals[t];
        for (std::size_t y = 0; y < o.height * scale; ++y) {
            for (std::size_t c = 0; c < o.width * scale; ++c) {
                // Each game pixel fills a scale by scale block. For example, at scale 2 a tile at
                // x 8 writes layer column 16 + c from picture column c / 2.
                layer.pixels[y * layer.width + static_cast<std::size_t>(tiles[t].x) * scale + c] =
                    o.pixels[(y / scale) * o.width + c / scale];
            }
        }
    }
    terrain_hd::TerrainHd compositor;
    const auto composed =
        compositor.compose_with_palette_constraints(layer, tiles, retained, constraints, scale, f.palette);
    // Each tile must be applied over the layer. Any other overlay result fails the run.
    for (const auto result : composed.results) check(result == terrain_hd::OverlayResult::Applied);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built on the first run only. Every later run rewrites just the manifest and empties the
    // cache.
    static const Fixture f;
    FuzzedDataProvider in(data, size);
    const std::string text = manifest(in, f).text();
    synthetic::write_file(f.pack / hd::manifest_file_name, synthetic::to_bytes(text));
    std::error_code ec;
    // The cache is cleared so that the first load fills it from this manifest alone, and the
    // second load then reads only what the first one wrote.
    fs::remove_all(f.cache, ec);

    hd::HdAssets first = load(f, true);
    const hd::ValidationCounts counts = first.validate_all();
    std::uint64_t rejected = 0;
    for (const auto& [id, replacement] : first.replacements) {
        // After validate_all, each replacement is exactly one of validated or rejected.
        check(replacement.validated != replacement.rejected);
        rejected += replacement.rejected ? 1 : 0;
    }
    // Registered and validated count the replacements that survived. Rejected also counts the
    // rejections made at load time. For example, 3 replacements with 1 rejected and 2 load
    // rejections give counts of 2, 2 and 3.
    check(counts.registered == first.replacements.size() - rejected && counts.validated == counts.registered &&
          counts.rejected == rejected + first.load_rejections);

    const auto derived = frames(first);
    for (const auto& [id, frame] : derived) {
        if (!frame) continue;
        const hd::Replacement& replacement = first.replacements.at(id);
        const std::uint64_t lw = replacement.frame.logical_width, lh = replacement.frame.logical_height;
        const auto& image = frame->image;
        // For an 8 by 8 logical frame, this accepts an image from 16 to 32 pixels on each side,
        // with 4 bytes per pixel.
        check(image.pixels.size() == std::size_t{image.width} * image.height * 4 && image.width >= 2 * lw &&
              image.width <= 4 * lw && image.height >= 2 * lh && image.height <= 4 * lh);
        hd::validate_rgba(image, replacement.transparent);
    }

    // Served from the disk cache the first load filled.
    hd::HdAssets second = load(f, true);
    const auto again = frames(second);
    // The second load must register the same ids, and frame by frame it must derive the same
    // result, including the same absence.
    check(again.size() == derived.size());
    for (const auto& [id, frame] : derived) check(same(frame, again.at(id)));

    // The range 0 to 5 includes scales 0 and 5, which fall outside the 1 to 4 range that the
    // compose step and the refusal rule below use.
    const std::size_t scale = in.ConsumeIntegralInRange<std::size_t>(0, 5);
    hd::HdAssets fresh = load(f, false);
    for (const auto& [id, frame] : derived) {
        std::optional<assets::Sprite> sprite;
        try {
            sprite = first.sprite(id, scale, f.palette);
        } catch (const core::Error&) {
            // A refusal is allowed only for a scale outside 1 to 4, or for a frame that keeps
            // original detail cells.
            check(scale < 1 || scale > 4 || !first.replacements.at(id).frame.original_detail_cells.empty());
            continue;
        }
        // A sprite exists exactly when the frame was derived.
        check(sprite.has_value() == frame.has_value());
        if (!sprite) continue;
        const hd::Frame& made = first.replacements.at(id).frame;
        check(sprite->width == made.logical_width * scale && sprite->height == made.logical_height * scale);
        // Asking again, which can be served by the sprite cache, must give the same pixels.
        check(first.sprite(id, scale, f.palette)->pixels == sprite->pixels);
        const auto unshared = fresh.sprite(id, scale, f.palette);
        // A pack loaded without the disk cache must give the same sprite pixels.
        check(unshared && unshared->pixels == sprite->pixels);
    }
    // Composition runs only at scales 1 to 4, and it uses the first pack, whose frames have
    // already been derived.
    if (scale >= 1 && scale <= 4) compose(f, first, scale);
    return 0;
}
