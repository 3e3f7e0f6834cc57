/*
 * Decodes the HD manifest through the JSON record descriptions, enforces the pack-wide rules, and
 * writes a single frame back as compact JSON. parse_pack is read_manifest followed by check_pack,
 * so callers of parse_pack only ever receive a manifest that passed every rule. Cells travel as
 * two-number arrays [x, y].
 */
#include "hd/manifest.hpp"

#include <set>

#include <fmt/format.h>

#include "core/error.hpp"

namespace hd {

Manifest read_manifest(std::string_view text) { return core::json::from_json<Manifest>(text); }

// One set of assets spans all sequences, so two sequences claiming the same asset ID also throw,
// and max_pack_frames caps the distinct assets of the whole pack.
void check_pack(const Manifest& manifest) {
    if (manifest.format_version != supported_format) {
        throw core::Error::format("unsupported HD artwork format {}", manifest.format_version);
    }
    if (manifest.sequences.size() > max_sequences) throw core::Error("too many HD sequences");
    std::set<std::uint32_t> assets;
    for (const Sequence& sequence : manifest.sequences) {
        // frame_count must lie between 1 and max_frame_count; zero is refused.
        if (sequence.frame_count == 0 || sequence.frame_count > max_frame_count) {
            throw core::Error::format("invalid frame count for {}", sequence.name);
        }
        if (sequence.frames.size() > sequence.frame_count) {
            throw core::Error::format("too many supplied frames for {}", sequence.name);
        }
        for (const Frame& frame : sequence.frames) {
            // Frame numbers are zero-based: a frame_count of 4 admits frames 0 to 3.
            if (frame.frame >= sequence.frame_count) {
                throw core::Error::format("{}: frame {} outside sequence", sequence.name, frame.frame);
            }
            std::uint32_t asset = 0;
            // Example: base_asset 0x100 with frame 3 gives asset 0x103, shown in messages as
            // 00103; base_asset 0xFFFFFFFF with frame 1 throws instead of wrapping.
            if (__builtin_add_overflow(sequence.base_asset, frame.frame, &asset)) {
                throw core::Error("HD asset ID overflow");
            }
            if (!assets.insert(asset).second) throw core::Error::format("duplicate HD asset {:05x}", asset);
            if (assets.size() > max_pack_frames) throw core::Error("too many HD frames");
        }
    }
}

Manifest parse_pack(std::string_view text) {
    Manifest manifest = read_manifest(text);
    check_pack(manifest);
    return manifest;
}

// Keys come in a fixed order and optional policies appear only when set, so equal frames always
// produce identical text.
std::string compact_json(const Frame& frame) {
    namespace json = core::json;
    std::string out;
    json::Writer writer(out, json::Style::Compact);
    writer.begin_object();
    json::write_entry(writer, "frame", frame.frame);
    json::write_entry(writer, "file", frame.file);
    json::write_entry(writer, "logical_width", frame.logical_width);
    json::write_entry(writer, "logical_height", frame.logical_height);
    json::write_entry(writer, "origin", frame.origin);
    json::write_entry(writer, "source_sha256", frame.source_sha256);
    json::write_entry(writer, "crop", frame.crop);
    if (frame.atlas_grid) json::write_entry(writer, "atlas_grid", *frame.atlas_grid);
    if (frame.preserve_reserved_coverage) json::write_entry(writer, "preserve_reserved_coverage", true);
    if (!frame.native_nearest_cues.empty()) {
        json::write_entry(writer, "native_nearest_cues", frame.native_nearest_cues);
    }
    if (!frame.original_detail_cells.empty()) {
        json::write_entry(writer, "original_detail_cells", frame.original_detail_cells);
    }
    if (frame.palette_constraint) json::write_entry(writer, "palette_constraint", *frame.palette_constraint);
    writer.end_object();
    return out;
}

}  // namespace hd

// The pair starts zeroed and is filled by the array codec, which decides how a malformed value is
// refused.
void core::json::Codec<hd::Cell>::read(Reader& reader, hd::Cell& out) {
    std::array<std::uint32_t, 2> pair{};
    Codec<std::array<std::uint32_t, 2>>::read(reader, pair);
    out = {pair[0], pair[1]};
}

void core::json::Codec<hd::Cell>::write(Writer& writer, const hd::Cell& cell) {
    Codec<std::array<std::uint32_t, 2>>::write(writer, {cell.x, cell.y});
}
