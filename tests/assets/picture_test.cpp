/*
 * Checks the sprite decoder on two picture kinds. Raw pictures copy one index per pixel, while
 * span pictures paint runs of indices over a transparent canvas until an end record. The file also
 * covers blank sprites and the six-bit palette decoder. Broken inputs are matched against the
 * exact thrown message through failure_of, and the truncation test requires every prefix of a
 * valid span file to fail.
 */
#include <gtest/gtest.h>

#include <limits>

#include "assets/palette.hpp"
#include "assets/sprite.hpp"
#include "synthetic/bytes.hpp"
#include "synthetic/writers.hpp"
#include "test_util.hpp"

namespace {

using assets::Sprite;
using synthetic::Bytes;
using synthetic::picture_header;
using synthetic::raw_picture;
using synthetic::span_at;
using synthetic::span_picture;
// Shorthand for the transparent pixel value in expected pixel vectors.
constexpr std::uint16_t T = assets::transparent;

// Resizes a copy to the given length; the tests use it only to cut valid files short.
Bytes cut(Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

TEST(PictureDecode, BrokenPicturesInMessagesOut) {
    constexpr std::int32_t max = std::numeric_limits<std::int32_t>::max();
    auto with_span = [](synthetic::PictureSpan span) { return span_picture(3, 2, {span}); };
    // Builds a one-byte span at x whose stored count is overridden, so the count can disagree with
    // the bytes actually present.
    auto counted = [](std::int32_t x, std::int32_t count) {
        auto span = span_at(x, 0, {1});
        span.count = count;
        return span;
    };
    // 4096 by 256 is accepted, so 4096 by 257 fails on its pixel total even though each side
    // passes alone. A span needs x >= 0, y inside the height, count >= 1 and x + count <= width.
    // The near-max cases show that this sum is checked without wrapping. A 1x1 picture accepts
    // only one span.
    const BytesCase cases[] = {
        {"empty", {}, "truncated 32-bit field"},
        {"kind only", cut(picture_header(1, 1, 1), 4), "truncated 32-bit field"},
        {"no height", cut(picture_header(1, 1, 1), 19), "truncated 32-bit field"},
        {"width 0", raw_picture(0, 1, {}), "invalid sprite dimensions 0x1"},
        {"width -1", raw_picture(-1, 1, {}), "invalid sprite dimensions -1x1"},
        {"height 4097", picture_header(1, 1, 4097), "invalid sprite dimensions 1x4097"},
        {"too many pixels", picture_header(1, 4096, 257), "invalid sprite dimensions 4096x257"},
        // Dimensions are judged before the kind.
        {"kind 2 bad size", picture_header(2, 0, 0), "invalid sprite dimensions 0x0"},
        {"kind 2", picture_header(2, 1, 1), "unsupported picture type 2"},
        {"kind -1", picture_header(-1, 1, 1), "unsupported picture type -1"},
        {"raw short", picture_header(1, 1, 1), "truncated raw picture"},
        {"raw short 2x2", raw_picture(2, 2, {1, 2, 3}), "truncated raw picture"},
        {"no end record", span_picture(1, 1, {}, false), "truncated 32-bit field"},
        {"end cut", cut(span_picture(1, 1, {}), 35), "truncated 32-bit field"},
        {"span x < 0", with_span(span_at(-1, 0, {1})), "invalid sprite span"},
        {"span y < 0", with_span(span_at(0, -1, {1})), "invalid sprite span"},
        {"span y = height", with_span(span_at(0, 2, {1})), "invalid sprite span"},
        {"span count 0", with_span(span_at(0, 0, {})), "invalid sprite span"},
        {"span count -1", with_span(counted(0, -1)), "invalid sprite span"},
        {"span past edge", with_span(span_at(1, 0, {1, 2, 3})), "invalid sprite span"},
        {"span x near max", with_span(counted(max - 1, 5)), "invalid sprite span"},
        {"span count near max", with_span(counted(2, max)), "invalid sprite span"},
        {"span bytes cut", span_picture(3, 2, {counted(0, 3)}, false), "truncated sprite span"},
        {"too many spans", span_picture(1, 1, {span_at(0, 0, {1}), span_at(0, 0, {2})}), "too many sprite spans"},
    };
    for (const auto& c : cases) EXPECT_EQ(failure_of([&] { Sprite::decode(c.bytes); }), c.expected) << c.name;
}

TEST(PictureDecode, RawPicturesCopyTheirIndices) {
    // A raw picture's indices come back unchanged, 200 for the single pixel.
    EXPECT_EQ(Sprite::decode(raw_picture(1, 1, {200})), (Sprite{1, 1, {200}}));
    // Bytes after the pixels are ignored.
    EXPECT_EQ(Sprite::decode(raw_picture(2, 2, {0, 1, 254, 255, 9, 9})), (Sprite{2, 2, {0, 1, 254, 255}}));
    // 4096 by 256 is the largest picture accepted, with 4096 * 256 = 1048576 pixels; one more row
    // fails in the broken table.
    const auto largest = Sprite::decode(raw_picture(4096, 256, Bytes(4096 * 256, 3)));
    EXPECT_EQ(largest.width, 4096u);
    EXPECT_EQ(largest.height, 256u);
    EXPECT_EQ(largest.pixels, std::vector<std::uint16_t>(4096 * 256, 3));
}

TEST(PictureDecode, SpansPaintOverTransparency) {
    // With no spans, every pixel stays transparent.
    EXPECT_EQ(Sprite::decode(span_picture(2, 1, {})), (Sprite{2, 1, {T, T}}));
    // A later span overwrites; a span may end exactly at the right edge;
    // the end record's other fields and bytes after it are ignored.
    auto bytes = span_picture(3, 2, {span_at(0, 1, {7, 8, 9}), span_at(1, 1, {4}), span_at(2, 0, {255})});
    // Overwrites the last four bytes of the end record with -50, which must not change the result.
    synthetic::put_i32(bytes, bytes.size() - 4, -50);
    bytes.push_back(77);
    // Row 0 gets 255 at x 2. Row 1 gets 7, 8 and 9, and then 4 replaces the 8 at x 1.
    EXPECT_EQ(Sprite::decode(bytes), (Sprite{3, 2, {T, T, 255, 7, 4, 9}}));
    // Markers other than -1 are ignored; one span per pixel is allowed.
    auto marked = span_at(0, 0, {5});
    marked.marker = 12345;
    EXPECT_EQ(Sprite::decode(span_picture(1, 1, {marked})), (Sprite{1, 1, {5}}));
}

TEST(PictureDecode, EveryTruncationFailsCleanly) {
    const auto bytes = span_picture(4, 3, {span_at(0, 0, {1, 2, 3, 4}), span_at(1, 2, {5, 6})});
    // Every strictly shorter prefix of a two-span file must raise an error rather than decode or
    // read past the end.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        EXPECT_NE(failure_of([&] { Sprite::decode(cut(bytes, size)); }), "ok") << size;
    }
}

TEST(PictureBlank, IsAllTransparent) {
    EXPECT_EQ(Sprite::blank(3, 1), (Sprite{3, 1, {T, T, T}}));
    // A zero width yields an empty pixel vector rather than an error.
    EXPECT_TRUE(Sprite::blank(0, 5).pixels.empty());
}

TEST(Palette, SixBitComponentsWidenToEight) {
    Bytes bytes(768, 0);
    // Each six-bit value widens to eight bits, as in 1 to 4, 16 to 65, 32 to 130 and 63 to 255.
    // Anything above 63 gives 255.
    const std::pair<std::uint8_t, std::uint8_t> cases[] = {{0, 0}, {1, 4}, {16, 65}, {32, 130}, {63, 255}, {64, 255},
                                                           {255, 255}};
    for (std::size_t i = 0; i < std::size(cases); ++i) bytes[i] = cases[i].first;
    const auto palette = assets::decode_palette(bytes);
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(palette[i], cases[i].second) << i;
    // Only a length of exactly 768 bytes is accepted; one byte short or one byte over is refused
    // with the same message.
    for (std::size_t size : {0u, 767u, 769u}) {
        EXPECT_EQ(failure_of([&] { assets::decode_palette(Bytes(size, 0)); }), "palette must contain 768 bytes");
    }
}

}  // namespace
