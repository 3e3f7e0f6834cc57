/*
 * Builds an HD pack's in-memory index from its manifest and the game catalog, and reports how many
 * of its frames hold up. load_lazy resolves the pack folder once, reads and checks the manifest,
 * then runs read_frame for each listed frame. read_frame checks the catalog picture and the PNG's
 * size without decoding the PNG. It keeps only the class map, palette and picture the frame will
 * need later, charged against one retained budget shared by the whole pack. A failing frame is
 * counted, warned about and keeps its original artwork, a manifest failure disables the whole
 * pack, and validate_all later derives every registered frame through rgba_frame and tallies the
 * outcome.
 */
#include <algorithm>

#include <fmt/format.h>

#include "assets/contained.hpp"
#include "core/error.hpp"
#include "hd/frame_rules.hpp"
#include "hd/hd_assets.hpp"

namespace hd {

namespace {

// The size is checked from metadata before reading, and bounded_read caps the read at the same
// limit; parse_pack throws on malformed text or on a broken pack rule.
Manifest read_pack_manifest(const std::filesystem::path& canonical_pack_dir) {
    const auto path = assets::contained_in(canonical_pack_dir, manifest_file_name);
    if (file_metadata(path).size > max_manifest_bytes) throw core::Error("HD metadata exceeds 8 MiB");
    const auto bytes = bounded_read(path, max_manifest_bytes);
    return parse_pack(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Pixels are 16-bit, but only values from first_reserved_index up to 255 count as reserved; any
// value above 255 does not.
bool reserved(std::uint16_t index) { return index >= first_reserved_index && index <= 255; }

// Returns nothing when no pixel is reserved, so such pictures retain no map. Otherwise the map has
// one byte per pixel, holding the reserved index where there is one and 0 elsewhere: pixels {5,
// 255} give {0, 255} when 5 is below first_reserved_index.
std::optional<std::vector<std::uint8_t>> class_map_of(const assets::Sprite& picture) {
    if (std::none_of(picture.pixels.begin(), picture.pixels.end(), reserved)) return std::nullopt;
    std::vector<std::uint8_t> map(picture.pixels.size());
    std::transform(picture.pixels.begin(), picture.pixels.end(), map.begin(),
                   [](std::uint16_t index) { return reserved(index) ? static_cast<std::uint8_t>(index) : 0; });
    return map;
}

// Passes every pixel index of the picture to add and records the picture's size;
// OriginalPalette::closest later limits HD colours to the indices kept here.
OriginalPalette original_palette_of(const assets::Sprite& picture) {
    OriginalPalette palette;
    for (const std::uint16_t index : picture.pixels) palette.add(index);
    palette.width = picture.width;
    palette.height = picture.height;
    return palette;
}

}  // namespace

HdAssets HdAssets::load_lazy(const std::filesystem::path& pack_dir, const assets::Catalog& catalog,
                             std::optional<std::filesystem::path> cache_dir) {
    // A pack folder that does not exist yields an empty pack with no warnings and no pack_dir.
    HdAssets pack;
    try {
        file_metadata(pack_dir);
    } catch (const core::Error&) {
        return pack;  // above all: no pack folder
    }
    pack.pack_dir = pack_dir;
    pack.cache_dir = std::move(cache_dir);

    // Every path of the pack resolves under the folder made canonical once.
    std::filesystem::path canonical_pack_dir;
    Manifest manifest;
    // A failure here (a folder that cannot be made canonical, or a manifest that is too large,
    // unreadable or breaks a pack rule) leaves no replacements and exactly one warning.
    try {
        canonical_pack_dir = assets::canonical_root(pack_dir);
        manifest = read_pack_manifest(canonical_pack_dir);
    } catch (const core::Error& error) {
        pack.replacements.clear();
        pack.warnings.assign(1, fmt::format("HD pack {}: {}", pack_dir.string(), error.what()));
        return pack;
    }

    // check_pack has rejected duplicate assets across all sequences, so each asset is inserted
    // once.
    for (const Sequence& sequence : manifest.sequences) {
        for (const Frame& frame : sequence.frames) {
            // The pack rules have ruled out an overflow.
            const std::uint32_t asset = sequence.base_asset + frame.frame;
            // A failing frame never enters replacements, so it is counted in load_rejections
            // instead, and the remaining frames still load.
            try {
                pack.replacements.insert_or_assign(asset, pack.read_frame(catalog, canonical_pack_dir, asset, frame));
            } catch (const core::Error& error) {
                ++pack.load_rejections;
                pack.warnings.push_back(fmt::format("HD {} frame {} ({:05x}): {}; using original", sequence.name,
                                                    frame.frame, asset, error.what()));
            }
        }
        // A sequence may supply fewer frames than frame_count (check_pack refuses more); the
        // missing ones only cause a warning.
        if (sequence.frames.size() != sequence.frame_count) {
            pack.warnings.push_back(fmt::format("HD {}: {} of {} frames supplied; uncovered frames use original artwork",
                                                sequence.name, sequence.frames.size(), sequence.frame_count));
        }
    }
    return pack;
}

// Resolves the canonical folder again on every call, whereas load_lazy resolves it once for all
// frames.
Replacement HdAssets::read(const assets::Catalog& catalog, std::uint32_t asset, const Frame& frame) {
    return read_frame(catalog, assets::canonical_root(pack_dir), asset, frame);
}

Replacement HdAssets::read_frame(const assets::Catalog& catalog, const std::filesystem::path& canonical_pack_dir,
                                 std::uint32_t asset, const Frame& frame) {
    // check_frame must pass before anything is charged or kept. The PNG is only sized here; its
    // pixels are read later.
    const auto entry = catalog.read(asset);
    assets::Sprite picture = assets::Sprite::decode(entry);
    check_frame(frame, picture, entry);
    const auto png_path = assets::contained_in(canonical_pack_dir, frame.file);
    if (file_metadata(png_path).size > max_png_bytes) throw core::Error("HD PNG exceeds 32 MiB");

    Replacement replacement;
    replacement.class_map = class_map_of(picture);
    if (frame.palette_constraint) replacement.original_palette = original_palette_of(picture);

    // Example: a 64 by 32 picture with a reserved pixel and detail cells costs 2048 map bytes plus
    // 4096 picture bytes (two per 16-bit pixel), plus original_palette_bytes when a palette
    // constraint is set.
    const std::uint64_t maps = (replacement.class_map ? replacement.class_map->size() : 0) +
                               (replacement.original_palette ? original_palette_bytes : 0);
    const bool retains_picture = !frame.original_detail_cells.empty();
    const std::uint64_t picture_bytes = retains_picture ? 2 * std::uint64_t{picture.pixels.size()} : 0;
    // Both totals are members shared by every frame of the pack. They are checked before they are
    // raised, so a rejected frame charges nothing.
    if (retained_bytes + retained_picture_bytes + maps + picture_bytes > retained_budget) {
        throw core::Error("HD retained Source references exceed combined32 MiB");
    }
    retained_bytes += maps;
    retained_picture_bytes += picture_bytes;

    replacement.frame = frame;
    // Records whether the original has transparent pixels; sprite_with_policy passes this flag
    // into frame_key.
    replacement.transparent = std::find(picture.pixels.begin(), picture.pixels.end(), assets::transparent) !=
                              picture.pixels.end();
    // Moved last, after every step that can throw.
    if (retains_picture) replacement.retained = std::move(picture);
    return replacement;
}

std::size_t HdAssets::registered_count() const {
    return static_cast<std::size_t>(std::count_if(replacements.begin(), replacements.end(),
                                                  [](const auto& entry) { return !entry.second.rejected; }));
}

std::size_t HdAssets::validated_count() const {
    return static_cast<std::size_t>(std::count_if(replacements.begin(), replacements.end(), [](const auto& entry) {
        return entry.second.validated && !entry.second.rejected;
    }));
}

// The keys are copied first, so the loop does not walk the map while rgba_frame works on its
// entries.
ValidationCounts HdAssets::validate_all() {
    std::vector<std::uint32_t> ids;
    ids.reserve(replacements.size());
    for (const auto& [id, replacement] : replacements) ids.push_back(id);
    for (const std::uint32_t id : ids) rgba_frame(id);
    const auto rejected = static_cast<std::uint64_t>(std::count_if(
        replacements.begin(), replacements.end(), [](const auto& entry) { return entry.second.rejected; }));
    // Load-time rejections never entered replacements, so they are added to the count separately.
    return {registered_count(), validated_count(), rejected + load_rejections};
}

}  // namespace hd
