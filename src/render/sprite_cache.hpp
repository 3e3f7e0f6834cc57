#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "assets/sprite.hpp"
#include "core/error.hpp"

namespace render {

// The pixel data the cache keeps in memory before it starts over: 128 MiB.
inline constexpr std::size_t sprite_memory_budget = 134217728;

// The cache key of a scaled sprite: 64 lowercase hexadecimal digits of the
// SHA-256 of "morvay-scale-v1", the width and height (64-bit little-endian),
// the scale's lowest byte, the nearest flag (1 or 0) and every pixel
// (16-bit little-endian).
std::string sprite_cache_key(const assets::Sprite& sprite, std::size_t scale, bool nearest);

class SpriteFileWriter;

// Scaled sprites for the run, and between runs in a directory: one file
// "{key}.json" per sprite holding its compact JSON, written when there is
// none or when the one there is damaged. The files are written atomically on
// a thread of the cache's own, so a frame that meets new sprites does not
// wait for the disk; a file still being written is waited for before it is
// read back, and every file handed over is on disk once `flush` returns or
// the cache is gone.
//
// The disk only saves work: a directory that cannot be made or a file that
// cannot be written never fails a request. The sprite is served from memory,
// the failure is kept to be told once (`take_disk_failure`), and no more
// files are written this run; usable files are still read.
class SpriteCache {
public:
    // Without a directory nothing is read or written on disk.
    explicit SpriteCache(std::optional<std::filesystem::path> directory,
                         std::size_t budget_bytes = sprite_memory_budget);
    SpriteCache(SpriteCache&&) noexcept;
    SpriteCache& operator=(SpriteCache&&) noexcept;
    ~SpriteCache();

    // The sprite enlarged by `scale`: by pixel repetition when `nearest` is
    // set, else by `upscale`, whose errors pass through and leave the cache
    // unchanged. A cache file that cannot be used is recomputed, and replaced
    // when it is a regular file. The reference lives until the next call.
    const assets::Sprite& get(const assets::Sprite& sprite, std::size_t scale, bool nearest);

    // Waits until every file handed over is written or has failed.
    void flush();

    // Why the disk stopped being written, naming the directory or file that
    // failed; given once, then nothing.
    std::optional<core::Error> take_disk_failure();

    const std::optional<std::filesystem::path>& directory() const { return directory_; }
    const std::map<std::string, assets::Sprite>& memory() const { return memory_; }

private:
    void note_disk_failure(std::optional<core::Error> failure);
    void note_writer_failure();

    std::optional<std::filesystem::path> directory_;
    std::size_t budget_bytes_;
    std::map<std::string, assets::Sprite> memory_;
    std::size_t held_pixels_ = 0;
    bool writes_off_ = false;
    std::optional<core::Error> disk_failure_;  // not yet taken
    std::unique_ptr<SpriteFileWriter> writer_;  // last: done writing before the rest goes
};

}  // namespace render
