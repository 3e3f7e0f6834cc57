/*
 * Serves scaled sprites from a map in memory, then from cache files, then by computing them, all
 * keyed by a SHA-256 of the request. A request first folds in any failure the writer reported,
 * then looks in memory. It then waits for any pending write of the same key before reading that
 * key's file. A result not taken from a usable file is handed to a writer created on first need,
 * unless writes are off. The map is emptied whole when the new sprite would push it over budget.
 */
#include "render/sprite_cache.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <system_error>

#include <fmt/format.h>

#include "assets/sprite_json.hpp"
#include "core/error.hpp"
#include "core/file_context.hpp"
#include "core/read_file.hpp"
#include "core/sha256.hpp"
#include "core/wrapping.hpp"
#include "render/canvas.hpp"
#include "render/scale.hpp"
#include "render/sprite_file_writer.hpp"

namespace render {

namespace {

// Hashed ahead of everything else, so changing it gives every sprite a new key and leaves all
// existing files unread.
constexpr std::string_view key_prefix = "morvay-scale-v1";
// Each held pixel counts as two bytes against the budget, matching the 16-bit pixel values.
constexpr std::size_t bytes_per_pixel = 2;
// A cache file holds compact sprite JSON: at most "256," per pixel and the
// two sizes around them. Anything longer is not ours and is not read.
constexpr std::size_t max_text_per_pixel = 4;
// Room for everything in the text other than the pixel values; with the per-pixel bound this caps
// how much of a file is read.
constexpr std::size_t max_text_besides_pixels = 128;

template <std::size_t N>
void put_le(std::span<std::uint8_t> out, std::uint64_t v) {
    // Byte i holds bits 8i to 8i+7, so a width of 300 (0x12C) gives 0x2C, 0x01 and then six zeros.
    for (std::size_t i = 0; i < N; ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The width and height a request's result has, if they can be formed.
std::optional<std::pair<std::size_t, std::size_t>> scaled_size(const assets::Sprite& sprite, std::size_t scale) {
    const auto w = core::checked_mul(sprite.width, scale);
    const auto h = core::checked_mul(sprite.height, scale);
    // An empty product, as on overflow, means the result has no size, so no cache file can match
    // it.
    if (!w || !h) return std::nullopt;
    return std::pair{*w, *h};
}

bool fits(const assets::Sprite& result, const assets::Sprite& request, std::size_t scale) {
    const auto size = scaled_size(request, scale);
    // The exact size is checked because scales 2 and 258 share a key.
    return size && result.width == size->first && result.height == size->second && well_formed(result);
}

// The cached file's sprite, if it reads as a sprite of the request's result.
std::optional<assets::Sprite> read_cached(const std::filesystem::path& file, const assets::Sprite& request,
                                          std::size_t scale) {
    const auto size = scaled_size(request, scale);
    const auto pixels = size ? core::checked_mul(size->first, size->second) : std::nullopt;
    const auto longest = pixels ? core::checked_mul(*pixels, max_text_per_pixel) : std::nullopt;
    // The read limit is four bytes per result pixel plus 128: a 10×10 sprite at scale 3 has 900
    // pixels, so up to 3728 bytes are read. When that sum cannot be formed, no file is read at
    // all.
    if (!longest || *longest > SIZE_MAX - max_text_besides_pixels) return std::nullopt;
    try {
        const std::string text =
            core::read_bounded_text(file, *longest + max_text_besides_pixels, "sprite cache file too large");
        assets::Sprite sprite = assets::sprite_from_json(text);
        const bool values_fit =
            std::all_of(sprite.pixels.begin(), sprite.pixels.end(), [](std::uint16_t v) { return v <= nothing; });
        if (fits(sprite, request, scale) && values_fit) return sprite;
    } catch (const core::Error&) {
        // Unreadable or malformed: computed afresh.
    }
    return std::nullopt;
}

}  // namespace

// The pixels are hashed 2048 at a time through a 4096-byte buffer; how they are split does not
// change the digest.
std::string sprite_cache_key(const assets::Sprite& sprite, std::size_t scale, bool nearest) {
    core::Sha256 hash;
    hash.update(key_prefix);
    std::array<std::uint8_t, 18> header{};
    put_le<8>(std::span(header).subspan(0, 8), sprite.width);
    put_le<8>(std::span(header).subspan(8, 8), sprite.height);
    // Scale 258 hashes like 2; `get` tells them apart by the held sprite's size.
    header[16] = static_cast<std::uint8_t>(scale & 0xFF);
    header[17] = nearest ? 1 : 0;
    hash.update(header);
    std::array<std::uint8_t, 4096> chunk{};
    std::size_t filled = 0;
    for (const std::uint16_t v : sprite.pixels) {
        chunk[filled++] = static_cast<std::uint8_t>(v);
        chunk[filled++] = static_cast<std::uint8_t>(v >> 8);
        if (filled == chunk.size()) {
            hash.update(chunk);
            filled = 0;
        }
    }
    // The last, partial buffer; it is empty when the pixel count is a multiple of 2048 or zero.
    hash.update(std::span(chunk).first(filled));
    return core::to_hex(hash.finish());
}

SpriteCache::SpriteCache(std::optional<std::filesystem::path> directory, std::size_t budget_bytes)
    : directory_(std::move(directory)), budget_bytes_(budget_bytes) {}

SpriteCache::SpriteCache(SpriteCache&&) noexcept = default;
SpriteCache& SpriteCache::operator=(SpriteCache&&) noexcept = default;
SpriteCache::~SpriteCache() = default;

// After draining, any failure the writer kept is moved into `disk_failure_`, so a following
// `take_disk_failure` reports it.
void SpriteCache::flush() {
    if (!writer_) return;
    writer_->drain();
    note_writer_failure();
}

std::optional<core::Error> SpriteCache::take_disk_failure() { return std::exchange(disk_failure_, std::nullopt); }

void SpriteCache::note_disk_failure(std::optional<core::Error> failure) {
    // Only the first failure is kept; once writes are off, later ones are dropped.
    if (!failure || writes_off_) return;
    writes_off_ = true;
    disk_failure_ = std::move(failure);
}

void SpriteCache::note_writer_failure() {
    if (writer_) note_disk_failure(writer_->take_failure());
}

const assets::Sprite& SpriteCache::get(const assets::Sprite& sprite, std::size_t scale, bool nearest) {
    // Failures of earlier background writes are folded in first, so `writes_off_` is current
    // before this request decides whether to post.
    note_writer_failure();
    const std::string key = sprite_cache_key(sprite, scale, nearest);
    const auto held = memory_.find(key);
    // The key holds only the scale's lowest byte, so a held sprite of another
    // size answers a different request.
    if (held != memory_.end() && fits(held->second, sprite, scale)) return held->second;

    std::optional<std::filesystem::path> file;
    std::optional<assets::Sprite> result;
    if (directory_) {
        file = *directory_ / (key + ".json");
        if (writer_) {
            // A write of this key may still be queued; waiting makes the read see that finished
            // file rather than an older one or none.
            writer_->wait_for(key);
            note_writer_failure();
        }
        result = read_cached(*file, sprite, scale);
    }
    const bool from_file = result.has_value();
    // `upscale` may throw here; `memory_` has not been touched yet, so it stays as it was.
    if (!result) result = nearest ? render::nearest(sprite, scale) : upscale(sprite, scale);

    // A file that could not be used is missing or damaged: written anew.
    if (file && !from_file && !writes_off_) {
        std::error_code error;
        // This overload reports failure through `error` instead of throwing; a directory that
        // already exists is not an error.
        std::filesystem::create_directories(*directory_, error);
        if (error) {
            note_disk_failure(
                core::Error(error.message()).context(fmt::format("cannot create {}", core::path_text(*directory_))));
        } else {
            if (!writer_) writer_ = std::make_unique<SpriteFileWriter>();
            // The job holds its own copy of the sprite, so `*result` can be moved into memory
            // below.
            writer_->post(key, *file, *result);
        }
    }

    // A held entry of the wrong size is removed before the budget check, so its pixels are not
    // counted twice.
    if (held != memory_.end()) {
        held_pixels_ -= held->second.pixels.size();
        memory_.erase(held);
    }
    // With a 100-byte budget and 40 pixels held, a 20-pixel result needs 2·60 = 120 > 100 bytes,
    // so everything is dropped and only the new sprite stays. A result larger than the whole
    // budget is still kept, alone.
    if (bytes_per_pixel * (held_pixels_ + result->pixels.size()) > budget_bytes_) {
        memory_.clear();
        held_pixels_ = 0;
    }
    held_pixels_ += result->pixels.size();
    return memory_.insert_or_assign(key, std::move(*result)).first->second;
}

}  // namespace render
