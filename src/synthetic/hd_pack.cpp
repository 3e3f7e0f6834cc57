/*
 * Builds HD art pack fixtures. HdManifest::text serialises sequences into the compact manifest
 * JSON, and hd_frame derives a frame's logical size and hash from catalog picture bytes. The
 * artwork helpers make RGBA images and indexed pictures to pair with those frames. HdGameData
 * holds everything together: picture() lists bytes and keeps a copy, frame() and add_frame() build
 * frames from that copy, and write() puts the manifest into the pack folder before opening the
 * catalog.
 */
#include "synthetic/hd_pack.hpp"

#include <fmt/format.h>

#include <stdexcept>

#include "assets/png.hpp"
#include "assets/sprite.hpp"
#include "core/json_writer.hpp"
#include "core/sha256.hpp"
#include "synthetic/writers.hpp"

namespace synthetic {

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
        // Each frame is already compact JSON from hd::compact_json, so it is inserted as it stands
        // rather than written key by key.
        for (const hd::Frame& frame : sequence.frames) writer.raw(hd::compact_json(frame));
        writer.end_array();
        writer.end_object();
    }
    writer.end_array();
    writer.end_object();
    return out;
}

hd::Frame hd_frame(std::uint32_t frame, std::string file, std::span<const std::uint8_t> picture) {
    // The logical size comes from the decoded sprite, but the hash covers the undecoded bytes, so
    // the frame matches only these exact bytes.
    const auto sprite = assets::Sprite::decode(picture);
    hd::Frame out;
    out.frame = frame;
    out.file = std::move(file);
    out.logical_width = static_cast<std::uint32_t>(sprite.width);
    out.logical_height = static_cast<std::uint32_t>(sprite.height);
    out.source_sha256 = core::sha256_hex(picture);
    return out;
}

core::RgbaImage hd_artwork(std::uint32_t width, std::uint32_t height, std::uint8_t alpha) {
    core::RgbaImage image{width, height, Bytes(std::size_t{width} * height * 4)};
    std::uint8_t* out = image.pixels.data();
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x, out += 4) {
            // u and v run from 0 to 255 across the image; for width 100 and x 50, u is 128, and
            // because that pixel is in the right half, red is 127.
            const std::uint32_t u = x * 256 / width, v = y * 256 / height;
            const bool right = 2 * x >= width, lower = 2 * y >= height;
            // Pixels where x + 2y is 0 or 1 modulo 23 form thin diagonal stripes, which get blue
            // 240.
            const bool stripe = (x + 2 * y) % 23 < 2;
            out[0] = static_cast<std::uint8_t>(right ? 255 - u : u);
            out[1] = static_cast<std::uint8_t>(lower ? v : (u + v) / 2);
            out[2] = static_cast<std::uint8_t>(stripe ? 240 : (right != lower ? 64 + v / 2 : 200 - u / 2));
            out[3] = alpha;
        }
    }
    return image;
}

core::RgbaImage hd_sprite_artwork(std::uint32_t width, std::uint32_t height) {
    core::RgbaImage image = hd_artwork(width, height);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // Inside the ellipse through the middles of the sides, shrunk a little.
            const double dx = (2.0 * x + 1.0 - width) / (0.9 * width);
            const double dy = (2.0 * y + 1.0 - height) / (0.9 * height);
            // dx and dy measure the pixel centre from the image centre in units of 0.45 of the
            // side; for width 10, pixel 0 gives dx of exactly -1 and keeps its alpha, because only
            // sums above 1 are cleared.
            if (dx * dx + dy * dy > 1.0) image.pixels[(std::size_t{y} * width + x) * 4 + 3] = 0;
        }
    }
    return image;
}

Bytes ordinary_picture(std::int32_t width, std::int32_t height) {
    Bytes indices(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // Indices cycle from 1 to 200 and never reach 0: i = 199 gives 200, and i = 200 gives 1 again.
    for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint8_t>(1 + i % 200);
    return raw_picture(width, height, indices);
}

Bytes picture_of(const assets::Sprite& sprite) {
    std::vector<PictureSpan> spans;
    for (std::size_t y = 0; y < sprite.height; ++y) {
        const std::uint16_t* row = sprite.pixels.data() + y * sprite.width;
        // One span per run of painted pixels in the row.
        for (std::size_t x = 0; x < sprite.width;) {
            if (row[x] == assets::transparent) {
                ++x;
                continue;
            }
            PictureSpan span = span_at(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), {});
            // With T transparent, the row [T, 5, 6, T, 7] yields a span at x 1 holding 5 and 6,
            // and a span at x 4 holding 7; painted values are narrowed to a byte.
            for (; x < sprite.width && row[x] != assets::transparent; ++x) {
                span.indices.push_back(static_cast<std::uint8_t>(row[x]));
            }
            spans.push_back(std::move(span));
        }
    }
    return span_picture(static_cast<std::int32_t>(sprite.width), static_cast<std::int32_t>(sprite.height), spans);
}

std::span<const std::uint8_t> HdGameData::picture(std::uint32_t id, Bytes bytes) {
    data_.add(id, fmt::format("pics/{:x}.pic", id), bytes);
    // frame() hashes the copy kept here; listing the same id again replaces it, and the returned
    // span points into the map's stored bytes.
    return pictures_.insert_or_assign(id, std::move(bytes)).first->second;
}

hd::Frame HdGameData::frame(std::uint32_t id, std::uint32_t frame_number, std::string file) const {
    const auto found = pictures_.find(id);
    // Only ids listed through picture() are known here; any other id throws std::logic_error,
    // naming the id in hex.
    if (found == pictures_.end()) throw std::logic_error(fmt::format("no picture {:x} in the fixture", id));
    return hd_frame(frame_number, std::move(file), found->second);
}

std::filesystem::path HdGameData::pack_file(const std::string& relative, std::span<const std::uint8_t> bytes) const {
    const auto path = pack_dir() / relative;
    write_file(path, bytes);
    return path;
}

std::filesystem::path HdGameData::pack_png(const std::string& relative, const core::RgbaImage& image) const {
    return pack_file(relative, assets::encode_png(image));
}

void HdGameData::add_frame(HdManifest& manifest, std::uint32_t id, Bytes picture, const core::RgbaImage& png,
                           const std::function<void(hd::Frame&)>& change) {
    // The picture has to be listed first, because frame() looks it up by id.
    this->picture(id, std::move(picture));
    const std::string file = fmt::format("art/{:05x}.png", id);
    pack_png(file, png);
    hd::Frame frame = this->frame(id, 0, file);
    if (change) change(frame);
    // The sequence is named after the id in hex: id 0x1a gives "s1a", drawn from "art/0001a.png".
    manifest.sequences.push_back(HdSequence{fmt::format("s{:x}", id), id, 1, {frame}});
}

assets::Catalog HdGameData::write(const HdManifest& manifest) const { return write(manifest.text()); }

assets::Catalog HdGameData::write(std::string_view manifest_text) const {
    // The manifest text goes into the pack folder as raw bytes before the catalog is opened.
    pack_file(std::string(hd::manifest_file_name),
              std::span(reinterpret_cast<const std::uint8_t*>(manifest_text.data()), manifest_text.size()));
    return data_.open();
}

}  // namespace synthetic
