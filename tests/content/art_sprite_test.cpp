/*
 * Tests `art_sprite_variant`, which turns an `Art` definition into the sprite for one animation
 * frame. Catalog art takes consecutive picture IDs from `asset`. PNG art cuts a horizontal strip
 * into `frames` equal cells, read from the directory the registry maps the owner to. The fixture
 * builds a catalog with a palette and a few pictures, and a package directory of RGBA strips
 * registered as owner "mod". Tests cover frame wrap-around, ID overflow, the choice between SD, HD
 * and catalog sources, and the errors for bad frames, owners and paths.
 */
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/catalog.hpp"
#include "assets/catalog_names.hpp"
#include "content/art_sprite.hpp"
#include "content/registry.hpp"
#include "core/error.hpp"
#include "synthetic/game_data_set.hpp"

namespace {

using content::Art;
using content::art_sprite_variant;
using content::Registry;
using synthetic::Bytes;

// The largest 32-bit ID, so any frame after the first would need an ID past 2^32 - 1.
constexpr std::uint32_t last_id = 0xFFFFFFFF;

// An RGBA strip `cells` cells of `cell_width` wide and 2 high; each cell has
// its own colour, and the first column's lower pixel is transparent.
Bytes strip(std::uint32_t cells, std::uint32_t cell_width) {
    const std::uint32_t width = cells * cell_width;
    Bytes rgba;
    for (std::uint32_t y = 0; y < 2; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // Each cell gets its own red value (cell * 100), so cells compare unequal. Green
            // follows x.
            const auto cell = static_cast<std::uint8_t>(x / cell_width);
            // Transparency is per cell: for 32-wide cells, pixel 32 of every cut cell (row 1,
            // column 0) is transparent.
            const bool clear = y == 1 && x % cell_width == 0;
            rgba.insert(rgba.end(), {static_cast<std::uint8_t>(cell * 100), static_cast<std::uint8_t>(x), 200,
                                     static_cast<std::uint8_t>(clear ? 0 : 255)});
        }
    }
    // Encoded as a 2-pixel-high PNG `cells * cell_width` wide.
    return synthetic::rgba_png(width, 2, rgba);
}

// Game data with a palette and the pictures 500 to 502 and 2^32 - 1, and a
// package directory "mod" holding PNG strips.
class ArtSprite : public ::testing::Test {
protected:
    ArtSprite() {
        data_.add(synthetic::GameDataSet::palette_id, std::string(assets::names::palette),
                  synthetic::GamePalette().bytes());
        // Pictures 500, 501 and 502 come from `ramp_picture` with sizes 1, 2 and 3 as the first
        // argument, so consecutive frames differ.
        for (std::uint32_t k = 0; k < 3; ++k) data_.add(500 + k, "P" + std::to_string(k), synthetic::ramp_picture(k + 1, 1));
        data_.add(last_id, "LAST", synthetic::ramp_picture(4, 4));
        // The catalog is opened only after every entry has been added.
        catalog_ = std::make_unique<assets::Catalog>(data_.open());
        // ship.png is 96 wide (3 cells of 32), ship_hd.png is 192 wide (3 of 64), and odd.png is
        // 100 wide, which 3 frames cannot divide.
        synthetic::write_file(package_.path() / "art" / "ship.png", strip(3, 32));
        synthetic::write_file(package_.path() / "art" / "ship_hd.png", strip(3, 64));
        synthetic::write_file(package_.path() / "art" / "odd.png", strip(1, 100));
        // Only "mod" has a root. Tests use "ghost" as an owner with none.
        registry_.roots["mod"] = package_.path();
    }

    assets::Sprite frame(const Art& art, std::uint32_t f, bool hd = false, const char* owner = "mod") const {
        return art_sprite_variant(*catalog_, registry_, owner, art, f, hd);
    }

    // The whole PNG mapped onto the palette, cut to one cell.
    assets::Sprite expected_cell(const char* file, std::size_t cells, std::size_t cell) const {
        const assets::Sprite whole = assets::Sprite::png(package_.path() / "art" / file, catalog_->palette());
        assets::Sprite out;
        out.width = whole.width / cells;
        out.height = whole.height;
        for (std::size_t y = 0; y < whole.height; ++y) {
            for (std::size_t x = 0; x < out.width; ++x) out.pixels.push_back(whole.pixels[y * whole.width + cell * out.width + x]);
        }
        return out;
    }

    // Returns the `core::Error` message, or an empty string when the frame is produced.
    std::string failure(const Art& art, std::uint32_t f, bool hd = false, const char* owner = "mod") const {
        try {
            frame(art, f, hd, owner);
            return "";
        } catch (const core::Error& error) {
            return error.what();
        }
    }

    // The 8x8 logical size differs from the pictures' sizes. The tests expect the exact catalog
    // sprite, so the result is not scaled to it.
    static Art asset_art(std::uint32_t asset, std::uint32_t frames) {
        Art art;
        art.asset = asset;
        art.logical_width = 8;
        art.logical_height = 8;
        art.frames = frames;
        return art;
    }

    // Always 3 frames. The 16x16 logical size does not resize the 32x2 cells the tests expect.
    static Art png_art(std::optional<std::string> png, std::optional<std::string> hd = std::nullopt) {
        Art art;
        art.png = std::move(png);
        art.hd_png = std::move(hd);
        art.logical_width = 16;
        art.logical_height = 16;
        art.frames = 3;
        return art;
    }

    synthetic::GameData data_;
    std::unique_ptr<assets::Catalog> catalog_;
    synthetic::TempDir package_;
    Registry registry_;
};

TEST_F(ArtSprite, CatalogFramesAreConsecutivePictures) {
    const Art art = asset_art(500, 3);
    // Frames wrap modulo `frames`: frame 3 gives 500 again and frame 4 gives 501.
    const std::vector<std::uint32_t> pictures = {500, 501, 502, 500, 501};
    for (std::uint32_t f = 0; f < pictures.size(); ++f) {
        EXPECT_EQ(frame(art, f), catalog_->sprite(pictures[f])) << f;
    }
    // The owner plays no part for catalog art, nor does the HD flag without an HD strip.
    EXPECT_EQ(frame(art, 1, true, "ghost"), catalog_->sprite(501));
}

TEST_F(ArtSprite, CatalogIdsNeverWrap) {
    const Art art = asset_art(last_id, 2);
    EXPECT_EQ(frame(art, 0), catalog_->sprite(last_id));
    // Frame 1 would need ID 2^32, which is refused rather than wrapped to 0.
    EXPECT_EQ(failure(art, 1), "art asset ID overflow");
    // Frame 4 reduces to 4 mod 2 = 0 before any addition, so it needs no overflow.
    EXPECT_EQ(frame(art, 4), catalog_->sprite(last_id));
}

TEST_F(ArtSprite, PngStripCells) {
    const Art art = png_art("art/ship.png");
    // Frames 0 to 5 give cells 0, 1, 2, 0, 1, 2.
    for (std::uint32_t f = 0; f < 6; ++f) {
        const assets::Sprite cell = frame(art, f);
        EXPECT_EQ(cell, expected_cell("ship.png", 3, f % 3)) << f;
        EXPECT_EQ(cell.width, 32u);
        EXPECT_EQ(cell.height, 2u);
        // Row 1, column 0 of the cut cell: the per-cell transparent pixel survives the palette
        // mapping as `assets::transparent`.
        EXPECT_EQ(cell.pixels[32], assets::transparent);
    }
    EXPECT_NE(frame(art, 0), frame(art, 1));
    // 100 columns cannot be split into 3 equal cells.
    EXPECT_EQ(failure(png_art("art/odd.png"), 0), "PNG strip width must be divisible by frame count");
}

TEST_F(ArtSprite, SourceChoiceAndErrors) {
    // A catalog asset with an HD strip: normal art uses the catalog and HD art uses the strip.
    Art with_hd = asset_art(500, 3);
    with_hd.hd_png = "art/ship_hd.png";
    Art no_frames = png_art("art/ship.png");
    no_frames.frames = 0;
    Art no_frames_asset = asset_art(500, 0);
    // Only an HD strip, so normal art has no source.
    Art hd_only = png_art(std::nullopt, "art/ship_hd.png");
    const auto hd_cell = [this](std::size_t cell) { return expected_cell("ship_hd.png", 3, cell); };
    const auto sd_cell = [this](std::size_t cell) { return expected_cell("ship.png", 3, cell); };

    struct Case {
        const char* what;
        Art art;
        std::uint32_t frame;
        bool hd;
        const char* owner;
        std::function<assets::Sprite()> expected;  // empty when `message` is expected
        std::string message;
    };
    // Order of checks as shown by these rows. A missing frame count is reported even for an owner
    // without a root. An unknown owner is reported before the missing PNG. Paths that leave the
    // root, whether through .. or by being absolute, are refused with the path in the message.
    const std::vector<Case> cases = {
        {"asset and HD strip, normal art", with_hd, 1, false, "mod", [&] { return catalog_->sprite(501); }, ""},
        {"asset and HD strip, HD art", with_hd, 1, true, "mod", [&] { return hd_cell(1); }, ""},
        {"HD strip wins over png", png_art("art/ship.png", "art/ship_hd.png"), 2, true, "mod", [&] { return hd_cell(2); }, ""},
        {"png only, HD asked", png_art("art/ship.png"), 2, true, "mod", [&] { return sd_cell(2); }, ""},
        {"HD strip only, HD asked", hd_only, 0, true, "mod", [&] { return hd_cell(0); }, ""},
        {"HD strip only, normal art", hd_only, 0, false, "mod", nullptr, "missing PNG"},
        {"HD strip only, owner without root", hd_only, 0, false, "ghost", nullptr, "unknown artwork owner"},
        {"png of an owner without root", png_art("art/ship.png"), 0, false, "ghost", nullptr, "unknown artwork owner"},
        {"no frames, png", no_frames, 0, false, "ghost", nullptr, "art animation must have frames"},
        {"no frames, asset", no_frames_asset, 0, false, "mod", nullptr, "art animation must have frames"},
        {"path leaving the root", png_art("../outside.png"), 0, false, "mod", nullptr,
         "asset path must stay inside its root: ../outside.png"},
        {"absolute path", png_art("/etc/passwd.png"), 0, false, "mod", nullptr,
         "asset path must stay inside its root: /etc/passwd.png"},
    };
    // Rows with an `expected` sprite must succeed; the others must fail with exactly `message`.
    for (const auto& c : cases) {
        if (c.expected) {
            EXPECT_EQ(frame(c.art, c.frame, c.hd, c.owner), c.expected()) << c.what;
        } else {
            EXPECT_EQ(failure(c.art, c.frame, c.hd, c.owner), c.message) << c.what;
        }
    }
    // A missing file reports its path as the cause's context.
    EXPECT_EQ(failure(png_art("art/none.png"), 0).rfind("missing asset art/none.png: ", 0), 0u);
}

TEST(BaseArtwork, BriefingsResolveUnderTheGameData) {
    // The written data's root is the base owner's root, so briefing PNGs are looked up under it.
    const auto data = synthetic::GameDataSet::complete().write();
    // Briefings are written before the catalog is opened below. The SD and HD files differ in
    // width, so the width shows which file was used.
    synthetic::write_file(data.root() / "briefings" / "sector_1_wave_1_sd.png",
                             synthetic::solid_png(320, 200, {0, 0, 0, 255}));
    synthetic::write_file(data.root() / "briefings" / "sector_1_wave_1_hd.png",
                             synthetic::solid_png(640, 400, {0, 0, 0, 255}));
    const assets::Catalog catalog = data.open();
    const Registry registry = Registry::base(catalog);
    const content::ContentId id("base:sector_1_wave_1");
    const Art* art = registry.art(id);
    ASSERT_NE(art, nullptr);
    // Base content records its owner in `owners`, and that owner is passed so the PNG paths
    // resolve under the game data.
    const std::string& owner = registry.owners.at(id);
    EXPECT_EQ(art_sprite_variant(catalog, registry, owner, *art, 0, false).width, 320u);
    EXPECT_EQ(art_sprite_variant(catalog, registry, owner, *art, 0, true).width, 640u);
}

}  // namespace
