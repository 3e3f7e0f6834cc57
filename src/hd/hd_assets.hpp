#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/catalog.hpp"
#include "assets/palette.hpp"
#include "assets/png.hpp"
#include "assets/sprite.hpp"
#include "core/sha256.hpp"
#include "hd/lru_cache.hpp"
#include "hd/manifest.hpp"
#include "hd/spare_pixels.hpp"

// A loaded HD art pack: the accepted frames by catalog id, the facts of the
// PNGs used so far, the warnings, and the memory and disk caches of derived
// frames. Loading never fails; what cannot be used becomes a warning and the
// game's own art.
namespace hd {

using Digest = core::Sha256Digest;
// Names a derived frame completely: what it was made from and how.
using FrameKey = core::Sha256Digest;

// Largest PNG a frame may use.
inline constexpr std::uint64_t max_png_bytes = 33554432;
// Largest PNG in pixels (4096 x 1024).
inline constexpr std::uint64_t max_png_pixels = 4194304;
// Class maps, palette sets and retained pictures of all frames together.
inline constexpr std::uint64_t retained_budget = 33554432;
// What an original palette set is charged.
inline constexpr std::uint64_t original_palette_bytes = 48;
// Palette indices 0 to 239 are ordinary; 240 to 255 reserved.
inline constexpr std::uint16_t first_reserved_index = 240;

// The distinct palette indices of an opaque game picture of ordinary
// indices, with its size.
struct OriginalPalette {
    std::array<std::uint64_t, 4> members{};  // bit i of the set: index i occurs
    std::size_t width = 0;
    std::size_t height = 0;

    bool contains(std::uint16_t index) const {
        return index < 256 && ((members[index / 64] >> (index % 64)) & 1) != 0;
    }
    void add(std::uint16_t index) { members[index / 64] |= std::uint64_t{1} << (index % 64); }
    // The member below 240 whose colour in `palette` is nearest to (r, g, b),
    // the lowest on equal distances.
    std::uint8_t closest(const assets::Palette& palette, std::uint8_t r, std::uint8_t g, std::uint8_t b) const;

    friend bool operator==(const OriginalPalette&, const OriginalPalette&) = default;
};

// The logical cells of a frame whose game pixels are kept over its HD art,
// in the frame's order, with the frame's logical size.
struct OriginalDetailCells {
    std::vector<Cell> cells;
    std::uint32_t logical_width = 0;
    std::uint32_t logical_height = 0;

    friend bool operator==(const OriginalDetailCells&, const OriginalDetailCells&) = default;
};

// An HD terrain tile for the compositor: the mapped sprite, the detail cells
// the compositor puts back (when the frame lists any) and the frame's palette
// constraint (when it has one).
struct TerrainSprite {
    assets::Sprite sprite;
    std::optional<OriginalDetailCells> details;
    std::optional<OriginalPalette> palette;
};

// One accepted frame and what it keeps of the game's picture.
struct Replacement {
    std::optional<OriginalPalette> original_palette;  // with a palette constraint
    Frame frame;
    // Per pixel, row-major: the index where it is reserved (240 to 255), else
    // 0. Present when the picture has a reserved pixel.
    std::optional<std::vector<std::uint8_t>> class_map;
    std::optional<assets::Sprite> retained;  // the picture, when the frame lists detail cells
    bool transparent = false;                // the picture has a transparent pixel
    bool validated = false;                  // derived or served from the sprite cache
    bool rejected = false;                   // derivation failed; no HD frame from now on
};

// A file's modification time as the file system keeps it.
struct FileTime {
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;

    friend auto operator<=>(const FileTime&, const FileTime&) = default;
};

struct PngInfo {
    Digest sha256{};  // of the file's bytes
    std::uint64_t bytes = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::optional<FileTime> modified;  // when the facts were taken

    friend bool operator==(const PngInfo&, const PngInfo&) = default;
};

// A frame's PNG: its canonical path and its facts.
struct ResolvedPng {
    std::filesystem::path path;
    PngInfo info;
};

// How a derived frame is mapped onto the palette; part of the sprite cache key.
enum class PalettePolicy : std::uint8_t { Standard = 0, StaticPalette = 1, DeferredDetails = 2 };

struct SpriteKey {
    FrameKey frame_key{};
    std::size_t scale = 0;
    Digest palette_digest{};
    PalettePolicy policy = PalettePolicy::Standard;

    friend auto operator<=>(const SpriteKey&, const SpriteKey&) = default;
};

struct DerivedFrame {
    FrameKey key{};
    assets::RgbaImage image;
};

struct ValidationCounts {
    std::uint64_t registered = 0;
    std::uint64_t validated = 0;
    std::uint64_t rejected = 0;

    friend bool operator==(const ValidationCounts&, const ValidationCounts&) = default;
};

// Reads a whole file of at most `limit` bytes: "file exceeds {limit} byte
// limit" when it says it is larger, "file grew beyond {limit} byte limit"
// when more arrives while reading. System errors pass through.
std::vector<std::uint8_t> bounded_read(const std::filesystem::path& path, std::uint64_t limit);
// The same into `bytes`, whose memory serves again.
void bounded_read_into(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes, std::uint64_t limit);

// Size and modification time of a file (links followed); the system's
// error when they cannot be read.
struct FileMetadata {
    std::uint64_t size = 0;
    FileTime modified;
};
FileMetadata file_metadata(const std::filesystem::path& path);

class HdAssets {
public:
    // The empty pack: no replacements, no warnings, empty caches.
    HdAssets() = default;

    // Opens the pack folder against the game data. Never fails: an absent
    // folder gives the empty pack, a broken manifest the empty pack with one
    // warning, a broken frame a warning and the game's art for its picture.
    static HdAssets load_lazy(const std::filesystem::path& pack_dir, const assets::Catalog& catalog,
                              std::optional<std::filesystem::path> cache_dir);

    // Checks one frame against the catalog picture `asset` and builds its
    // replacement, charging what it retains to the pack's budget.
    Replacement read(const assets::Catalog& catalog, std::uint32_t asset, const Frame& frame);

    // The facts of a frame's PNG (a path relative to the pack folder), reused
    // while the file keeps its size and modification time. Reads only the
    // PNG header; records nothing on failure.
    ResolvedPng png(std::string_view file);

    // Derives every registered frame (in ascending id order) and counts.
    ValidationCounts validate_all();
    std::size_t registered_count() const;
    std::size_t validated_count() const;

    // Derives the frame of `asset` (the memory cache, then the disk cache,
    // then the PNG); none when the pack has no usable frame for it. Never
    // fails: a frame that cannot be derived is warned about once, marked
    // rejected and answers none from then on.
    std::optional<DerivedFrame> rgba_frame(std::uint32_t asset);

    // Names a derived frame completely: the PNG's content, the frame's
    // region, policies and sizes, the original's transparency.
    static FrameKey frame_key(const Frame& frame, const PngInfo& png, bool transparent);

    // What a composed terrain layer depends on of a frame's retained details
    // or palette constraint: none when the frame has none, its frame key when
    // it derives, else a digest of the frame's compact JSON.
    std::optional<Digest> original_detail_cache_identity(std::uint32_t asset);
    std::optional<Digest> palette_constraint_cache_identity(std::uint32_t asset);

    // ---- Palette mapping --------------------------------------------------------

    // The frame of `asset` as palette indices at logical size x `scale` (1 to
    // 4) under `policy`, from the sprite cache or freshly mapped; none when
    // the pack has no usable frame for it (draw the game's art). Fails with
    // "HD presentation scale must be 1..4" and when the frame's retained
    // details cannot be pasted.
    std::optional<assets::Sprite> sprite_with_policy(std::uint32_t asset, std::size_t scale,
                                                     const assets::Palette& palette, PalettePolicy policy);
    // Standard: the flight view, HUD and menus.
    std::optional<assets::Sprite> sprite(std::uint32_t asset, std::size_t scale, const assets::Palette& palette);
    // StaticPalette: movie frames shown with their own palette.
    std::optional<assets::Sprite> sprite_static_palette(std::uint32_t asset, std::size_t scale,
                                                        const assets::Palette& palette);
    // A terrain tile: its detail cells are left for the compositor to put
    // back (DeferredDetails) when the frame lists any, else Standard.
    std::optional<TerrainSprite> terrain_sprite_impl(std::uint32_t asset, std::size_t scale,
                                                     const assets::Palette& palette);
    // The same with the frame's palette constraint.
    std::optional<TerrainSprite> terrain_sprite_with_palette(std::uint32_t asset, std::size_t scale,
                                                             const assets::Palette& palette);

    // ---- Derived-frame disk cache -------------------------------------------

    // The key's file in the cache folder; none without a folder.
    std::optional<std::filesystem::path> cache_path(const FrameKey& key) const;
    // The key's frame read back from the cache folder, or none (no folder,
    // no file, or a bad file, which is reported, deleted and left to be
    // rebuilt). `transparent` and `rounding` are the frame's derivation flags.
    std::optional<assets::RgbaImage> read_disk_cache(const FrameKey& key, std::uint32_t width, std::uint32_t height,
                                                     bool transparent, bool rounding);
    // Stores a derived frame in the cache folder. Failures are dropped: the
    // frame is simply not on disk.
    void write_disk_cache(const FrameKey& key, const assets::RgbaImage& image);

    // ---- The pack's state ------------------------------------------------------

    std::filesystem::path pack_dir;
    std::optional<std::filesystem::path> cache_dir;
    std::vector<std::string> warnings;
    std::map<std::uint32_t, Replacement> replacements;
    std::map<std::filesystem::path, PngInfo> png_info;  // by canonical path
    LruCache<Digest, assets::RgbaImage> decoded_pngs;   // by the PNG file's SHA-256
    LruCache<FrameKey, assets::RgbaImage> derived_frames;
    LruCache<SpriteKey, assets::Sprite> sprites;
    std::uint64_t png_decodes = 0;
    std::uint64_t disk_hits = 0;
    std::uint64_t disk_writes = 0;
    std::uint64_t disk_budget = 536870912;
    std::optional<std::uint64_t> disk_usage;  // known total size of the cache files
    std::uint64_t load_rejections = 0;
    std::uint64_t retained_bytes = 0;          // class maps and palette sets
    std::uint64_t retained_picture_bytes = 0;  // retained game pictures
    // Memory that derives use again, one after another: the bytes of the PNG
    // read last, and pixel buffers that left the caches.
    std::vector<std::uint8_t> png_bytes;
    SparePixels spare_pixels;

private:
    DerivedFrame derive(Replacement& replacement);
    // png(), telling whether it read the file into png_bytes for the facts.
    ResolvedPng png(std::string_view file, bool& read);
    // The decoded PNG, which must still be the file its facts describe: the
    // bytes in png_bytes when `read` says they were read for the facts just
    // now, else the file read again and checked.
    assets::RgbaImage decode_png_file(const ResolvedPng& png, bool read);
    // A copy of a derived frame for its cache, in spare memory.
    assets::RgbaImage spare_copy(const assets::RgbaImage& image);
    // Gives the pixels of images leaving a cache to spare_pixels.
    auto to_spare() {
        return [this](assets::RgbaImage&& image) { spare_pixels.give(std::move(image.pixels)); };
    }
    Replacement read_frame(const assets::Catalog& catalog, const std::filesystem::path& canonical_pack_dir,
                           std::uint32_t asset, const Frame& frame);
    void try_write_disk_cache(const FrameKey& key, const assets::RgbaImage& image);
    // Lists the cache folder and deletes the oldest cache files until
    // `needed` more bytes fit beside the total (without `existing`, the
    // target's own file, which is never deleted).
    void prune_disk_cache(const std::filesystem::path& folder, const std::filesystem::path& target,
                          std::uint64_t existing, std::uint64_t needed);
};

}  // namespace hd
