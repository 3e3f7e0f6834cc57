// What a frame names of its PNG: the key that identifies a derived frame,
// the checks of its source region, the atlas cell and its rational weights.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <variant>

#include "core/sha256.hpp"
#include "hd/derivation.hpp"
#include "hd/hd_assets.hpp"
#include "synthetic/bytes.hpp"
#include "support/failure.hpp"

namespace {

using synthetic::ByteWriter;

// The source_sha256 of every test frame; each key carries it as text right after the PNG's digest.
const std::string source_hex = std::string(32, 'a') + std::string(32, '7');

// A plain full frame with no crop, grid, cues, detail cells or palette constraint, so each case
// adds only the policy it tests.
hd::Frame frame_of(std::uint32_t width, std::uint32_t height) {
    hd::Frame frame;
    frame.file = "art/ship.png";
    frame.logical_width = width;
    frame.logical_height = height;
    frame.source_sha256 = source_hex;
    return frame;
}

hd::PngInfo png_of(std::uint32_t width, std::uint32_t height) {
    hd::PngInfo info;
    // A digest of the distinct bytes 0xC0, 0xC1 and so on, so a key that dropped or moved the PNG
    // digest would differ.
    for (std::size_t i = 0; i < info.sha256.size(); ++i) info.sha256[i] = static_cast<std::uint8_t>(0xC0 + i);
    info.width = width;
    info.height = height;
    return info;
}

std::vector<hd::Cell> cell_run(std::uint32_t count) {
    std::vector<hd::Cell> cells;
    // Cells in rows of 16: cell 17 is (1, 1) and cell 0 is (0, 0), so every cell in a run differs.
    for (std::uint32_t i = 0; i < count; ++i) cells.push_back({i / 16, i % 16});
    return cells;
}

// The parts every key has after the optional rounding tag.
ByteWriter& common(ByteWriter& w, const hd::PngInfo& png, std::uint32_t lw, std::uint32_t lh, bool transparent,
                   bool crop) {
    // Fixed order after any rounding tag: PNG digest bytes, source hex as text, logical width and
    // height, two zero u32 fields, then the transparent and crop flags as single bytes.
    return w.bytes(png.sha256).text(source_hex).u32(lw).u32(lh).u32(0).u32(0).u8(transparent).u8(crop);
}

// Each key is compared with the SHA-256 of a byte string written out here,
// part by part, without the engine's key writer.
TEST(HdFrameKey, EveryPartInItsPlace) {
    struct Case {
        std::string what;
        hd::Frame frame;
        hd::PngInfo png;
        bool transparent;
        synthetic::Bytes expected;
    };
    const auto with = [](hd::Frame frame, const std::function<void(hd::Frame&)>& change) {
        change(frame);
        return frame;
    };
    const hd::PngInfo png640 = png_of(640, 400), png641 = png_of(641, 400);
    const std::string lanczos = "morvay-hd-lanczos3-rgba-v1";
    const std::string presentation = "morvay-hd-frame-presentation-policy-v1";
    const std::string constraint = "morvay-hd-original-painted-ordinary-palette-v1";
    // Ends a detail-cells part with the cell count followed by each cell's x and y.
    const auto details_tail = [](ByteWriter& w, std::uint32_t count) {
        w.u32(count);
        for (const hd::Cell cell : cell_run(count)) w.u32(cell.x).u32(cell.y);
        return w.take();
    };
    const auto details = [&](std::uint32_t count, const std::string& tag) {
        ByteWriter w;
        common(w.text(lanczos), png640, 320, 200, false, false).text(tag);
        return details_tail(w, count);
    };
    const auto details_frame = [&](std::uint32_t count) {
        return with(frame_of(320, 200), [count](hd::Frame& f) { f.original_detail_cells = cell_run(count); });
    };

    std::vector<Case> cases;
    {
        ByteWriter w;
        cases.push_back({"plain full frame", frame_of(320, 200), png640, false,
                         common(w.text(lanczos), png640, 320, 200, false, false).take()});
    }
    {
        // 641 x 400 is not exactly twice 320 x 200, so a rounding tag comes between the filter
        // name and the common parts. A transparent frame takes a different tag and sets its flag
        // byte.
        ByteWriter w;
        cases.push_back({"opaque full frame rounded to whole pixels", frame_of(320, 200), png641, false,
                         common(w.text(lanczos).text("full-frame-opaque-rounding-v1"), png641, 320, 200, false, false)
                             .take()});
    }
    {
        ByteWriter w;
        cases.push_back({"transparent full frame rounded", frame_of(320, 200), png641, true,
                         common(w.text(lanczos).text("full-frame-transparent-rounding-v1"), png641, 320, 200, true,
                                false)
                             .take()});
    }
    {
        ByteWriter w;
        const hd::PngInfo big = png_of(700, 450);
        // A crop adds its four values after the crop flag. 640 x 400 keeps the 320 x 200 aspect
        // inside a 700 x 450 PNG, so no rounding tag appears.
        cases.push_back({"crop", with(frame_of(320, 200), [](hd::Frame& f) { f.crop = {{1, 2, 640, 400}}; }), big,
                         false, common(w.text(lanczos), big, 320, 200, false, true).u32(1).u32(2).u32(640).u32(400).take()});
    }
    {
        ByteWriter w;
        // A crop covering the whole 641 x 400 PNG is treated as a full frame, so it takes the
        // rounding tag as well as the crop values.
        cases.push_back({"crop of the whole rounded PNG",
                         with(frame_of(320, 200), [](hd::Frame& f) { f.crop = {{0, 0, 641, 400}}; }), png641, false,
                         common(w.text(lanczos).text("full-frame-opaque-rounding-v1"), png641, 320, 200, false, true)
                             .u32(0).u32(0).u32(641).u32(400).take()});
    }
    {
        // An atlas never takes the rounding tag, whatever the PNG's aspect.
        ByteWriter w;
        const hd::PngInfo atlas = png_of(1000, 250);
        // A grid part is its tag, the four grid numbers, then the PNG's width and height; the crop
        // flag stays zero.
        cases.push_back({"atlas cell", with(frame_of(100, 75), [](hd::Frame& f) { f.atlas_grid = {{3, 1, 2, 0}}; }),
                         atlas, false,
                         common(w.text(lanczos), atlas, 100, 75, false, false)
                             .text("morvay-hd-rational-atlas-grid-lanczos3-f32-v1")
                             .u32(3).u32(1).u32(2).u32(0).u32(1000).u32(250)
                             .take()});
    }
    {
        ByteWriter w;
        // The presentation part is its tag, the reserved-coverage byte, then the cue count and
        // each cue's pair. These two cases show it is written when either policy is set alone.
        cases.push_back({"reserved coverage alone",
                         with(frame_of(320, 200), [](hd::Frame& f) { f.preserve_reserved_coverage = true; }), png640,
                         false, common(w.text(lanczos), png640, 320, 200, false, false).text(presentation).u8(1).u32(0).take()});
    }
    {
        ByteWriter w;
        cases.push_back({"nearest cues alone",
                         with(frame_of(320, 200), [](hd::Frame& f) { f.native_nearest_cues = {{1, 2}, {3, 4}}; }),
                         png640, false,
                         common(w.text(lanczos), png640, 320, 200, false, false)
                             .text(presentation).u8(0).u32(2).u32(1).u32(2).u32(3).u32(4)
                             .take()});
    }
    // The tag depends on the count: 64 cells keep v2, 65 and 128 take v3, and 129 takes v4. Both
    // sides of each boundary are covered.
    cases.push_back({"64 detail cells", details_frame(64), png640, false,
                     details(64, "morvay-retained-original-details-v2-painted0255")});
    cases.push_back({"65 detail cells", details_frame(65), png640, false,
                     details(65, "morvay-retained-original-details-v3-max128-quarter-painted0255")});
    cases.push_back({"128 detail cells", details_frame(128), png640, false,
                     details(128, "morvay-retained-original-details-v3-max128-quarter-painted0255")});
    cases.push_back({"129 detail cells", details_frame(129), png640, false,
                     details(129, "morvay-retained-original-details-v4-max256-quarter-painted0255")});
    {
        ByteWriter w;
        cases.push_back({"palette constraint",
                         with(frame_of(320, 200),
                              [](hd::Frame& f) { f.palette_constraint = hd::PaletteConstraint::OriginalPaintedOrdinaryV1; }),
                         png640, false, common(w.text(lanczos), png640, 320, 200, false, false).text(constraint).take()});
    }
    {
        ByteWriter w;
        // With every policy set, the parts come in this order: crop values, presentation, detail
        // cells, and the palette constraint last.
        common(w.text(lanczos), png640, 320, 200, true, true).u32(0).u32(0).u32(640).u32(400);
        w.text(presentation).u8(1).u32(1).u32(5).u32(6);
        w.text("morvay-retained-original-details-v2-painted0255").u32(1).u32(7).u32(8);
        cases.push_back({"every policy at once", with(frame_of(320, 200), [](hd::Frame& f) {
                             f.crop = {{0, 0, 640, 400}};
                             f.preserve_reserved_coverage = true;
                             f.native_nearest_cues = {{5, 6}};
                             f.original_detail_cells = {{7, 8}};
                             f.palette_constraint = hd::PaletteConstraint::OriginalPaintedOrdinaryV1;
                         }),
                         png640, true, w.text(constraint).take()});
    }

    for (const Case& c : cases) {
        // frame_key is called on the class without a pack. The expected key is the SHA-256 of the
        // bytes written out by hand above.
        EXPECT_EQ(hd::HdAssets::frame_key(c.frame, c.png, c.transparent), core::sha256(c.expected)) << c.what;
    }
}

TEST(HdSourceRegion, ChecksAndSize) {
    using Result = std::variant<hd::SourceSize, std::string>;
    struct Case {
        std::string what;
        std::uint32_t png_w, png_h;
        std::optional<std::array<std::uint32_t, 4>> crop;
        Result expected;
    };
    const std::string aspect =
        "HD frame aspect must match the original canvas; only a full frame may use subpixel integer rounding";
    const std::string crop = "HD atlas crop exceeds its PNG";
    const std::string twice = "HD artwork must supply at least twice the logical resolution";
    // 641 is half a logical pixel wider than 640 and is allowed only for a full frame; 642 is a
    // whole logical pixel off. The bounds hold x + width <= 700: 61 + 640 = 701 fails, and 0 + 51
    // + 400 = 451 > 450 fails. 4294967295 + 2 wraps to 1 in 32 bits and must still fail.
    const Case cases[] = {
        {"exact double", 640, 400, {}, hd::SourceSize{640, 400}},
        {"full frame one pixel wider", 641, 400, {}, hd::SourceSize{641, 400}},
        {"full frame off by more than half a logical pixel", 642, 400, {}, aspect},
        {"crop of 641 x 400 inside a larger PNG", 700, 450, {{10, 10, 641, 400}}, aspect},
        {"crop covering the whole 641 x 400 PNG", 641, 400, {{0, 0, 641, 400}}, hd::SourceSize{641, 400}},
        {"crop of the right aspect", 700, 450, {{59, 49, 640, 400}}, hd::SourceSize{640, 400}},
        {"crop one pixel past the right", 700, 450, {{61, 0, 640, 400}}, crop},
        {"crop one pixel past the bottom", 700, 450, {{0, 51, 640, 400}}, crop},
        {"crop of no width", 700, 450, {{0, 0, 0, 400}}, crop},
        {"crop whose sum overflows 32 bits", 700, 450, {{4294967295u, 0, 2, 400}}, crop},
        {"under twice the logical size", 638, 399, {}, twice},
    };
    for (const Case& c : cases) {
        hd::Frame frame = frame_of(320, 200);
        frame.crop = c.crop;
        Result got;
        try {
            got = hd::source_size(frame, c.png_w, c.png_h);
        } catch (const core::Error& error) {
            got = std::string(error.what());
        }
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

TEST(HdGridViewport, EveryRefusalInOrderAndTheCellsBounds) {
    struct Case {
        std::string what;
        std::function<void(hd::Frame&)> change;
        std::uint32_t png_w, png_h;
        std::string expected;
    };
    const auto grid = [](std::uint32_t columns, std::uint32_t rows, std::uint32_t column, std::uint32_t row) {
        return [=](hd::Frame& f) { f.atlas_grid = hd::AtlasGrid{columns, rows, column, row}; };
    };
    // Each refusal has exactly one fault, and the list follows the order the checks run: grid
    // present, no crop, nonzero axes, cell limit, cell inside its axes, nonzero sizes, aspect,
    // then resolution.
    const Case refusals[] = {
        {"no grid", [](hd::Frame&) {}, 1000, 1000, "missing atlas grid"},
        {"grid and crop",
         [&](hd::Frame& f) {
             grid(4, 4, 0, 0)(f);
             f.crop = {{0, 0, 1000, 1000}};
         },
         1000, 1000, "atlas_grid and crop are mutually exclusive"},
        {"no rows", grid(4, 0, 0, 0), 1000, 1000, "atlas grid axes must be nonzero"},
        {"16385 cells", grid(16385, 1, 0, 0), 1000, 1000, "atlas grid exceeds cell limit"},
        {"cell outside", grid(4, 4, 4, 0), 1000, 1000, "atlas grid cell is outside its declared axes"},
        {"PNG of no width", grid(4, 4, 0, 0), 0, 1000, "invalid atlas or logical dimensions"},
        {"no logical height", [&](hd::Frame& f) { grid(4, 4, 0, 0)(f); f.logical_height = 0; }, 1000, 1000,
         "invalid atlas or logical dimensions"},
        {"other aspect", grid(4, 4, 0, 0), 1000, 999, "rational atlas cell aspect differs from original canvas"},
        // Equal only modulo 2^64: 2^31 * 4 * (2^32 - 1) and (2^31 - 1) * 4 * 2^31.
        {"products that wrap in 64 bits",
         [&](hd::Frame& f) {
             // Equal wrapped products must not pass, so the aspect check has to compare the full
             // products.
             grid(4, 4, 0, 0)(f);
             f.logical_width = 2147483648u;
             f.logical_height = 4294967295u;
         },
         2147483648u, 2147483647u, "rational atlas cell aspect differs from original canvas"},
        {"under twice the logical size", grid(4, 4, 0, 0), 396, 396,
         "rational atlas cell needs at least twice the logical resolution"},
    };
    for (const Case& c : refusals) {
        hd::Frame frame = frame_of(50, 50);
        c.change(frame);
        EXPECT_EQ(failure_of([&] { hd::grid_viewport(frame, c.png_w, c.png_h); }), c.expected) << c.what;
    }

    // A 4 x 4 atlas over 1000 x 1000 for 50 x 50: cell (1, 2) lies on whole
    // pixels and holds four times the logical size.
    hd::Frame tile = frame_of(50, 50);
    grid(4, 4, 1, 2)(tile);
    // Cells are 250 pixels wide. Column 1 spans 250..500 and row 2 spans 500..750. 250 / 50 = 5,
    // yet the factor is 4, so the 200 x 200 output is four times the logical size.
    const hd::CellViewport whole = hd::grid_viewport(tile, 1000, 1000);
    EXPECT_EQ((std::array{whole.x0, whole.x1, whole.y0, whole.y1}), (std::array<std::uint64_t, 4>{250, 500, 500, 750}));
    EXPECT_EQ((std::array{whole.left, whole.right, whole.top, whole.bottom}), (std::array{250.0, 500.0, 500.0, 750.0}));
    EXPECT_TRUE(whole.whole());
    EXPECT_EQ((std::array{whole.factor, whole.width, whole.height}), (std::array<std::uint32_t, 3>{4, 200, 200}));

    // A 3 x 1 atlas over 1000 x 250 for 100 x 75: the middle cell starts and
    // ends between pixels and holds three times the logical size.
    hd::Frame strip = frame_of(100, 75);
    grid(3, 1, 1, 0)(strip);
    // Cells are 1000 / 3 wide. x0 and x1 are the pixels that cover the cell, 333 (rounded down)
    // and 667 (rounded up), while left and right keep the exact edges. 333.3 / 100 and 250 / 75
    // both give a factor of 3: 300 x 225.
    const hd::CellViewport between = hd::grid_viewport(strip, 1000, 250);
    EXPECT_EQ((std::array{between.x0, between.x1, between.y0, between.y1}), (std::array<std::uint64_t, 4>{333, 667, 0, 250}));
    EXPECT_DOUBLE_EQ(between.left, 1000.0 / 3);
    EXPECT_DOUBLE_EQ(between.right, 2000.0 / 3);
    EXPECT_FALSE(between.whole());
    EXPECT_EQ((std::array{between.factor, between.width, between.height}), (std::array<std::uint32_t, 3>{3, 300, 225}));

    // Ten times the logical size still holds four.
    hd::Frame roomy = frame_of(50, 50);
    grid(2, 2, 1, 1)(roomy);
    // 500 / 50 = 10 also gives 4, as 5 did above.
    EXPECT_EQ(hd::grid_viewport(roomy, 1000, 1000).factor, 4u);
}

// The weights for one axis of a cell: one list of taps per output pixel. Each list reads only
// pixels the cell touches (333..666 for the middle third of 1000), in ascending order, and its
// weights sum to one.
TEST(HdGridAxisWeights, NormalisedTapsInsideTheCell) {
    const double start = 1000.0 / 3, end = 2000.0 / 3;
    const auto axis = hd::grid_axis_weights(start, end, 300);
    ASSERT_EQ(axis.size(), 300u);
    for (std::size_t i = 0; i < axis.size(); ++i) {
        double sum = 0;
        ASSERT_FALSE(axis[i].empty());
        for (std::size_t k = 0; k < axis[i].size(); ++k) {
            const hd::AxisWeight tap = axis[i][k];
            EXPECT_GE(tap.source, 333u);
            EXPECT_LT(tap.source, 667u);
            if (k > 0) {
                EXPECT_GT(tap.source, axis[i][k - 1].source);
            }
            sum += tap.weight;
        }
        EXPECT_NEAR(sum, 1.0, 1e-6) << i;
    }
    // The cell is symmetric about its middle, and so are its weights.
    for (std::size_t i = 0; i < axis.size(); ++i) {
        const auto& left = axis[i];
        const auto& right = axis[axis.size() - 1 - i];
        ASSERT_EQ(left.size(), right.size());
        for (std::size_t k = 0; k < left.size(); ++k) {
            // Mirrored taps sum to 999 = 333 + 666, the first and last covered pixels.
            EXPECT_EQ(left[k].source + right[right.size() - 1 - k].source, 999u);
            EXPECT_NEAR(left[k].weight, right[right.size() - 1 - k].weight, 1e-6);
        }
    }
    // Whole pixels one to one: each output is its own pixel.
    const auto same = hd::grid_axis_weights(10, 20, 10);
    for (std::uint32_t i = 0; i < 10; ++i) {
        for (const hd::AxisWeight tap : same[i]) EXPECT_NEAR(tap.weight, tap.source == 10 + i ? 1.0 : 0.0, 1e-6);
    }
    // The first output of a cell starting at 0.5 gets half of pixel 0.
    const auto half = hd::grid_axis_weights(0.5, 10.5, 5);
    // The part-covered edge pixels 0 and 10 are still reached by the first and last outputs.
    EXPECT_EQ(half[0].front().source, 0u);
    EXPECT_EQ(half[4].back().source, 10u);

    // An empty range, a NaN start and a reversed range are each refused with the same message.
    for (const auto& [from, to] : {std::pair{5.0, 5.0}, std::pair{std::nan(""), 4.0}, std::pair{6.0, 2.0}}) {
        EXPECT_EQ(failure_of([&] { hd::grid_axis_weights(from, to, 3); }), "invalid rational atlas filter weights")
            << from << ".." << to;
    }
}

}  // namespace
