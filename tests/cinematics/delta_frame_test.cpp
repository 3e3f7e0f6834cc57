/*
 * Tests for decoding AGX delta frames and applying them to a 320x200 picture. `DeltaFrame::decode`
 * reads an optional fill byte, then spans of a header and pixels up to a terminator, and refuses
 * bad input with a fixed message. `apply` paints the fill over the whole picture, then copies each
 * span over it in order. Inputs are built with `synthetic::AgxFrame`, which can also drop the
 * terminator, append raw trailing bytes or announce a span length that differs from its pixel
 * count.
 */
#include "cinematics/delta_frame.hpp"

#include <gtest/gtest.h>

#include <string>

#include "synthetic/agx.hpp"
#include "support/failure.hpp"

namespace {

using cinematics::DeltaFrame;
using synthetic::AgxFrame;
using synthetic::AgxSpan;
using synthetic::Bytes;

// Every pixel is set to `value`. The tests pass 256, which no byte-sized fill or span pixel can
// equal, so any pixel still 256 was never written.
assets::Sprite screen(std::uint16_t value) {
    return {cinematics::picture_width, cinematics::picture_height,
            std::vector<std::uint16_t>(cinematics::picture_pixels, value)};
}

// `has_fill` says whether the frame is a first frame whose leading byte is the fill. The result is
// the message `failure_of` captures from the throw.
std::string decode_failure(const Bytes& bytes, bool has_fill) {
    return failure_of([&] { DeltaFrame::decode(bytes, has_fill); });
}

TEST(DeltaFrameDecode, RefusesMalformedFrames) {
    // No terminator, but two zero bytes follow the span, so the reader finds only 2 of a
    // terminator header's bytes.
    AgxFrame cut_terminator{7, {{100, {1, 2}}}, false, {0, 0}};
    // No fill, no terminator and no trailing bytes, so input ends exactly where the next header
    // would begin.
    AgxFrame no_terminator{std::nullopt, {{100, {1, 2}}}, false, {}};
    const struct {
        const char* what;
        Bytes bytes;
        bool has_fill;
        const char* expected;
    } cases[] = {
        {"empty first frame", {}, true, "missing cinematic fill byte"},
        {"empty later frame", {}, false, "truncated AGX span header"},
        {"only a fill byte", {9}, true, "truncated AGX span header"},
        {"terminator cut two bytes in", cut_terminator.bytes(), true, "truncated AGX span header"},
        {"no terminator", no_terminator.bytes(), false, "truncated AGX span header"},
        {"span one past the end", AgxFrame{std::nullopt, {{63999, {1, 2}}}}.bytes(), false,
         "AGX span exceeds 320x200 canvas"},
        {"span of length 0 at 0", AgxFrame{std::nullopt, {{0, {}}}}.bytes(), false, "AGX span exceeds 320x200 canvas"},
        {"length beyond the canvas", AgxFrame{std::nullopt, {{0, {1}, 1, 64001}}}.bytes(), false,
         "AGX span exceeds 320x200 canvas"},
        {"more pixels announced than remain", AgxFrame{std::nullopt, {{5, {1, 2, 3}, 1, 4}}, false}.bytes(), false,
         "truncated AGX span pixels"},
    };
    // Streaming `c.what` labels which row failed.
    for (const auto& c : cases) EXPECT_EQ(decode_failure(c.bytes, c.has_fill), c.expected) << c.what;
}

TEST(DeltaFrameDecode, EveryCutOfAValidFrameFailsWithTheFieldItLandsIn) {
    // Fill 3, then spans at offsets 10 and 400. The byte layout in the comment below follows from
    // 8-byte headers and terminator.
    const AgxFrame frame{3, {{10, {1, 2, 3}}, {400, {4, 5}}}};
    const Bytes whole = frame.bytes();
    // Fill byte at 0; first header 1..8, pixels 9..11; second header 12..19,
    // pixels 20..21; terminator 22..29.
    ASSERT_EQ(whole.size(), 30u);
    // Every strict prefix of the valid frame, from empty up to one byte short of the terminator's
    // end.
    for (std::size_t length = 0; length < whole.size(); ++length) {
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
        // A cut inside a span's pixels reports pixels. For example, length 10 keeps the first
        // header and 1 of its 3 pixels. Cuts from 22 to 29 fall inside the terminator and report a
        // header.
        const bool in_pixels = (length >= 9 && length < 12) || (length >= 20 && length < 22);
        const std::string expected = length == 0 ? "missing cinematic fill byte"
                                     : in_pixels ? "truncated AGX span pixels"
                                                 : "truncated AGX span header";
        EXPECT_EQ(decode_failure(cut, true), expected) << "cut at " << length;
    }
    // Only the whole frame decodes, and the terminator adds no span.
    EXPECT_EQ(DeltaFrame::decode(whole, true),
              (DeltaFrame{{{10, {1, 2, 3}}, {400, {4, 5}}}, std::uint8_t{3}}));
}

TEST(DeltaFrameDecode, ReadsSpansInOrderAndStopsAtTheTerminator) {
    // A span at 63999 with one pixel ends exactly at 64000 and is accepted, unlike the two-pixel
    // case above. The third span field (0xFFFF, 1) does not appear in the decoded spans. The bytes
    // AA BB CC after the terminator are never read.
    AgxFrame frame{std::nullopt, {{63999, {42}, 0xFFFF}, {0, {1, 2}, 1}}, true, {0xAA, 0xBB, 0xCC}};
    const DeltaFrame decoded = DeltaFrame::decode(frame.bytes(), false);
    EXPECT_FALSE(decoded.fill);
    EXPECT_EQ(decoded.spans, (std::vector<cinematics::Span>{{63999, {42}}, {0, {1, 2}}}));
    // The same bytes read as a first frame take the first byte as the fill.
    AgxFrame first{0, {{0, {7}}}};
    // A fill byte of 0 still counts as present, unlike the absent fill checked above.
    EXPECT_EQ(DeltaFrame::decode(first.bytes(), true).fill, std::uint8_t{0});
}

TEST(DeltaFrameDecode, HoldsAtMost64000Spans) {
    AgxFrame frame;
    // One single-pixel span at each offset 0 to 63999. Each offset fits in 16 bits, and pixel
    // values wrap modulo 256.
    for (std::size_t i = 0; i < cinematics::max_spans; ++i) {
        frame.spans.push_back({static_cast<std::uint16_t>(i), {static_cast<std::uint8_t>(i)}});
    }
    EXPECT_EQ(DeltaFrame::decode(frame.bytes(), false).spans.size(), cinematics::max_spans);
    // The extra span is itself in range, so the refusal comes from the span count alone.
    frame.spans.push_back({0, {1}});
    EXPECT_EQ(decode_failure(frame.bytes(), false), "too many AGX spans");
}

TEST(DeltaFrameApply, FillsThenCopiesSpansAcrossRowsLaterOnTop) {
    // The span at 319 runs past the row end: its three pixels land at (319,0), (0,1) and (1,1).
    // The second span then overwrites (0,1).
    const AgxFrame frame{5, {{319, {10, 11, 12}}, {320, {20}}, {63999, {30}}}};
    assets::Sprite picture = screen(256);
    DeltaFrame::decode(frame.bytes(), true).apply(picture);
    // Pixels are row-major, so (x, y) is at y * 320 + x.
    auto at = [&](std::size_t x, std::size_t y) { return picture.pixels[y * 320 + x]; };
    EXPECT_EQ(at(318, 0), 5);
    EXPECT_EQ(at(319, 0), 10);
    EXPECT_EQ(at(0, 1), 20);  // the second span overwrote the first's 11
    EXPECT_EQ(at(1, 1), 12);
    // (2,1) is covered by no span, so it keeps the fill 5.
    EXPECT_EQ(at(2, 1), 5);
    EXPECT_EQ(at(319, 199), 30);

    // A later frame without fill changes only its spans.
    DeltaFrame::decode(AgxFrame{std::nullopt, {{1, {200}}}}.bytes(), false).apply(picture);
    // Values from the first frame survive wherever the new frame has no span.
    EXPECT_EQ(at(0, 0), 5);
    EXPECT_EQ(at(1, 0), 200);
    EXPECT_EQ(at(319, 0), 10);
}

TEST(DeltaFrameApply, OnlyAFillPaintsEverything) {
    assets::Sprite picture = screen(256);
    // With no spans, the fill alone sets all 64000 pixels.
    DeltaFrame::decode(AgxFrame{77, {}}.bytes(), true).apply(picture);
    EXPECT_EQ(picture, screen(77));
}

TEST(DeltaFrameApply, RefusesOtherPicturesAndOversizedSpansTouchingNothing) {
    const DeltaFrame frame = DeltaFrame::decode(AgxFrame{9, {{0, {1}}}}.bytes(), true);
    // Wrong width with a matching pixel count.
    assets::Sprite wide{321, 200, std::vector<std::uint16_t>(321 * 200, 4)};
    // Correct 320x200 size but one pixel short, so the pixel count is checked as well as the
    // dimensions.
    assets::Sprite short_pixels = screen(4);
    short_pixels.pixels.pop_back();
    for (assets::Sprite* picture : {&wide, &short_pixels}) {
        const assets::Sprite before = *picture;
        EXPECT_EQ(failure_of([&] { frame.apply(*picture); }), "AGX requires original 320x200 canvas");
        // The refusal happens before the fill is painted.
        EXPECT_EQ(*picture, before);
    }

    // Built directly, skipping decode's checks. The second span covers 63999 and 64000, one past
    // the canvas.
    const DeltaFrame by_hand{{{0, {1, 2}}, {63999, {3, 4}}}, std::uint8_t{8}};
    assets::Sprite picture = screen(4);
    EXPECT_EQ(failure_of([&] { by_hand.apply(picture); }), "AGX span exceeds 320x200 canvas");
    // Neither the fill 8 nor the valid first span was written, so every span is checked before
    // anything is painted.
    EXPECT_EQ(picture, screen(4));
}

}  // namespace
