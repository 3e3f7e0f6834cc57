// Deriving HD frames from a pack on disk: the region, the reduction, the
// checks, the warnings, and the caches in memory and on disk.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <variant>

#include "core/lanczos.hpp"
#include "core/read_file.hpp"
#include "core/sha256.hpp"
#include "hd/derivation.hpp"
#include "hd/disk_cache.hpp"
#include "hd/hd_assets.hpp"
#include "synthetic/game_data.hpp"
#include "synthetic/hd_pack.hpp"

namespace {

namespace fs = std::filesystem;
using synthetic::Bytes;
using synthetic::HdManifest;
using synthetic::HdSequence;

// Builds an encoded catalog picture of one palette index throughout; with first_clear the top-left
// pixel is made transparent, which makes the original count as one with a transparent background
// that the HD art must then match.
Bytes flat_picture(std::size_t width, std::size_t height, std::uint16_t index, bool first_clear = false) {
    assets::Sprite sprite{width, height, std::vector<std::uint16_t>(width * height, index)};
    if (first_clear) sprite.pixels[0] = assets::transparent;
    return synthetic::picture_of(sprite);
}

// Writes every fourth byte from index 3, the alpha of each RGBA pixel; the cases below expect
// alpha 127 and 100 to leave a frame with no visible pixels.
core::RgbaImage with_alpha(core::RgbaImage image, std::uint8_t alpha) {
    for (std::size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = alpha;
    return image;
}

// The id is printed as five lower-case hex digits, so 0x300 gives "HD 00300: <reason>; using
// original", the exact text the pack records for a refused frame.
std::string warning(std::uint32_t id, const std::string& chain) {
    return fmt::format("HD {:05x}: {}; using original", id, chain);
}

// A pack built frame by frame: each frame replaces its own catalog picture
// and draws from its own PNG.
class HdDerive : public testing::Test {
protected:
    // The change callback edits the manifest frame before it is stored, which is how a case adds a
    // crop, an atlas grid or a wrong digest.
    void add(std::uint32_t id, Bytes picture, const core::RgbaImage& png,
             const std::function<void(hd::Frame&)>& change = {}) {
        game_.add_frame(manifest_, id, std::move(picture), png, change);
    }

    // The manifest is written anew on each call, so frames added after one load appear in the
    // next; a cache directory turns on the disk cache of derived frames.
    hd::HdAssets load(std::optional<fs::path> cache_dir = std::nullopt) {
        return hd::HdAssets::load_lazy(game_.pack_dir(), game_.write(manifest_), std::move(cache_dir));
    }

    // Holds the catalog pictures and the pack directory that every load reads.
    synthetic::HdGameData game_;
    // Collects one sequence per added frame until load writes it out.
    HdManifest manifest_;
};

// Each case becomes one frame of one pack, and its expected value is either the exact image
// derived or the reason in the warning that refuses it.
TEST_F(HdDerive, TheRegionItsSizeAndEveryRefusal) {
    using Expected = std::variant<core::RgbaImage, std::string>;
    struct Case {
        std::string what;
        Bytes picture;
        core::RgbaImage png;
        std::function<void(hd::Frame&)> change;
        Expected expected;
    };
    // Returns a change that selects cell (column, row) of a columns by rows atlas grid.
    const auto grid = [](std::uint32_t columns, std::uint32_t rows, std::uint32_t column, std::uint32_t row) {
        return [=](hd::Frame& f) { f.atlas_grid = hd::AtlasGrid{columns, rows, column, row}; };
    };
    // Returns a change that sets a single crop rectangle of x, y, width and height in PNG pixels.
    const auto crop = [](std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
        return [=](hd::Frame& f) { f.crop = {{x, y, w, h}}; };
    };
    // Every full-screen case is checked against this logical 320 x 200 canvas, so 640 x 400 is
    // exactly twice it.
    const Bytes screen = synthetic::ordinary_picture(320, 200);
    const Bytes clear_screen = flat_picture(320, 200, 9, true);
    const auto art640 = synthetic::hd_artwork(640, 400);
    const auto art641 = synthetic::hd_artwork(641, 400);
    const auto art700 = synthetic::hd_artwork(700, 450);
    const auto art2000 = synthetic::hd_artwork(2000, 1250);
    const auto atlas = synthetic::hd_artwork(1000, 1000);
    const auto strip = synthetic::hd_artwork(1000, 250);
    // Byte 4 * 1000 + 3 is the alpha of pixel 1000, in the second row of the 641-wide PNG; 254 is
    // just short of opaque, which is enough to refuse the rounded case.
    core::RgbaImage art641_translucent = art641;
    art641_translucent.pixels[4 * 1000 + 3] = 254;
    const std::string aspect =
        "HD frame aspect must match the original canvas; only a full frame may use subpixel integer rounding";

    // The cell cases: a 4 x 4 grid of a 1000 x 1000 atlas puts cell (1, 2) at x 250, y 500, size
    // 250, reduced to 200 x 200, four times 50 x 50; a 3 x 1 grid of a 1000-wide strip gives cells
    // 333.33 pixels wide, whose aspect matches 100 x 75 only when the strip is 250 rows high.
    const Case cases[] = {
        {"640 x 400 for 320 x 200 is used as it is", screen, art640, {}, art640},
        {"641 x 400 rounds to whole pixels", screen, art641, {}, art641},
        {"a rounded frame must be fully opaque", screen, art641_translucent, {},
         "HD integer-aspect rounding requires a fully opaque source and PNG"},
        {"a crop of 641 x 400 inside a larger PNG", screen, art700, crop(10, 10, 641, 400), aspect},
        {"a crop covering the whole 641 x 400 PNG", screen, art641, crop(0, 0, 641, 400), art641},
        {"a crop of the logical aspect", screen, art700, crop(30, 20, 640, 400),
         core::lanczos_resize(art700, {30, 20, 640, 400}, 640, 400)},
        {"2000 x 1250 is reduced to 1280 x 800", screen, art2000, {}, core::lanczos_resize(art2000, 1280, 800)},
        {"a whole-pixel atlas cell is cut out, then reduced", synthetic::ordinary_picture(50, 50), atlas,
         grid(4, 4, 1, 2), core::lanczos_resize(atlas, {250, 500, 250, 250}, 200, 200)},
        {"a PNG under twice the logical size", screen, synthetic::hd_artwork(638, 399), {},
         "HD artwork must supply at least twice the logical resolution"},
        {"a crop outside the PNG", screen, art640, crop(1, 0, 640, 400), "HD atlas crop exceeds its PNG"},
        {"no visible pixel", screen, with_alpha(art640, 127), {}, "HD frame has no visible pixels"},
        {"a transparent original needs a clear background", clear_screen, art640, {},
         "HD frame needs a transparent background matching its original"},
        {"an atlas cell between pixels with no visible pixel", synthetic::ordinary_picture(100, 75),
         with_alpha(strip, 100), grid(3, 1, 1, 0), "HD frame has no visible pixels"},
        {"an atlas cell between pixels without a clear pixel for a transparent original",
         flat_picture(100, 75, 9, true), strip, grid(3, 1, 1, 0),
         "HD frame needs a transparent background matching its original"},
        {"an atlas of another aspect", synthetic::ordinary_picture(100, 75), synthetic::hd_artwork(1000, 251),
         grid(3, 1, 1, 0), "rational atlas cell aspect differs from original canvas"},
    };
    // Ids are given in case order from 0x300, and the checking loop below relies on walking the
    // cases in that same order.
    std::uint32_t id = 0x300;
    for (const Case& c : cases) add(id++, c.picture, c.png, c.change);
    hd::HdAssets pack = load();
    // Loading is lazy, so no frame has been checked yet and no warning can exist.
    ASSERT_EQ(pack.warnings, std::vector<std::string>{});

    std::vector<std::string> expected_warnings;
    id = 0x300;
    for (const Case& c : cases) {
        // Deriving on demand is what checks the frame and sets its validated or rejected flag.
        const auto derived = pack.rgba_frame(id);
        const hd::Replacement& replacement = pack.replacements.at(id);
        if (const auto* image = std::get_if<core::RgbaImage>(&c.expected)) {
            // On failure the last warning is printed to show why the pack refused a frame expected
            // to derive.
            ASSERT_TRUE(derived) << c.what << ": " << (pack.warnings.empty() ? "" : pack.warnings.back());
            EXPECT_EQ(derived->image.width, image->width) << c.what;
            EXPECT_EQ(derived->image.height, image->height) << c.what;
            EXPECT_TRUE(derived->image == *image) << c.what;
            EXPECT_TRUE(replacement.validated && !replacement.rejected) << c.what;
        } else {
            EXPECT_FALSE(derived) << c.what;
            EXPECT_TRUE(replacement.rejected && !replacement.validated) << c.what;
            expected_warnings.push_back(warning(id, std::get<std::string>(c.expected)));
        }
        ++id;
    }
    // One warning per refused case, in the order the frames were asked for.
    EXPECT_EQ(pack.warnings, expected_warnings);

    // A rejected frame answers none at once, without a second warning.
    for (std::uint32_t again = 0x300; again < id; ++again) pack.rgba_frame(again);
    EXPECT_EQ(pack.warnings, expected_warnings);
    // Of the fifteen cases six derive and nine are refused, so this expects {6, 6, 9}:
    // validate_all counts the frames already checked without adding warnings.
    EXPECT_EQ(pack.validate_all(), (hd::ValidationCounts{std::size(cases) - expected_warnings.size(),
                                                         std::size(cases) - expected_warnings.size(),
                                                         expected_warnings.size()}));
}

// The middle cell of a 3 x 1 atlas over a horizontal ramp starts and ends
// between pixels; resampled to its resident 300 x 225 it still follows the
// ramp, sampled at the centres of its own pixels.
TEST_F(HdDerive, AnAtlasCellBetweenPixelsIsResampledOverItsRealBounds) {
    // Red rises from 0 at x 300 to 255 at x 699 and is 0 elsewhere; for x below 300 the unsigned
    // difference wraps but is multiplied by zero. Blue equals the row, green is a constant 40, and
    // every pixel is opaque.
    core::RgbaImage ramp{1000, 250, Bytes(1000 * 250 * 4)};
    for (std::uint32_t y = 0; y < 250; ++y) {
        for (std::uint32_t x = 0; x < 1000; ++x) {
            std::uint8_t* p = &ramp.pixels[(std::size_t{y} * 1000 + x) * 4];
            p[0] = static_cast<std::uint8_t>((x - 300) * 255 / 399 * (x >= 300 && x < 700));
            p[1] = 40;
            p[2] = static_cast<std::uint8_t>(y);
            p[3] = 255;
        }
    }
    // The middle cell spans x 333.33 to 666.67, entirely inside the linear part of the red ramp,
    // and 333.33 x 250 has the 4 : 3 aspect of 100 x 75.
    add(0x400, synthetic::ordinary_picture(100, 75), ramp,
        [](hd::Frame& f) { f.atlas_grid = hd::AtlasGrid{3, 1, 1, 0}; });
    hd::HdAssets pack = load();
    const auto derived = pack.rgba_frame(0x400);
    ASSERT_TRUE(derived) << pack.warnings.at(0);
    ASSERT_EQ(derived->image.width, 300u);
    ASSERT_EQ(derived->image.height, 225u);
    // About 1.111 source pixels per output pixel across the cell's real width.
    const double scale = (2000.0 / 3 - 1000.0 / 3) / 300;
    for (std::uint32_t y = 0; y < 225; y += 7) {
        // Three columns at each edge are skipped, where the resampling filter reaches past the
        // cell's bounds.
        for (std::uint32_t x = 3; x < 297; ++x) {
            const std::uint8_t* p = &derived->image.pixels[(std::size_t{y} * 300 + x) * 4];
            // The source's pixel x holds (x - 300) * 255 / 399 at its centre x + 0.5.
            const double centre = 1000.0 / 3 + (x + 0.5) * scale;
            // The value of the source at coordinate c is (c - 0.5 - 300) * 255 / 399; for x = 150
            // the centre is 333.33 + 150.5 * 1.111, about 500.56, giving about 127.9.
            EXPECT_NEAR(p[0], (centre - 0.5 - 300) * 255 / 399, 1.5) << x << "," << y;
            EXPECT_EQ(p[1], 40) << x << "," << y;
            EXPECT_EQ(p[3], 255);
        }
        // Rows follow the vertical ramp the same way (interior rows only).
        if (y >= 3 && y < 222) {
            // Vertically the cell covers all 250 rows, resampled to 225, so row y samples source
            // row (y + 0.5) * 250 / 225 - 0.5, about 3.39 for y = 3.
            EXPECT_NEAR(derived->image.pixels[(std::size_t{y} * 300 + 150) * 4 + 2], (y + 0.5) * 250 / 225 - 0.5, 1.5);
        }
    }
}

TEST_F(HdDerive, DecodedPngsAndDerivedFramesAreKeptInMemory) {
    const auto atlas = synthetic::hd_artwork(400, 200);
    // One PNG on disk, named so that both frames below point at it.
    game_.pack_png("atlas.png", atlas);
    // Two cells of one atlas PNG.
    for (const std::uint32_t column : {0u, 1u}) {
        const std::uint32_t id = 0x500 + column;
        game_.picture(id, synthetic::ordinary_picture(50, 50));
        hd::Frame frame = game_.frame(id, 0, "atlas.png");
        // Each 200 x 200 cell of the 400 x 200 atlas is four times its 50 x 50 original, so
        // neither is reduced.
        frame.atlas_grid = hd::AtlasGrid{2, 1, column, 0};
        // Each cell gets its own single-frame sequence named after its column.
        manifest_.sequences.push_back(HdSequence{fmt::format("c{}", column), id, 1, {frame}});
    }
    hd::HdAssets pack = load();
    const auto first = pack.rgba_frame(0x500);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->image, core::lanczos_resize(atlas, {0, 0, 200, 200}, 200, 200));
    const auto second = pack.rgba_frame(0x501);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->image, core::lanczos_resize(atlas, {200, 0, 200, 200}, 200, 200));
    // The two cells come from the same PNG but must still be cached under different keys.
    EXPECT_NE(first->key, second->key);
    // The second cell reuses the decoded PNG kept by the first.
    EXPECT_EQ(pack.png_decodes, 1u);
    // Both derived frames are now held in memory.
    EXPECT_EQ(pack.derived_frames.entries().size(), 2u);

    // Asked again, the frame comes from memory.
    const auto again = pack.rgba_frame(0x500);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->key, first->key);
    EXPECT_EQ(again->image, first->image);
    EXPECT_EQ(pack.png_decodes, 1u);
}

// A decoded PNG is kept once a frame's region is selected from it, even when
// the frame then fails its checks: another frame of the PNG finds it there.
TEST_F(HdDerive, ADecodedPngIsKeptWhenItsFrameFailsItsChecks) {
    // Both frames below draw from this one PNG, and 0x900 is derived first so that its failure
    // happens before 0x901 looks for the decoded PNG.
    game_.pack_png("shared.png", synthetic::hd_artwork(640, 400));
    // A transparent original needs a clear pixel, which the PNG lacks.
    const std::pair<std::uint32_t, Bytes> pictures[] = {{0x900, flat_picture(320, 200, 9, true)},
                                                         {0x901, synthetic::ordinary_picture(320, 200)}};
    for (const auto& [id, picture] : pictures) {
        game_.picture(id, picture);
        manifest_.sequences.push_back(HdSequence{fmt::format("s{:x}", id), id, 1, {game_.frame(id, 0, "shared.png")}});
    }
    hd::HdAssets pack = load();
    EXPECT_FALSE(pack.rgba_frame(0x900));
    EXPECT_TRUE(pack.rgba_frame(0x901));
    // A single decode shows 0x901 found the PNG that the failed 0x900 left in memory.
    EXPECT_EQ(pack.png_decodes, 1u);
    EXPECT_EQ(pack.warnings, std::vector{warning(0x900, "HD frame needs a transparent background matching its original")});
}

// Frames of every kind derived in memory that held other pictures: a pack
// whose caches keep nothing hands every decoded PNG and derived frame on to
// the next derive, and its frames are those of a fresh pack.
TEST_F(HdDerive, FramesDerivedInMemoryUsedBeforeAreThoseOfAFreshPack) {
    const auto grid = [](std::uint32_t columns, std::uint32_t rows, std::uint32_t column, std::uint32_t row) {
        return [=](hd::Frame& f) { f.atlas_grid = hd::AtlasGrid{columns, rows, column, row}; };
    };
    const auto crop = [](std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
        return [=](hd::Frame& f) { f.crop = {{x, y, w, h}}; };
    };
    add(0x800, synthetic::ordinary_picture(320, 200), synthetic::hd_artwork(640, 400));  // used as it is
    add(0x801, synthetic::ordinary_picture(80, 50), synthetic::hd_artwork(400, 250));    // reduced
    add(0x802, synthetic::ordinary_picture(80, 50), synthetic::hd_artwork(700, 450), crop(30, 20, 640, 400));
    add(0x803, synthetic::ordinary_picture(320, 200), synthetic::hd_artwork(641, 400), crop(0, 0, 641, 400));
    add(0x804, synthetic::ordinary_picture(50, 50), synthetic::hd_artwork(1000, 1000), grid(4, 4, 1, 2));
    add(0x805, synthetic::ordinary_picture(100, 75), synthetic::hd_artwork(1000, 250), grid(3, 1, 1, 0));
    add(0x806, flat_picture(16, 16, 30, true), synthetic::hd_sprite_artwork(64, 64));
    const std::vector<std::uint32_t> ids = {0x800, 0x801, 0x802, 0x803, 0x804, 0x805, 0x806};
    std::map<std::uint32_t, core::RgbaImage> fresh;
    // Each reference image comes from a pack that has derived nothing else.
    for (const std::uint32_t id : ids) {
        hd::HdAssets pack = load();
        const auto derived = pack.rgba_frame(id);
        ASSERT_TRUE(derived) << std::hex << id << ": " << pack.warnings.at(0);
        fresh[id] = derived->image;
    }

    hd::HdAssets pack = load();
    // With capacity zero neither cache keeps anything, so every request decodes and derives again.
    pack.decoded_pngs = hd::LruCache<hd::Digest, core::RgbaImage>(0);
    pack.derived_frames = hd::LruCache<hd::FrameKey, core::RgbaImage>(0);
    // Forwards, then backwards: each size after a smaller and a larger one.
    std::vector<std::uint32_t> order = ids;
    // The fourteen requests visit every size after both a smaller and a larger one, and 0x806 is
    // asked for twice in a row.
    order.insert(order.end(), ids.rbegin(), ids.rend());
    for (const std::uint32_t id : order) {
        const auto derived = pack.rgba_frame(id);
        ASSERT_TRUE(derived) << std::hex << id;
        EXPECT_TRUE(derived->image == fresh.at(id)) << std::hex << id;
    }
    // One decode per request, fourteen in all, since nothing is cached.
    EXPECT_EQ(pack.png_decodes, order.size());
    // The pool of spare buffers records capacities, so a non-empty pool shows that buffers were
    // kept from earlier derives.
    EXPECT_FALSE(pack.spare_pixels.capacities().empty());
}

TEST_F(HdDerive, APngChangedAfterItsFactsWereTakenIsRefused) {
    // The PNG is stored under the frame's five-digit hex id, which the path below depends on.
    add(0x600, synthetic::ordinary_picture(320, 200), synthetic::hd_artwork(640, 400));
    hd::HdAssets pack = load();
    const fs::path path = game_.pack_dir() / "art/00600.png";
    // Reading the PNG here makes the pack take its facts before the file is changed.
    pack.png("art/00600.png");
    // Same size and modification time, other bytes: the facts still hold
    // as far as the file system tells.
    const auto time = fs::last_write_time(path);
    // One byte in the middle is flipped and the old modification time put back, so size and time
    // both still match the recorded facts.
    Bytes bytes = core::read_file(path);
    bytes[bytes.size() / 2] ^= 0x55;
    synthetic::write_file(path, bytes);
    fs::last_write_time(path, time);

    // Since size and time match, the refusal has to come from the bytes themselves.
    EXPECT_FALSE(pack.rgba_frame(0x600));
    EXPECT_EQ(pack.warnings, std::vector{warning(0x600, "HD PNG changed while loading")});
}

// Three frames derive; a fourth's catalog picture changed since the pack was
// made, and a fifth's PNG is too small.
class HdValidation : public HdDerive {
protected:
    // Three derivable frames: 32 x 20 from 128 x 80, a transparent 16 x 16 sprite from 64 x 64,
    // and the centre cell of a 3 x 3 grid over 400 x 400, whose 133.33-pixel cell lies between
    // pixels.
    HdValidation() {
        add(0x700, synthetic::ordinary_picture(32, 20), synthetic::hd_artwork(128, 80));
        add(0x701, flat_picture(16, 16, 30, true), synthetic::hd_sprite_artwork(64, 64));
        add(0x702, synthetic::ordinary_picture(40, 40), synthetic::hd_artwork(400, 400),
            [](hd::Frame& f) { f.atlas_grid = hd::AtlasGrid{3, 3, 1, 1}; });
    }
    void add_stale() {
        // The frame's recorded source digest is replaced so that it no longer matches the catalog
        // picture it claims to replace.
        add(0x703, synthetic::ordinary_picture(8, 8), synthetic::hd_artwork(32, 32),
            [](hd::Frame& f) { f.source_sha256 = std::string(64, '0'); });
    }
    // 15 x 15 is one pixel short of twice 8 x 8.
    void add_too_small() { add(0x704, synthetic::ordinary_picture(8, 8), synthetic::hd_artwork(15, 15)); }

    // A temporary directory that serves as the disk cache in the tests that pass it to load.
    synthetic::TempDir cache_;
};

// A fresh load follows each add because load writes the manifest again, and the third count rises
// by one for each broken frame.
TEST_F(HdValidation, CountsAndWarnings) {
    EXPECT_EQ(load().validate_all(), (hd::ValidationCounts{3, 3, 0}));

    add_stale();
    hd::HdAssets stale = load();
    EXPECT_EQ(stale.validate_all(), (hd::ValidationCounts{3, 3, 1}));

    add_too_small();
    hd::HdAssets both = load();
    EXPECT_EQ(both.validate_all(), (hd::ValidationCounts{3, 3, 2}));
    EXPECT_EQ(both.warnings.back(), warning(0x704, "HD artwork must supply at least twice the logical resolution"));
}

TEST_F(HdValidation, ASecondPackReadsEveryFrameBackFromDisk) {
    // With an empty cache directory the first pack decodes each of the three PNGs and writes each
    // derived frame to disk.
    hd::HdAssets first = load(cache_.path());
    EXPECT_EQ(first.validate_all(), (hd::ValidationCounts{3, 3, 0}));
    EXPECT_EQ(first.disk_writes, 3u);
    EXPECT_EQ(first.png_decodes, 3u);

    // The second pack finds all three frames on disk, so it neither decodes nor writes.
    hd::HdAssets second = load(cache_.path());
    EXPECT_EQ(second.validate_all(), (hd::ValidationCounts{3, 3, 0}));
    EXPECT_EQ(second.disk_hits, 3u);
    EXPECT_EQ(second.png_decodes, 0u);
    EXPECT_EQ(second.disk_writes, 0u);
    // Frames read back from disk must match those derived from the PNGs.
    for (const std::uint32_t id : {0x700u, 0x701u, 0x702u}) {
        EXPECT_EQ(second.rgba_frame(id)->image, first.rgba_frame(id)->image) << id;
    }
}

TEST_F(HdValidation, AFlippedByteOnDiskIsReportedAndTheFrameRebuilt) {
    hd::HdAssets first = load(cache_.path());
    const auto original = first.rgba_frame(0x701);
    ASSERT_TRUE(original);
    // cache_path gives the file that holds this frame's key on disk.
    const fs::path file = *first.cache_path(original->key);
    Bytes bytes = core::read_file(file);
    // The flipped byte lies past the header, in the stored contents, so only the checksum can
    // catch it.
    bytes[hd::derived_header_bytes + 100] ^= 1;
    synthetic::write_file(file, bytes);

    // The corrupt file is reported with its path, the frame is rebuilt with one decode, and the
    // file is rewritten byte for byte as a fresh encoding of the same key and image.
    hd::HdAssets second = load(cache_.path());
    const auto rebuilt = second.rgba_frame(0x701);
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(rebuilt->image, original->image);
    EXPECT_EQ(second.warnings, std::vector{fmt::format("HD derived cache {}: derived cache checksum mismatch; rebuilding",
                                                       file.string())});
    EXPECT_EQ(second.png_decodes, 1u);
    EXPECT_EQ(core::read_file(file), hd::encode_derived_file(original->key, original->image));
}

TEST_F(HdValidation, TerrainCacheIdentities) {
    // Both policies are applied to both frames below, so the two identity queries can be compared
    // between a frame that derives and one that is refused.
    const auto details = [](hd::Frame& f) { f.original_detail_cells = {{1, 1}, {2, 3}}; };
    const auto constraint = [](hd::Frame& f) { f.palette_constraint = hd::PaletteConstraint::OriginalPaintedOrdinaryV1; };
    add(0x710, synthetic::ordinary_picture(8, 8), synthetic::hd_artwork(32, 32), [&](hd::Frame& f) {
        details(f);
        constraint(f);
    });
    // The same policies over a PNG too small to derive.
    add(0x711, synthetic::ordinary_picture(8, 8), synthetic::hd_artwork(15, 15), [&](hd::Frame& f) {
        details(f);
        constraint(f);
    });
    hd::HdAssets pack = load();

    // A frame with neither policy has no identity, and neither does an id missing from the pack.
    EXPECT_EQ(pack.original_detail_cache_identity(0x700), std::nullopt);
    EXPECT_EQ(pack.palette_constraint_cache_identity(0x700), std::nullopt);
    EXPECT_EQ(pack.original_detail_cache_identity(0x999), std::nullopt);

    // For a frame that derives, both identities are its FrameKey.
    const hd::FrameKey key = pack.rgba_frame(0x710)->key;
    EXPECT_EQ(pack.original_detail_cache_identity(0x710), key);
    EXPECT_EQ(pack.palette_constraint_cache_identity(0x710), key);

    // For a refused frame each identity is a SHA-256 of a fixed policy text followed by the
    // frame's compact JSON.
    const std::string json = hd::compact_json(pack.replacements.at(0x711).frame);
    EXPECT_EQ(pack.original_detail_cache_identity(0x711),
              core::sha256("retained-original-rejected-fallback-v2-painted0255" + json));
    EXPECT_EQ(pack.palette_constraint_cache_identity(0x711), core::sha256("rejected-original-painted-ordinary-v1" + json));
    EXPECT_TRUE(pack.replacements.at(0x711).rejected);
    // Only 0x711 is refused, and asking for both of its identities still leaves a single warning.
    EXPECT_EQ(pack.warnings.size(), 1u);
}

}  // namespace
