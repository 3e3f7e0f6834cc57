// Any bytes as a mod's PNG file, under a name chosen by the first byte: only
// a png extension in any case is decoded; a decoded image has its size's
// pixels, matches the same bytes decoded from memory (into fresh memory or
// into memory at least its size that held other bytes alike; a refusal with
// the same text either way), and its palette mapping is the plain search's,
// pixel by pixel. A decoded image encodes and decodes again to itself.
// Checking the file without keeping pixels gives the same error text, or the
// decoded image's size; a picture proven plain decodes from memory to the
// proven size, and one with 8-bit samples to the codec's own pixels without
// the codec. A picture decodes only when zlib reads its image data's stream
// to its end with the checksum right, wherever its rows end.
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "check.hpp"
#include "assets/nearest_colour.hpp"
#include "assets/png.hpp"
#include "assets/png_check.hpp"
#include "assets/sprite.hpp"
#include "core/error.hpp"
#include "synthetic/game_data.hpp"
#include "synthetic/pictures.hpp"

namespace {

constexpr std::array<std::string_view, 6> names{"art.png", "ART.PNG", "art.PnG", "art.jpg", "art", "art.png.txt"};

// The data of the IDAT chunks, joined: chunks are walked by their lengths
// from the signature on, up to the first chunk after the IDATs or the end.
synthetic::Bytes idat_data(std::span<const std::uint8_t> png) {
    synthetic::Bytes data;
    for (std::size_t at = 8; png.size() >= at + 8;) {
        const std::uint32_t length = std::uint32_t{png[at]} << 24 | std::uint32_t{png[at + 1]} << 16 |
                                     std::uint32_t{png[at + 2]} << 8 | png[at + 3];
        const bool idat = std::string_view(reinterpret_cast<const char*>(&png[at + 4]), 4) == "IDAT";
        if (!idat && !data.empty()) break;
        const std::size_t left = png.size() - at - 8;
        const std::size_t taken = std::min<std::size_t>(length, left);
        if (idat) data.insert(data.end(), png.begin() + static_cast<std::ptrdiff_t>(at + 8),
                              png.begin() + static_cast<std::ptrdiff_t>(at + 8 + taken));
        if (taken < length || left - taken < 4) break;
        at += 12 + std::size_t{length};
    }
    return data;
}

// Whether zlib reads the stream to its end, its checksum right.
bool zlib_reaches_end(const synthetic::Bytes& stream) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    std::array<std::uint8_t, 16384> out;
    int code = Z_OK;
    while (code == Z_OK) {
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        code = inflate(&z, Z_NO_FLUSH);
    }
    inflateEnd(&z);
    return code == Z_STREAM_END;
}

bool png_named(std::string_view name) {
    return name.ends_with(".png") || name.ends_with(".PNG") || name.ends_with(".PnG");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const synthetic::TempDir dir = synthetic::TempDir::in_memory();
    static const assets::Palette palette = synthetic::sample_game_palette();
    if (size == 0) return 0;
    const std::string_view name = names[data[0] % names.size()];
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);
    const auto path = dir.path() / name;
    synthetic::write_file(path, bytes);

    // Proven plain pictures are exactly those the codec decodes to that size.
    const std::optional<assets::PngSize> plain = assets::plainly_valid_png(bytes);

    std::string size_failure;
    assets::PngSize checked_size;
    try {
        checked_size = assets::checked_png_size(path);
    } catch (const core::Error& error) {
        size_failure = error.what();
    }

    std::optional<assets::RgbaImage> from_memory;
    std::string memory_failure;
    try {
        from_memory = assets::decode_png(bytes);
    } catch (const core::Error& error) {
        memory_failure = error.what();
    }
    check(!plain || (from_memory && from_memory->width == plain->width && from_memory->height == plain->height));
    // Into memory that held another picture: at least as large as this one,
    // every byte of it unlike the one the decode must write there, so a byte
    // left unwritten shows. A refused picture gets a patterned buffer.
    std::vector<std::uint8_t> used;
    if (from_memory) {
        used.reserve(from_memory->pixels.size() + data[0]);
        for (const std::uint8_t byte : from_memory->pixels) used.push_back(static_cast<std::uint8_t>(~byte));
        used.resize(from_memory->pixels.size() + data[0], 0xA5);
    } else {
        used.assign(std::size_t{data[0]} * 97, 0xA5);
    }
    std::optional<assets::RgbaImage> into_used;
    std::string used_failure;
    try {
        into_used = assets::decode_png(bytes, std::move(used));
    } catch (const core::Error& error) {
        used_failure = error.what();
    }
    check(into_used == from_memory && used_failure == memory_failure);
    check(!from_memory || zlib_reaches_end(idat_data(bytes)));
    const std::optional<assets::RgbaImage> without_codec = assets::plain_png_image(bytes);
    check(!without_codec || plain);
    assets::Sprite sprite;
    try {
        sprite = assets::Sprite::png(path, palette);
    } catch (const core::Error& error) {
        check(size_failure == error.what());
        // Refused by name, or by the codec exactly when the bytes are refused.
        check(!png_named(name) ? std::string_view(error.what()) == "mod artwork must be PNG" : !from_memory);
        return 0;
    }
    check(png_named(name) && from_memory && size_failure.empty());
    const assets::RgbaImage& image = *from_memory;
    const assets::RgbaImage by_codec = assets::checked_png(path);  // the codec's pixels, always
    check(image == by_codec);
    check(!without_codec || *without_codec == by_codec);
    check(image.pixels.size() == std::size_t{image.width} * image.height * 4);
    check(checked_size.width == image.width && checked_size.height == image.height);
    check(sprite.width == image.width && sprite.height == image.height);
    // Every pixel of a small picture; a sample of a large one.
    const std::size_t step = sprite.pixels.size() <= 65536 ? 1 : 97;
    for (std::size_t i = 0; i < sprite.pixels.size(); i += step) {
        const std::uint8_t* px = &image.pixels[4 * i];
        check(sprite.pixels[i] ==
              (px[3] < 128 ? assets::transparent : assets::nearest_colour(palette, px[0], px[1], px[2])));
    }
    check(assets::decode_png(assets::encode_png(image)) == image);
    return 0;
}
