// PNGs of every pixel format, each under a PNG name and under one that is
// not (the first byte picks the name); and a grey picture whose stream has
// a flipped bit where its rows end before the stream does.
#include <zlib.h>

#include <array>

#include "png_images.hpp"
#include "seeds.hpp"

namespace fuzz_seeds {

namespace {

using synthetic::Bytes;

void put_u32(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void put_chunk(Bytes& out, const char* type, const Bytes& data) {
    put_u32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t typed = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put_u32(out, static_cast<std::uint32_t>(crc32(0, &out[typed], static_cast<uInt>(out.size() - typed))));
}

// A grey 40 x 19 picture in stored blocks, a pixel's bit flipped: with the
// checksum in an IDAT of its own, or with output past the rows.
Bytes damaged_grey(bool more_output) {
    Bytes rows;
    for (std::uint32_t y = 0; y < 19; ++y) {
        rows.push_back(0);
        for (std::uint32_t x = 0; x < 40; ++x) rows.push_back(static_cast<std::uint8_t>(x * 6 + y));
    }
    const Bytes more(more_output ? 41 : 0, 0);
    Bytes stream{0x78, 0x01};
    for (const Bytes* block : std::array<const Bytes*, 2>{&rows, &more}) {
        if (block->empty()) continue;
        const auto length = static_cast<std::uint16_t>(block->size());
        stream.push_back(block == &rows && more_output ? 0 : 1);
        stream.insert(stream.end(), {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
                                     static_cast<std::uint8_t>(~length), static_cast<std::uint8_t>(~length >> 8)});
        stream.insert(stream.end(), block->begin(), block->end());
    }
    uLong adler = adler32(0, rows.data(), static_cast<uInt>(rows.size()));
    adler = adler32(adler, more.data(), static_cast<uInt>(more.size()));
    put_u32(stream, static_cast<std::uint32_t>(adler));
    stream[2 + 5 + 5 * 41 + 8] ^= 0x10;

    Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    put_u32(header, 40);
    put_u32(header, 19);
    header.insert(header.end(), {8, 0, 0, 0, 0});
    put_chunk(png, "IHDR", header);
    const std::size_t split = more_output ? stream.size() : stream.size() - 4;
    put_chunk(png, "IDAT", Bytes(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(split)));
    if (!more_output) put_chunk(png, "IDAT", Bytes(stream.begin() + static_cast<std::ptrdiff_t>(split), stream.end()));
    put_chunk(png, "IEND", {});
    return png;
}

}  // namespace

void seeds_png_file(Seeds& seeds) {
    std::vector<Bytes> pictures = png_images();
    pictures.push_back(damaged_grey(false));
    pictures.push_back(damaged_grey(true));
    for (const auto& png : pictures) {
        for (const std::uint8_t name : {0, 3}) {
            Bytes seed{name};
            seed.insert(seed.end(), png.begin(), png.end());
            seeds.add(seed);
        }
    }
}

}  // namespace fuzz_seeds
