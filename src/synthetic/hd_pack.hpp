#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "assets/catalog.hpp"
#include "assets/sprite.hpp"
#include "core/rgba_image.hpp"
#include "hd/manifest.hpp"
#include "synthetic/game_data.hpp"

// HD art packs for tests: a manifest writer and game data with a pack folder.
namespace synthetic {

struct HdSequence {
    std::string name = "seq";
    std::uint32_t base_asset = 0;
    std::uint32_t frame_count = 1;
    std::vector<hd::Frame> frames;
};

struct HdManifest {
    std::uint32_t format_version = 1;
    std::string name = "fixture pack";
    std::vector<HdSequence> sequences;

    // The "hd.json" text (compact), frames in their compact form.
    std::string text() const;
};

// A frame that fits the catalog picture `picture` (its bytes): the logical
// size of the decoded picture and the SHA-256 of the bytes, drawn from `file`.
hd::Frame hd_frame(std::uint32_t frame, std::string file, std::span<const std::uint8_t> picture);

// HD artwork of width x height with detail in every colour channel: smooth
// ramps crossed by thin stripes, a different mix in each quarter. Alpha is
// `alpha` everywhere.
core::RgbaImage hd_artwork(std::uint32_t width, std::uint32_t height, std::uint8_t alpha = 255);

// The same artwork on a clear background: an ellipse filling the middle of
// the picture is opaque, the rest has alpha 0.
core::RgbaImage hd_sprite_artwork(std::uint32_t width, std::uint32_t height);

// A catalog picture of width x height ordinary indices (1 + i % 200).
Bytes ordinary_picture(std::int32_t width, std::int32_t height);

// A catalog picture holding exactly the sprite's pixels, span-coded: 256
// leaves a pixel transparent.
Bytes picture_of(const assets::Sprite& sprite);

// Game data whose directory holds an HD pack folder ("hd").
class HdGameData {
public:
    GameData& data() { return data_; }
    std::filesystem::path pack_dir() const { return data_.root() / hd::pack_folder_name; }

    // Lists a picture in the catalog under `id`; returns its bytes.
    std::span<const std::uint8_t> picture(std::uint32_t id, Bytes bytes);
    // A frame for the picture listed under `id` (see hd_frame).
    hd::Frame frame(std::uint32_t id, std::uint32_t frame_number, std::string file) const;
    // Writes a file into the pack folder.
    std::filesystem::path pack_file(const std::string& relative, std::span<const std::uint8_t> bytes) const;
    // Writes an image as a PNG into the pack folder.
    std::filesystem::path pack_png(const std::string& relative, const core::RgbaImage& image) const;
    // Lists picture `id`, writes `png` as "art/{id:05x}.png" and adds to
    // `manifest` a sequence of one frame for the picture drawn from it;
    // `change` edits the frame first.
    void add_frame(HdManifest& manifest, std::uint32_t id, Bytes picture, const core::RgbaImage& png,
                   const std::function<void(hd::Frame&)>& change = {});
    // Writes "hd.json" and INDEX; opens the catalog.
    assets::Catalog write(const HdManifest& manifest) const;
    assets::Catalog write(std::string_view manifest_text) const;

private:
    GameData data_;
    std::map<std::uint32_t, Bytes> pictures_;
};

}  // namespace synthetic
