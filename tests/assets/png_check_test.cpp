#include "assets/png_check.hpp"

#include <gtest/gtest.h>
#include <spng.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/png.hpp"
#include "synthetic/game_data.hpp"
#include "synthetic/writers.hpp"
#include "test_util.hpp"

namespace {

using synthetic::Bytes;
using synthetic::PngImage;

// ---- PNG files written chunk by chunk, for faults an encoder never makes ----

void put_u32(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void put_chunk(Bytes& out, const char* type, const Bytes& data) {
    put_u32(out, static_cast<std::uint32_t>(data.size()));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    put_u32(out, static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

Bytes zlib_stream(const Bytes& raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes out(size);
    EXPECT_EQ(compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9), Z_OK);
    out.resize(size);
    return out;
}

struct RawPng {
    std::uint32_t width = 3;
    std::uint32_t height = 2;
    std::uint8_t depth = 8;
    std::uint8_t colour_type = 6;
    std::uint8_t interlace = 0;
    std::vector<std::pair<const char*, Bytes>> before_idat;  // ancillary chunks
    Bytes stream;                                            // zlib stream of the scanlines
    std::size_t idat_parts = 1;
    std::size_t last_idat = 0;  // bytes at the stream's end in an IDAT of their own
    bool iend = true;

    Bytes bytes() const {
        Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        Bytes ihdr;
        put_u32(ihdr, width);
        put_u32(ihdr, height);
        ihdr.insert(ihdr.end(), {depth, colour_type, 0, 0, interlace});
        put_chunk(out, "IHDR", ihdr);
        for (const auto& [type, data] : before_idat) put_chunk(out, type, data);
        const std::size_t split = stream.size() - last_idat;
        const std::size_t step = (split + idat_parts - 1) / idat_parts;
        for (std::size_t at = 0, end = 0; at < stream.size(); at = end) {
            end = at < split ? std::min(split, at + step) : stream.size();
            put_chunk(out, "IDAT", Bytes(stream.begin() + static_cast<std::ptrdiff_t>(at),
                                         stream.begin() + static_cast<std::ptrdiff_t>(end)));
        }
        if (iend) put_chunk(out, "IEND", {});
        return out;
    }
};

// Scanlines of `stride` bytes (filter byte included) with the given filter
// types, pixel bytes counting up.
Bytes scanlines(std::size_t stride, const std::vector<std::uint8_t>& filters) {
    Bytes raw;
    for (const std::uint8_t filter : filters) {
        raw.push_back(filter);
        for (std::size_t i = 1; i < stride; ++i) raw.push_back(static_cast<std::uint8_t>(raw.size() * 7));
    }
    return raw;
}

// The PNG codec alone, row by row to the end of the stream as the program
// drives it, into 8-bit RGBA.
assets::RgbaImage codec_decode(const Bytes& png) {
    const std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(0), &spng_ctx_free);
    auto check = [](int code) {
        if (code != 0) throw core::Error(spng_strerror(code));
    };
    check(spng_set_png_buffer(ctx.get(), png.data(), png.size()));
    check(spng_set_image_limits(ctx.get(), assets::png_max_side, assets::png_max_side));
    check(spng_set_chunk_limits(ctx.get(), assets::png_max_alloc, assets::png_max_alloc));
    spng_ihdr ihdr{};
    check(spng_get_ihdr(ctx.get(), &ihdr));
    assets::RgbaImage image{ihdr.width, ihdr.height, {}};
    std::size_t length = 0;
    check(spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &length));
    image.pixels.resize(length);
    check(spng_decode_image(ctx.get(), nullptr, 0, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE));
    for (;;) {
        spng_row_info info{};
        int code = spng_get_row_info(ctx.get(), &info);
        if (code == SPNG_EOI) break;
        check(code);
        code = spng_decode_row(ctx.get(), image.pixels.data() + std::size_t{info.row_num} * ihdr.width * 4,
                               std::size_t{ihdr.width} * 4);
        if (code == SPNG_EOI) break;
        check(code);
    }
    return image;
}

std::string codec_says(const Bytes& png) {
    return failure_of([&] { codec_decode(png); });
}

TEST(PlainlyValidPng, ProvesTheEncodersPlainPicturesOfEveryDepth) {
    struct Case {
        std::uint8_t colour_type, depth;
        std::uint32_t bytes_per_row;  // for a width of 5
    };
    const Case cases[] = {
        {0, 1, 1}, {0, 2, 2}, {0, 4, 3}, {0, 8, 5}, {0, 16, 10}, {2, 8, 15}, {2, 16, 30},
        {4, 8, 10}, {4, 16, 20}, {6, 8, 20}, {6, 16, 40},
    };
    for (const Case& c : cases) {
        PngImage image;
        image.width = 5;
        image.height = 4;
        image.color_type = c.colour_type;
        image.bit_depth = c.depth;
        for (std::size_t i = 0; i < std::size_t{c.bytes_per_row} * image.height; ++i) {
            image.data.push_back(static_cast<std::uint8_t>(i * 37));
        }
        const Bytes png = image.bytes();
        const std::optional<assets::PngSize> size = assets::plainly_valid_png(png);
        ASSERT_TRUE(size) << int{c.colour_type} << "/" << int{c.depth};
        EXPECT_EQ(size->width, 5u);
        EXPECT_EQ(size->height, 4u);
        EXPECT_EQ(codec_says(png), "ok");
    }
    // Palettes with an entry for every index of their depth.
    for (const auto& [depth, bytes_per_row] : {std::pair{1, 1}, {2, 2}, {4, 3}, {8, 5}}) {
        PngImage image;
        image.width = 5;
        image.height = 4;
        image.color_type = 3;
        image.bit_depth = static_cast<std::uint8_t>(depth);
        for (std::size_t i = 0; i < std::size_t{1} << depth; ++i) {
            image.plte.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(3 * i), 7});
        }
        for (std::size_t i = 0; i < std::size_t(bytes_per_row) * image.height; ++i) {
            image.data.push_back(static_cast<std::uint8_t>(i * 37));
        }
        const Bytes png = image.bytes();
        const std::optional<assets::PngSize> size = assets::plainly_valid_png(png);
        ASSERT_TRUE(size) << "palette at depth " << depth;
        EXPECT_EQ(size->width, 5u);
        EXPECT_EQ(codec_says(png), "ok");
    }
    // A large picture, whose stream the encoder spreads over several IDATs.
    const Bytes large = synthetic::bilevel_png(4096, 1024).bytes();
    const std::optional<assets::PngSize> size = assets::plainly_valid_png(large);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 4096u);
    EXPECT_EQ(size->height, 1024u);
}

// Plain pictures with 8-bit samples are decoded without the codec, to the
// codec's very pixels: every colour type, every filter type (each row's
// prediction reading the row above and the pixel to the left), widths that
// leave a partial vector, a stream over several IDATs, and pictures larger
// than the inflater's window, whose scanlines are split between its pieces.
// Filtered bytes are noise, which any filter must undo.
TEST(PlainPngImage, DecodesAsTheCodecDoes) {
    std::uint32_t seed = 99;
    struct Size {
        std::uint32_t width, height;
    };
    const Size sizes[] = {{1, 24}, {2, 24}, {3, 24}, {5, 24}, {17, 24}, {200, 24}, {1001, 120}};
    // A palette of every index, each entry a colour of its own.
    Bytes palette;
    for (std::size_t i = 0; i < 256; ++i) palette.insert(palette.end(), {std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 7)});
    for (const std::uint8_t colour_type : {0, 2, 3, 4, 6}) {
        const std::size_t bpp = colour_type == 2 ? 3 : colour_type == 4 ? 2 : colour_type == 6 ? 4 : 1;
        for (const auto [width, height] : sizes) {
            RawPng png;
            png.colour_type = colour_type;
            png.width = width;
            png.height = height;
            png.idat_parts = 3;
            if (colour_type == 3) png.before_idat.push_back({"PLTE", palette});
            // Each filter after each, the first row included.
            const std::vector<std::uint8_t> filters = {4, 3, 2, 1, 0, 4, 4, 3, 3, 1, 2, 4};
            Bytes raw;
            for (std::uint32_t y = 0; y < png.height; ++y) {
                const std::uint8_t filter = filters[y % filters.size()];
                raw.push_back(filter);
                for (std::size_t i = 0; i < width * bpp; ++i) {
                    seed = seed * 1103515245u + 12345u;
                    raw.push_back(static_cast<std::uint8_t>(seed >> 24));
                }
            }
            png.stream = zlib_stream(raw);
            const Bytes bytes = png.bytes();
            SCOPED_TRACE("colour type " + std::to_string(colour_type) + ", width " + std::to_string(width));
            const std::optional<assets::RgbaImage> image = assets::plain_png_image(bytes);
            ASSERT_TRUE(image);
            EXPECT_EQ(*image, codec_decode(bytes));
            EXPECT_EQ(assets::decode_png(bytes), *image);
        }
    }
    // Larger pictures as the encoder filters them, smooth and busy.
    for (const std::uint8_t colour_type : {2, 6}) {
        PngImage image;
        image.width = 301;
        image.height = 90;
        image.color_type = colour_type;
        const std::size_t bpp = colour_type == 2 ? 3 : 4;
        for (std::uint32_t y = 0; y < image.height; ++y) {
            for (std::size_t i = 0; i < image.width * bpp; ++i) {
                image.data.push_back(static_cast<std::uint8_t>(y < 45 ? i / 5 + y : i * i + y * 7));
            }
        }
        const Bytes bytes = image.bytes();
        ASSERT_TRUE(assets::plain_png_image(bytes));
        EXPECT_EQ(*assets::plain_png_image(bytes), codec_decode(bytes)) << int{colour_type};
    }
    // Other depths are the codec's.
    EXPECT_EQ(assets::plain_png_image(synthetic::bilevel_png(70, 3).bytes()), std::nullopt);
}

// A decode into memory that held another picture gives what a fresh one
// gives, through the quick decoder and the codec alike, whether the memory
// is larger or smaller: no old byte shows, and an interlaced picture's later
// passes find their rows as the earlier passes left them.
TEST(DecodePng, IntoMemoryThatHeldAnotherPicture) {
    const auto picture = [](std::uint8_t colour_type, std::uint8_t depth, std::size_t samples) {
        PngImage image;
        image.width = 37;
        image.height = 23;
        image.color_type = colour_type;
        image.bit_depth = depth;
        for (std::size_t i = 0; i < samples * depth / 8 * image.width * image.height; ++i) {
            image.data.push_back(static_cast<std::uint8_t>(i * 131 + i / 7));
        }
        return image;
    };
    PngImage palette = picture(3, 8, 1);
    for (std::size_t i = 0; i < 256; ++i) palette.plte.push_back({std::uint8_t(i), std::uint8_t(255 - i), 9});
    PngImage interlaced = picture(6, 8, 4);
    interlaced.interlaced = true;
    PngImage keyed = picture(2, 8, 3);
    keyed.trns = {0, 131, 0, 132, 0, 133};
    const struct {
        const char* name;
        PngImage image;
        bool quick;  // decoded without the codec
    } cases[] = {
        {"RGBA", picture(6, 8, 4), true},
        {"RGB", picture(2, 8, 3), true},
        {"palette", palette, true},
        {"interlaced RGBA", interlaced, false},
        {"RGB with a transparent colour", keyed, false},
        {"16-bit grey", picture(0, 16, 1), false},
        {"1-bit grey", synthetic::bilevel_png(70, 3), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = c.image.bytes();
        ASSERT_EQ(assets::plain_png_image(bytes).has_value(), c.quick);
        const assets::RgbaImage fresh = assets::decode_png(bytes);
        ASSERT_EQ(fresh, codec_decode(bytes));
        for (const std::size_t held : {std::size_t{1}, fresh.pixels.size() / 2, fresh.pixels.size() * 2 + 3}) {
            EXPECT_EQ(assets::decode_png(bytes, std::vector<std::uint8_t>(held, 0xA5)), fresh) << held << " bytes";
        }
    }
}

// What it leaves to the codec: other valid pictures and every fault. It
// never proves a picture that the codec refuses or sizes otherwise.
TEST(PlainlyValidPng, LeavesEverythingElseToTheCodec) {
    const std::size_t stride = 1 + 3 * 4;
    RawPng good;
    good.stream = zlib_stream(scanlines(stride, {0, 4}));
    ASSERT_TRUE(assets::plainly_valid_png(good.bytes()));
    ASSERT_EQ(codec_says(good.bytes()), "ok");

    auto with = [&](auto change) {
        RawPng png = good;
        change(png);
        return png.bytes();
    };
    Bytes wrong_adler = good.stream;
    wrong_adler.back() ^= 1;
    Bytes trailing = good.stream;
    trailing.push_back(0);
    Bytes needs_dictionary = good.stream;
    needs_dictionary[1] = static_cast<std::uint8_t>((needs_dictionary[1] & 0xC0) | 0x20);
    needs_dictionary[1] = static_cast<std::uint8_t>(
        needs_dictionary[1] | (31 - (needs_dictionary[0] * 256 + needs_dictionary[1]) % 31) % 31);
    Bytes short_row = scanlines(stride, {0, 0});
    short_row.pop_back();
    PngImage interlaced{3, 2, 6, 8, true, Bytes(24, 9), {}, {}};
    // Three pixels on two rows at a palette depth, with the chunks before
    // the image data given.
    const auto palette_png = [](std::uint8_t depth, std::vector<std::pair<const char*, Bytes>> chunks) {
        RawPng png;
        png.colour_type = 3;
        png.depth = depth;
        png.before_idat = std::move(chunks);
        png.stream = zlib_stream(scanlines(1 + (3 * depth + 7) / 8, {0, 2}));
        return png.bytes();
    };

    struct Case {
        const char* name;
        Bytes png;
        bool proven, codec_accepts;
    };
    const Case cases[] = {
        {"split over IDATs", with([](RawPng& p) { p.idat_parts = 3; }), true, true},
        {"a palette of two entries at depth 8", PngImage{2, 1, 3, 8, false, {0, 1}, {{1, 2, 3}, {4, 5, 6}}, {}}.bytes(),
         false, true},
        {"a full palette at depth 1", palette_png(1, {{"PLTE", Bytes(6, 9)}}), true, true},
        {"a palette an entry short", palette_png(2, {{"PLTE", Bytes(9, 9)}}), false, true},
        {"a palette of 257 entries", palette_png(8, {{"PLTE", Bytes(771, 9)}}), false, false},
        {"a palette after another chunk", palette_png(1, {{"gAMA", {0, 0, 0xB1, 0x8F}}, {"PLTE", Bytes(6, 9)}}),
         false, true},
        {"a palette with transparency", palette_png(1, {{"PLTE", Bytes(6, 9)}, {"tRNS", {0}}}), false, true},
        {"a palette in an RGB picture", with([](RawPng& p) { p.before_idat.push_back({"PLTE", Bytes(6, 9)}); }),
         false, true},
        {"interlaced", interlaced.bytes(), false, true},
        {"an ancillary chunk", with([](RawPng& p) { p.before_idat.push_back({"gAMA", {0, 0, 0xB1, 0x8F}}); }), false,
         true},
        {"no IEND", with([](RawPng& p) { p.iend = false; }), false, true},
        {"a wrong Adler-32", with([&](RawPng& p) { p.stream = wrong_adler; }), false, false},
        {"bytes after the stream", with([&](RawPng& p) { p.stream = trailing; }), false, true},
        {"a scanline too many", with([&](RawPng& p) { p.stream = zlib_stream(scanlines(stride, {0, 0, 0})); }),
         false, true},
        {"a preset dictionary", with([&](RawPng& p) { p.stream = needs_dictionary; }), false, false},
        {"a filter type of 5", with([&](RawPng& p) { p.stream = zlib_stream(scanlines(stride, {0, 5})); }), false,
         false},
        {"a scanline short", with([&](RawPng& p) { p.stream = zlib_stream(scanlines(stride, {0})); }), false, false},
        {"a byte short", with([&](RawPng& p) { p.stream = zlib_stream(short_row); }), false, false},
        {"a palette without PLTE", with([](RawPng& p) { p.colour_type = 3; }), false, false},
        {"grey at depth 3", with([](RawPng& p) { p.colour_type = 0; p.depth = 3; }), false, false},
        {"RGB at depth 4", with([](RawPng& p) { p.colour_type = 2; p.depth = 4; }), false, false},
        {"width 0", with([](RawPng& p) { p.width = 0; }), false, false},
        {"wider than the limit", with([](RawPng& p) { p.width = 4097; }), false, false},
        {"over the pixel limit", with([](RawPng& p) { p.width = 4096; p.height = 1025; }), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(assets::plainly_valid_png(c.png).has_value(), c.proven);
        EXPECT_EQ(codec_says(c.png) == "ok", c.codec_accepts) << codec_says(c.png);
    }

    // Every damaged byte and every cut: undecided, as no checksum holds.
    const Bytes bytes = good.bytes();
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        Bytes damaged = bytes;
        damaged[at] ^= 0x10;
        EXPECT_FALSE(assets::plainly_valid_png(damaged)) << "byte " << at;
        EXPECT_FALSE(assets::plainly_valid_png(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(at))))
            << "cut at " << at;
    }
}

// ---- The image data's stream read to its end ----

// A zlib stream of stored blocks holding `blocks` in turn, the last final.
Bytes stored_stream(const std::vector<Bytes>& blocks) {
    Bytes out{0x78, 0x01};
    uLong adler = adler32(0, nullptr, 0);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const Bytes& data = blocks[i];
        const auto length = static_cast<std::uint16_t>(data.size());
        out.push_back(i + 1 == blocks.size() ? 1 : 0);
        out.insert(out.end(), {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
                               static_cast<std::uint8_t>(~length), static_cast<std::uint8_t>(~length >> 8)});
        out.insert(out.end(), data.begin(), data.end());
        adler = adler32(adler, data.data(), static_cast<uInt>(data.size()));
    }
    put_u32(out, static_cast<std::uint32_t>(adler));
    return out;
}

// zlib's verdict on a whole stream: "ok" or its message.
std::string zlib_says(const Bytes& stream) {
    z_stream z{};
    EXPECT_EQ(inflateInit(&z), Z_OK);
    Bytes out(1 << 16);
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int code = inflate(&z, Z_FINISH);
    const std::string said = code == Z_STREAM_END ? "ok" : z.msg != nullptr ? z.msg : "no end";
    inflateEnd(&z);
    return said;
}

// A grey 40 x 19 picture whose stream has one bit flipped in its pixel data,
// where the rows are complete before the stream ends: its checksum in an
// IDAT of its own, which the codec never reads once it has the rows, or
// output past the rows, which the codec never asks for. The codec alone
// decodes such a file to wrong pixels. Every decoder reads the stream to
// its end and refuses it, with the codec's text for a damaged stream; the
// same files undamaged decode, with or without IEND and with bytes after
// it.
TEST(IdatStream, ADamagedStreamIsRefusedWhereverTheRowsEnd) {
    constexpr std::uint32_t width = 40;
    constexpr std::uint32_t height = 19;
    Bytes rows;
    assets::RgbaImage expected{width, height, {}};
    for (std::uint32_t y = 0; y < height; ++y) {
        rows.push_back(0);
        for (std::uint32_t x = 0; x < width; ++x) {
            const auto grey = static_cast<std::uint8_t>(x * 6 + y);
            rows.push_back(grey);
            expected.pixels.insert(expected.pixels.end(), {grey, grey, grey, 255});
        }
    }
    constexpr std::size_t flipped_at = 2 + 5 + 5 * (width + 1) + 8;  // row 5, pixel 7 of the first block
    RawPng base;
    base.width = width;
    base.height = height;
    base.colour_type = 0;
    struct Case {
        const char* name;
        RawPng png;
        std::size_t flip;  // the stream's byte whose bit 4 is flipped
    };
    std::vector<Case> cases;
    const auto add = [&](const char* name, Bytes stream, std::size_t last_idat, std::size_t flip) {
        RawPng png = base;
        png.stream = std::move(stream);
        png.last_idat = last_idat;
        cases.push_back({name, png, flip});
    };
    const Bytes one_block = stored_stream({rows});
    const Bytes with_more = stored_stream({rows, Bytes(width + 1, 0)});
    add("checksum in an IDAT of its own, a pixel flipped", one_block, 4, flipped_at);
    add("checksum in an IDAT of its own, the checksum flipped", one_block, 4, one_block.size() - 3);
    add("output past the rows, a pixel flipped", with_more, 0, flipped_at);
    cases.push_back(cases.front());
    cases.back().name = "checksum in an IDAT of its own, a pixel flipped, no IEND";
    cases.back().png.iend = false;

    const synthetic::TempDir dir;
    const auto path = dir.path() / "damaged.png";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Bytes& after_iend : {Bytes{}, Bytes{'x', 'y', 'z'}}) {
            Bytes sound = c.png.bytes();
            sound.insert(sound.end(), after_iend.begin(), after_iend.end());
            EXPECT_EQ(assets::decode_png(sound), expected);
            synthetic::write_file(path, sound);
            EXPECT_EQ(assets::checked_png(path), expected);
            EXPECT_EQ(failure_of([&] { assets::checked_png_size(path); }), "ok");
            EXPECT_TRUE(assets::idat_stream_intact(sound));

            RawPng damaged_png = c.png;
            damaged_png.stream[c.flip] ^= 0x10;
            Bytes damaged = damaged_png.bytes();
            damaged.insert(damaged.end(), after_iend.begin(), after_iend.end());
            ASSERT_EQ(zlib_says(damaged_png.stream), "incorrect data check");
            EXPECT_EQ(codec_says(damaged), "ok");  // the fault: the codec alone lets it pass
            EXPECT_FALSE(assets::idat_stream_intact(damaged));
            const std::string refused = spng_strerror(SPNG_EIDAT_STREAM);
            EXPECT_EQ(failure_of([&] { assets::decode_png(damaged); }), refused);
            synthetic::write_file(path, damaged);
            EXPECT_EQ(failure_of([&] { assets::checked_png(path); }), refused);
            EXPECT_EQ(failure_of([&] { assets::checked_png_size(path); }), refused);
        }
    }
}

}  // namespace
