/*
 * Builds HD pack fixtures for tests. HdManifest::text serialises a manifest to JSON. hd_frame
 * takes a frame's logical size from the decoded game picture and its hash from the raw bytes.
 * HdGameData adds pictures to its game data, writes files into the pack folder and opens the
 * resulting catalog. Call picture for an id before frame can describe it; write puts the manifest
 * in the pack and then returns data_.open().
 */
#include "support/hd_pack.hpp"

#include <fmt/format.h>

#include <stdexcept>

#include "assets/sprite.hpp"
#include "core/json_writer.hpp"
#include "core/sha256.hpp"

namespace test_support {

// Keys are written in a fixed order, with each sequence's frames nested inside it.
std::string HdManifest::text() const {
    std::string out;
    core::json::Writer writer(out);
    writer.begin_object();
    writer.key("format_version");
    writer.integer(format_version);
    writer.key("name");
    writer.string(name);
    writer.key("sequences");
    writer.begin_array();
    for (const HdSequence& sequence : sequences) {
        writer.begin_object();
        writer.key("name");
        writer.string(sequence.name);
        writer.key("base_asset");
        writer.integer(sequence.base_asset);
        writer.key("frame_count");
        writer.integer(sequence.frame_count);
        writer.key("frames");
        writer.begin_array();
        // Each frame is already a JSON text from hd::compact_json, so it goes in through raw
        // rather than as an escaped string.
        for (const hd::Frame& frame : sequence.frames) writer.raw(hd::compact_json(frame));
        writer.end_array();
        writer.end_object();
    }
    writer.end_array();
    writer.end_object();
    return out;
}

// The logical width and height are those of the decoded sprite, while source_sha256 is the hex
// SHA-256 of the undecoded bytes as given.
hd::Frame hd_frame(std::uint32_t frame, std::string file, std::span<const std::uint8_t> picture) {
    const auto sprite = assets::Sprite::decode(picture);
    hd::Frame out;
    out.frame = frame;
    out.file = std::move(file);
    out.logical_width = static_cast<std::uint32_t>(sprite.width);
    out.logical_height = static_cast<std::uint32_t>(sprite.height);
    out.source_sha256 = core::sha256_hex(picture);
    return out;
}

std::span<const std::uint8_t> HdGameData::picture(std::uint32_t id, Bytes bytes) {
    // The name is the id in lower-case hex, so id 255 becomes pics/ff.pic; this add runs before
    // bytes is moved into pictures_ below.
    data_.add(id, fmt::format("pics/{:x}.pic", id), bytes);
    // Calling again with the same id replaces the kept bytes. The returned span points into
    // pictures_ and only stays valid while that entry is not replaced.
    return pictures_.insert_or_assign(id, std::move(bytes)).first->second;
}

hd::Frame HdGameData::frame(std::uint32_t id, std::uint32_t frame_number, std::string file) const {
    const auto found = pictures_.find(id);
    // An id never passed to picture throws std::logic_error, so a fixture mistake fails the test
    // at once.
    if (found == pictures_.end()) throw std::logic_error(fmt::format("no picture {:x} in the fixture", id));
    return hd_frame(frame_number, std::move(file), found->second);
}

std::filesystem::path HdGameData::pack_file(const std::string& relative, std::span<const std::uint8_t> bytes) const {
    const auto path = pack_dir() / relative;
    write_file(path, bytes);
    return path;
}

assets::Catalog HdGameData::write(const HdManifest& manifest) const { return write(manifest.text()); }

assets::Catalog HdGameData::write(std::string_view manifest_text) const {
    // The manifest text is viewed as bytes without a copy and saved under hd::manifest_file_name
    // in the pack folder.
    pack_file(std::string(hd::manifest_file_name),
              std::span(reinterpret_cast<const std::uint8_t*>(manifest_text.data()), manifest_text.size()));
    return data_.open();
}

}  // namespace test_support
