#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_codec.hpp"

// "hd.json": the manifest of an HD art pack. Sequences of frames; each frame
// replaces one catalog picture (base_asset + frame) by one PNG, a rectangle
// of it or one cell of an atlas grid, and names the SHA-256 of the catalog
// entry it was drawn from.
namespace hd {

// The pack folder below the game data directory and its manifest.
inline constexpr std::string_view pack_folder_name = "hd";
inline constexpr std::string_view manifest_file_name = "hd.json";

inline constexpr std::uint64_t max_manifest_bytes = 8388608;
inline constexpr std::uint32_t supported_format = 1;
inline constexpr std::size_t max_sequences = 8192;
inline constexpr std::uint32_t max_frame_count = 512;
inline constexpr std::size_t max_pack_frames = 16384;

// A logical cell [x, y] of the game's picture.
struct Cell {
    std::uint32_t x = 0;
    std::uint32_t y = 0;

    friend auto operator<=>(const Cell&, const Cell&) = default;
};

struct AtlasGrid {
    std::uint32_t columns = 0;
    std::uint32_t rows = 0;
    std::uint32_t column = 0;
    std::uint32_t row = 0;

    friend bool operator==(const AtlasGrid&, const AtlasGrid&) = default;
};

// Limits the mapped colours to the indices the game's picture uses.
enum class PaletteConstraint : std::uint8_t { OriginalPaintedOrdinaryV1 };

struct Frame {
    std::uint32_t frame = 0;
    std::string file;  // relative to the pack folder, as written
    std::uint32_t logical_width = 0;
    std::uint32_t logical_height = 0;
    std::array<std::int32_t, 2> origin{};
    std::string source_sha256;
    std::optional<std::array<std::uint32_t, 4>> crop;  // x, y, width, height in PNG pixels
    std::optional<AtlasGrid> atlas_grid;
    bool preserve_reserved_coverage = false;
    std::vector<Cell> native_nearest_cues;
    std::vector<Cell> original_detail_cells;
    std::optional<PaletteConstraint> palette_constraint;

    friend bool operator==(const Frame&, const Frame&) = default;
};

struct Sequence {
    std::string name;
    std::uint32_t base_asset = 0;
    std::uint32_t frame_count = 0;
    std::vector<Frame> frames;
};

struct Manifest {
    std::uint32_t format_version = 0;
    std::string name;
    std::string description;
    std::vector<Sequence> sequences;
};

// Reads manifest text strictly: every record is an object, and the JSON
// reader's refusals pass through, naming the key of a refused value.
Manifest read_manifest(std::string_view text);

// Applies the pack-level rules in their order; the first broken rule throws
// (and disables the whole pack).
void check_pack(const Manifest& manifest);

// Reads the manifest text and applies the pack-level rules.
Manifest parse_pack(std::string_view text);

// The compact JSON form of a frame: fixed key order, crop always (null when
// absent), the policies only when they say something.
std::string compact_json(const Frame& frame);

}  // namespace hd

template <>
struct core::json::Codec<hd::Cell> {
    static void read(Reader& reader, hd::Cell& out);
    static void write(Writer& writer, const hd::Cell& cell);
};

template <>
struct core::json::Enum<hd::PaletteConstraint> {
    static constexpr std::array<std::string_view, 1> names{"original-painted-ordinary-v1"};
};

template <>
struct core::json::Record<hd::AtlasGrid> {
    using R = hd::AtlasGrid;
    static constexpr std::string_view name = "AtlasGrid";
    static constexpr bool object_only = true;
    static constexpr auto fields = std::tuple{
        required("columns", &R::columns),
        required("rows", &R::rows),
        required("column", &R::column),
        required("row", &R::row),
    };
};

template <>
struct core::json::Record<hd::Frame> {
    using R = hd::Frame;
    static constexpr std::string_view name = "HdFrame";
    static constexpr bool object_only = true;
    static constexpr auto fields = std::tuple{
        required("frame", &R::frame),
        required("file", &R::file),
        required("logical_width", &R::logical_width),
        required("logical_height", &R::logical_height),
        required("origin", &R::origin),
        required("source_sha256", &R::source_sha256),
        defaulted("crop", &R::crop),
        defaulted("atlas_grid", &R::atlas_grid),
        defaulted("preserve_reserved_coverage", &R::preserve_reserved_coverage),
        defaulted("native_nearest_cues", &R::native_nearest_cues),
        defaulted("original_detail_cells", &R::original_detail_cells),
        defaulted("palette_constraint", &R::palette_constraint),
    };
};

template <>
struct core::json::Record<hd::Sequence> {
    using R = hd::Sequence;
    static constexpr std::string_view name = "HdSequence";
    static constexpr bool object_only = true;
    static constexpr auto fields = std::tuple{
        required("name", &R::name),
        required("base_asset", &R::base_asset),
        required("frame_count", &R::frame_count),
        required("frames", &R::frames),
    };
};

template <>
struct core::json::Record<hd::Manifest> {
    using R = hd::Manifest;
    static constexpr std::string_view name = "HdManifest";
    static constexpr bool object_only = true;
    static constexpr bool name_keys = true;
    static constexpr auto fields = std::tuple{
        required("format_version", &R::format_version),
        required("name", &R::name),
        defaulted("description", &R::description),
        required("sequences", &R::sequences),
    };
};
