/*
 * Derives HD replacement frames for HdAssets and names their cache entries. rgba_frame is the
 * guarded entry: a failure marks the replacement rejected and records a warning, so a failing
 * frame is attempted only once. derive tries the in-memory derived-frame cache, then the disk
 * cache, then decodes, reusing a cached decode found by the PNG's hash. It then selects and
 * finishes the region and fills both caches. The two cache-identity methods give the derived key
 * or, failing that, a hash of a fixed tag and the frame's compact JSON.
 */
#include <array>
#include <string_view>

#include <fmt/format.h>

#include "assets/png.hpp"
#include "core/error.hpp"
#include "core/read_file.hpp"
#include "hd/derivation.hpp"
#include "hd/hd_assets.hpp"

namespace hd {

namespace {

// Indexed by detail_generation: up to 64 cells uses the first tag, 65 to 128 the second, more the
// third.
constexpr std::array<std::string_view, 3> detail_fallback_tags{
    "retained-original-rejected-fallback-v2-painted0255",
    "retained-original-rejected-fallback-v3-max128-quarter-painted0255",
    "retained-original-rejected-fallback-v4-max256-quarter-painted0255",
};
constexpr std::string_view palette_fallback_tag = "rejected-original-painted-ordinary-v1";

// Multiplied in size_t, e.g. 4096×4096×4 = 67,108,864 bytes.
std::size_t rgba_bytes(const assets::RgbaImage& image) { return std::size_t{image.width} * image.height * 4; }

// A frame that does not derive is still named, by its manifest form.
std::optional<Digest> fallback_identity(std::string_view tag, const Frame& frame) {
    // Any core::Error from serialising or hashing leaves the frame unnamed.
    try {
        core::Sha256 hash;
        hash.update(tag);
        hash.update(compact_json(frame));
        return hash.finish();
    } catch (const core::Error&) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<DerivedFrame> HdAssets::rgba_frame(std::uint32_t asset) {
    const auto found = replacements.find(asset);
    // A rejected replacement stays rejected, so it is never derived again.
    if (found == replacements.end() || found->second.rejected) return std::nullopt;
    try {
        return derive(found->second);
    } catch (const std::exception& error) {
        found->second.rejected = true;
        // The asset number prints as five zero-padded hex digits.
        warnings.push_back(fmt::format("HD {:05x}: {}; using original", asset, error.what()));
        return std::nullopt;
    }
}

DerivedFrame HdAssets::derive(Replacement& replacement) {
    const Frame& frame = replacement.frame;
    const bool transparent = replacement.transparent;
    bool read = false;
    // `read` is handed on to decode_png_file, which reads the file itself only when it is false.
    const ResolvedPng png = this->png(frame.file, read);
    const SourceSize source = source_size(frame, png.info.width, png.info.height);
    const bool rounding = must_be_opaque(frame, png.info.width, png.info.height, transparent);
    const FrameKey key = frame_key(frame, png.info, transparent);

    if (const assets::RgbaImage* cached = derived_frames.find(key)) {
        replacement.validated = true;
        return {key, *cached};
    }
    const SourceSize target = target_size(frame, source);
    // Given the expected size and flags, so a disk entry is returned only when it matches this
    // frame's target.
    if (auto image = read_disk_cache(key, target.width, target.height, transparent, rounding)) {
        replacement.validated = true;
        return {key, std::move(*image)};
    }

    // A cached decode is only read until the next insert into its cache.
    std::optional<assets::RgbaImage> fresh;
    const assets::RgbaImage* decoded = decoded_pngs.find(png.info.sha256);
    if (!decoded) {
        fresh = decode_png_file(png, read);
        ++png_decodes;
        decoded = &*fresh;
    }
    // No region means the whole decode is used in place. `fresh` must therefore stay alive until
    // finished_frame has returned.
    std::optional<assets::RgbaImage> region = selected_region(*decoded, frame, target.width, target.height, transparent);
    // Once its region is selected, a fresh decode is kept whether or not
    // the frame passes its checks; the frame may read it in place till then.
    const auto keep_decoded = [&] {
        if (!fresh) return;
        const std::size_t bytes = rgba_bytes(*fresh);
        decoded_pngs.insert(png.info.sha256, std::move(*fresh), bytes, to_spare());
        fresh.reset();
    };
    assets::RgbaImage image;
    try {
        image = finished_frame(std::move(region), *decoded, target, transparent, rounding, spare_pixels);
    } catch (...) {
        keep_decoded();
        throw;
    }
    keep_decoded();

    write_disk_cache(key, image);
    // The memory cache takes its own copy in a spare buffer, while the caller gets `image`.
    derived_frames.insert(key, spare_copy(image), rgba_bytes(image), to_spare());
    replacement.validated = true;
    return {key, std::move(image)};
}

assets::RgbaImage HdAssets::decode_png_file(const ResolvedPng& png, bool read) {
    const auto changed = [] { return core::Error("HD PNG changed while loading"); };
    if (!read) {
        core::read_file_into(
            png.path, png_bytes,
            [&](std::uint64_t size) {
                // Stops a read that has grown past the limit. The `+ 1` read cap lets an oversized
                // file be seen as one.
                if (size > max_png_bytes) throw changed();
            },
            max_png_bytes + 1);
        // Length and hash must still match what was recorded for the PNG, or it changed on disk.
        if (png_bytes.size() > max_png_bytes || core::sha256(png_bytes) != png.info.sha256) throw changed();
    }
    if (!assets::has_png_signature(png_bytes)) throw core::Error("HD artwork must be PNG");
    // The output buffer is sized from the recorded dimensions, e.g. 1024×512 gives 2,097,152
    // bytes.
    const std::size_t pixel_bytes = std::size_t{png.info.width} * png.info.height * 4;
    assets::RgbaImage image = assets::decode_png(png_bytes, spare_pixels.take(pixel_bytes));
    if (image.width != png.info.width || image.height != png.info.height) throw changed();
    return image;
}

assets::RgbaImage HdAssets::spare_copy(const assets::RgbaImage& image) {
    std::vector<std::uint8_t> pixels = spare_pixels.take(image.pixels.size());
    // Copies into a buffer drawn from spare_pixels.
    pixels.assign(image.pixels.begin(), image.pixels.end());
    return {image.width, image.height, std::move(pixels)};
}

std::optional<Digest> HdAssets::original_detail_cache_identity(std::uint32_t asset) {
    const auto found = replacements.find(asset);
    if (found == replacements.end() || found->second.frame.original_detail_cells.empty()) return std::nullopt;
    // Where the frame derives, the derived key names it. Otherwise a fallback identity is built
    // from its detail-cell generation.
    if (auto derived = rgba_frame(asset)) return derived->key;
    const Frame& frame = found->second.frame;
    return fallback_identity(detail_fallback_tags[detail_generation(frame.original_detail_cells.size())], frame);
}

std::optional<Digest> HdAssets::palette_constraint_cache_identity(std::uint32_t asset) {
    const auto found = replacements.find(asset);
    // Only frames with a palette constraint have this identity.
    if (found == replacements.end() || !found->second.frame.palette_constraint) return std::nullopt;
    if (auto derived = rgba_frame(asset)) return derived->key;
    return fallback_identity(palette_fallback_tag, found->second.frame);
}

}  // namespace hd
