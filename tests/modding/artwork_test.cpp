/*
 * Checks validate_artwork against a fixture that holds a synthetic game catalog and a temporary
 * package folder rooted for mod "m". Each test registers weapons or missions whose art names PNG
 * files in that folder, or game pictures by asset id. It then compares the single failure text, or
 * "ok", that validate() returns. Expected failures wrap an inner chain under a line naming the
 * definition and its owner, which wrapped() builds. Cases cover strip framing, aspect and HD size,
 * path containment, non-PNG input, borrowed game pictures, unwrapped registry faults, a missing
 * palette, and which of several failures wins.
 */
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "assets/catalog.hpp"
#include "assets/catalog_names.hpp"
#include "assets/contained.hpp"
#include "assets/png.hpp"
#include "content/registry.hpp"
#include "core/error.hpp"
#include "modding/artwork.hpp"
#include "support/failure.hpp"
#include "synthetic/game_data.hpp"
#include "synthetic/writers.hpp"

namespace modding {
namespace {

using synthetic::Bytes;

// The palette's asset id in the fixture catalog; the two pictures sit at first_picture and
// first_picture + 1.
constexpr std::uint32_t palette_id = 0x10;
constexpr std::uint32_t first_picture = 0x100;  // two pictures, the third id is free

// A mod "m" whose package root holds whatever PNGs a case writes, and a game
// catalog with a palette and two small pictures.
class Artwork : public ::testing::Test {
protected:
    // Every test starts with the palette, pictures A.PIC and B.PIC of 2x2 each, and mod "m" rooted
    // at the temporary package folder.
    Artwork() {
        data_.add(palette_id, std::string(assets::names::palette), synthetic::GamePalette().bytes());
        data_.add(first_picture, "A.PIC", synthetic::raw_picture(2, 2, {1, 2, 3, 4}));
        data_.add(first_picture + 1, "B.PIC", synthetic::raw_picture(2, 2, {5, 6, 7, 8}));
        registry_.roots["m"] = package_.path();
    }

    // Only the dimensions of the written picture matter to the checks below, so a bilevel PNG is
    // enough.
    void png(const std::string& name, std::uint32_t width, std::uint32_t height) {
        synthetic::write_file(package_.path() / name, synthetic::bilevel_png(width, height).bytes());
    }

    // A weapon "{owner}:{name}" owned by `owner` with this art.
    void weapon(const content::Art& art, const std::string& owner = "m", const std::string& name = "w") {
        // Weapons and owners are keyed by id, so a second call with the same owner and name
        // replaces the earlier weapon; tests rely on this to retry one definition with new art.
        content::WeaponDef weapon;
        weapon.id = content::ContentId(owner + ":" + name);
        weapon.name = "W";
        weapon.damage = 1;
        weapon.cooldown = 1;
        weapon.art = art;
        // The owner entry ties the weapon to a root in registry_.roots; when that root is erased,
        // the failure becomes "missing artwork root".
        registry_.owners[weapon.id] = owner;
        registry_.weapons[weapon.id] = weapon;
    }

    std::string validate() {
        // Opens the fixture's catalog, which has a palette; tests that need a catalog without one
        // call validate_artwork directly instead.
        const assets::Catalog catalog = data_.open();
        // failure_of yields "ok" when validation returns, and otherwise the whole failure text
        // with the outer message first, as the expectations below compare.
        return failure_of([&] { validate_artwork(registry_, catalog); });
    }

    synthetic::GameData data_;
    synthetic::TempDir package_;
    content::Registry registry_;
};

// Builds art that reads frames side by side from "strip.png", with hd optionally naming a
// higher-resolution file; no game asset is set, so only the PNG path is used.
content::Art strip(std::uint32_t width, std::uint32_t height, std::uint32_t frames,
                   std::optional<std::string> hd = std::nullopt) {
    content::Art art;
    art.png = "strip.png";
    art.hd_png = std::move(hd);
    art.logical_width = width;
    art.logical_height = height;
    art.frames = frames;
    return art;
}

// The wrapped form: the outer text names the definition, then the inner chain
// follows once.
std::string wrapped(const std::string& id, const std::string& inner) {
    // The owner is fixed to "m"; cases with another owner spell out the outer text themselves.
    return "invalid artwork for " + id + " (owner m): " + inner;
}

// Example: a 96x24 PNG over 4 frames gives 24x24 frames for a 24x24 logical canvas, which passes.
struct StripCase {
    const char* name;
    std::uint32_t png_width, png_height;  // "strip.png"
    std::uint32_t frames, logical_width, logical_height;
    std::optional<std::uint32_t> hd_width, hd_height;  // "hd.png", when given
    bool hd_is_strip;                                  // hd_png names "strip.png" itself
    const char* inner;                                 // nullptr: passes
};

// Traced: 100 wide over 3 frames leaves a remainder; 96x24 over 4 frames gives 24x24, not 12:13;
// the strip reused as HD for a 12x12 canvas is exactly twice and passes, while a 12x12 file for
// 12x12 is only once; 24x24 HD over 16x16 is one and a half times; 32x15 HD over 16x8 doubles the
// width but breaks the aspect.
const StripCase strip_cases[] = {
    {"frames of the logical size", 96, 24, 4, 24, 24, {}, {}, false, nullptr},
    {"the same file as HD at exactly twice", 96, 24, 4, 12, 12, {}, {}, true, nullptr},
    {"frames wider than the logical size", 64, 16, 2, 16, 8, {}, {}, false, nullptr},
    {"width not a multiple of the frames", 100, 20, 3, 10, 6, {}, {}, false,
     "m/strip.png: PNG strip width must divide evenly into frames"},
    {"frame aspect differs", 96, 24, 4, 12, 13, {}, {}, false,
     "m/strip.png: artwork canvas aspect differs from logical canvas"},
    // The largest picture the decoder takes; one row less breaks the aspect.
    {"largest strip with the aspect", 4096, 1024, 2, 1024, 512, {}, {}, false, nullptr},
    {"largest strip one row short", 4096, 1023, 2, 1024, 512, {}, {}, false,
     "m/strip.png: artwork canvas aspect differs from logical canvas"},
    {"HD at one and a half times", 16, 16, 1, 16, 16, 24, 24, false,
     "m/hd.png: HD artwork needs at least twice the logical resolution"},
    {"HD twice as wide but not as high", 16, 8, 1, 16, 8, 32, 15, false,
     "m/hd.png: artwork canvas aspect differs from logical canvas"},
    {"HD at twice", 16, 8, 1, 16, 8, 32, 16, false, nullptr},
    {"the same file as HD at the logical size", 12, 12, 1, 12, 12, {}, {}, true,
     "m/strip.png: HD artwork needs at least twice the logical resolution"},
};

TEST_F(Artwork, StripsAreCheckedForFramesAspectAndHdSize) {
    for (const StripCase& c : strip_cases) {
        SCOPED_TRACE(c.name);
        // Each case resets the registry so only its own weapon is checked, and has to put the root
        // back because the reset clears it.
        registry_ = content::Registry{};
        registry_.roots["m"] = package_.path();
        // Files persist across cases: strip.png is rewritten every time, and a leftover hd.png is
        // read only when the case names it.
        png("strip.png", c.png_width, c.png_height);
        std::optional<std::string> hd;
        if (c.hd_width) {
            png("hd.png", *c.hd_width, *c.hd_height);
            hd = "hd.png";
        }
        // Pointing HD at the strip itself measures the same pixels against twice the logical size.
        if (c.hd_is_strip) hd = "strip.png";
        weapon(strip(c.logical_width, c.logical_height, c.frames, hd));
        EXPECT_EQ(validate(), c.inner ? wrapped("m:w", c.inner) : "ok");
    }
}

TEST_F(Artwork, PathsMustResolveInsideTheOwnersRoot) {
    content::Art art = strip(12, 12, 1);
    art.png = "../strip.png";
    weapon(art);
    // Escaping the root with ".." is refused, and the inner text quotes the path as it was
    // written.
    EXPECT_EQ(validate(),
              "invalid artwork for m:w (owner m): m/../strip.png: missing or unsafe artwork path; restore this file "
              "inside its artwork root: asset path must stay inside its root: ../strip.png");

    art.png = "absent.png";
    weapon(art);
    // Only the leading part is matched; the text after the file name is not fixed by this test.
    EXPECT_NE(validate().find("m/absent.png: missing or unsafe artwork path; restore this file inside its artwork "
                              "root: missing asset absent.png: "),
              std::string::npos);

    // With no root for owner "m", the missing root is reported instead of the missing file.
    registry_.roots.erase("m");
    EXPECT_EQ(validate(), wrapped("m:w", "m/absent.png: missing artwork root"));
}

TEST_F(Artwork, FilesThatAreNoPngAreRefused) {
    synthetic::write_file(package_.path() / "strip.png", synthetic::to_bytes("not a picture"));
    weapon(strip(12, 12, 1));
    // The expected cause is taken from checked_png itself, so the test does not fix the decoder's
    // wording.
    const std::string decoding = failure_of([&] { assets::checked_png(package_.path() / "strip.png"); });
    EXPECT_EQ(validate(), wrapped("m:w", "m/strip.png: invalid PNG artwork: " + decoding));
    // The definition is the outer message and the decoder's failure its cause.
    const assets::Catalog catalog = data_.open();
    try {
        validate_artwork(registry_, catalog);
        ADD_FAILURE() << "garbage artwork passed";
    } catch (const core::Error& error) {
        EXPECT_EQ(error.message(), "invalid artwork for m:w (owner m)");
        ASSERT_GE(error.chain().size(), 3u);
        EXPECT_EQ(error.chain()[1], "m/strip.png: invalid PNG artwork");
    }

    content::Art art = strip(12, 12, 1);
    // These bytes form a valid 12x12 PNG like the passing cases, so the refusal comes from the
    // .bmp name alone.
    art.png = "strip.bmp";
    synthetic::write_file(package_.path() / "strip.bmp", synthetic::bilevel_png(12, 12).bytes());
    weapon(art);
    EXPECT_EQ(validate(), wrapped("m:w", "m/strip.bmp: invalid PNG artwork: mod artwork must be PNG"));
}

TEST_F(Artwork, ModArtBorrowingGamePicturesDecodesEveryFrame) {
    content::Art art;
    // A borrowed picture is named by its first asset id, and frames count consecutive ids from
    // there: 2 frames read first_picture and first_picture + 1.
    art.asset = first_picture;
    art.logical_width = 2;
    art.logical_height = 2;
    art.frames = 2;
    weapon(art);
    EXPECT_EQ(validate(), "ok");

    art.frames = 3;  // the third picture is not in the catalog
    weapon(art);
    // The third frame is first_picture + 2, that is 0x102, which the catalog lacks; this failure
    // carries no file path.
    EXPECT_EQ(validate(), wrapped("m:w", "unknown asset 102"));

    // The game's own art is proven by the base content, not here.
    registry_ = content::Registry{};
    // The same art under owner "base" passes although its third frame is absent.
    weapon(art, "base");
    EXPECT_EQ(validate(), "ok");
}

TEST_F(Artwork, TileArtOfAMissionIsReportedUnderTheMission) {
    png("strip.png", 32, 32);
    content::MissionDef mission;
    mission.id = content::ContentId("m:mission");
    mission.name = "M";
    mission.duration = 1;
    content::TileDef tile;
    // The tile's art and its destroyed variant are both checked; strip.png exists at 32x32, so the
    // failure comes from broken.png, which is never written.
    tile.art = strip(32, 32, 1);
    tile.destroyed = strip(32, 32, 1);
    tile.destroyed->png = "broken.png";
    mission.tiles.push_back(tile);
    registry_.missions[mission.id] = mission;
    registry_.owners[mission.id] = "m";
    // rfind from position 0 tests that the text begins with this prefix.
    EXPECT_EQ(validate().rfind("invalid artwork for m:mission (owner m): m/broken.png: missing or unsafe", 0), 0u);
}

TEST_F(Artwork, RegistryFaultsComeBackUnwrappedAndTheBaseAlonePasses) {
    // The registry has a root for "m" but no definitions, so nothing is checked.
    EXPECT_EQ(validate(), "ok");  // nothing but base content: no package art

    content::Art art = strip(12, 12, 1);
    art.asset = first_picture;
    weapon(art);
    // Naming both a game asset and a PNG is refused with a bare message, not wrapped under the
    // weapon's id.
    EXPECT_EQ(validate(), "art requires exactly one of asset or png");
}

// Pictures decode on several threads, and a later picture often fails before
// an earlier one has finished: the failure reported is still the first in
// reference order. Weapons w00 .. w11 each name "wNN.png"; a case breaks a
// few of them.
TEST_F(Artwork, TheFirstFailingReferenceIsReportedWhateverFinishesFirst) {
    // Slow decodes every row before failing, Garbage fails at once, Missing writes nothing, Aspect
    // writes 16x12 for a 16x16 canvas, and NoRoot moves the weapon to an owner with no root.
    enum class Fault { None, Slow, Garbage, Missing, Aspect, NoRoot };
    struct Case {
        const char* name;
        std::map<int, Fault> faults;  // by weapon index
        int first;                    // the weapon whose failure is reported
        bool palette = true;
    };
    // With a palette, first is always the lowest faulted index. Without one it is weapon 0: a path
    // or root fault on it still wins, and otherwise the missing palette is reported.
    const Case cases[] = {
        {"a slow decoding failure ahead of quick ones", {{2, Fault::Slow}, {3, Fault::Garbage}, {5, Fault::Missing}}, 2},
        {"a size check ahead of a decoding failure", {{1, Fault::Aspect}, {4, Fault::Slow}, {9, Fault::Garbage}}, 1},
        {"a decoding failure ahead of an unresolved path", {{0, Fault::Slow}, {1, Fault::Missing}}, 0},
        {"an unresolved path ahead of decoding failures", {{6, Fault::Missing}, {7, Fault::Slow}, {8, Fault::Garbage}},
         6},
        {"a missing root ahead of a decoding failure", {{10, Fault::NoRoot}, {11, Fault::Slow}}, 10},
        {"the last reference alone", {{11, Fault::Garbage}}, 11},
        {"no palette: the first picture fails, not a later broken one", {{3, Fault::Slow}}, 0, false},
        {"no palette: ahead of the first picture's own failure", {{0, Fault::Garbage}}, 0, false},
        {"no palette: an unresolved path comes before it", {{0, Fault::Missing}, {4, Fault::Slow}}, 0, false},
        {"no palette: after a missing root", {{0, Fault::NoRoot}, {4, Fault::Slow}}, 0, false},
    };
    // One picture and no palette, shared by the no-palette cases.
    synthetic::GameData without_palette;
    without_palette.add(first_picture, "A.PIC", synthetic::raw_picture(2, 2, {1, 2, 3, 4}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        registry_ = content::Registry{};
        registry_.roots["m"] = package_.path();
        std::string expected;
        for (int i = 0; i < 12; ++i) {
            const std::string name = fmt::format("w{:02}.png", i);
            const auto file = package_.path() / name;
            const auto found = c.faults.find(i);
            const Fault fault = found == c.faults.end() ? Fault::None : found->second;
            // Removing the previous case's file first makes a Missing fault really leave no file.
            std::filesystem::remove(file);
            if (fault == Fault::Slow) {
                // Every row decodes before the pixel limit refuses the picture.
                synthetic::write_file(file, synthetic::bilevel_png(4096, 1025).bytes());
            } else if (fault == Fault::Garbage) {
                synthetic::write_file(file, synthetic::to_bytes("not a picture"));
            } else if (fault != Fault::Missing) {
                png(name, 16, fault == Fault::Aspect ? 12 : 16);
            }
            // An owner without a root, whose ids come before all of "m".
            const std::string owner = fault == Fault::NoRoot ? "a" : "m";
            content::Art art = strip(16, 16, 1);
            art.png = name;
            weapon(art, owner, fmt::format("w{:02}", i));

            // Only the weapon expected to win builds the expected text; the others are just
            // registered.
            if (i != c.first) continue;
            std::string inner = owner + "/" + name;
            if (fault == Fault::NoRoot) {
                inner += ": missing artwork root";
            } else if (fault == Fault::Missing) {
                // The tail comes from assets::contained on the same name, so it matches whatever
                // that reports for an absent file.
                inner += ": missing or unsafe artwork path; restore this file inside its artwork root: " +
                         failure_of([&] { assets::contained(package_.path(), name); });
            } else if (!c.palette) {
                // The missing palette replaces the whole inner text, with no file path before it.
                inner = "missing asset " + std::string(assets::names::palette);
            } else if (fault == Fault::Aspect) {
                inner += ": artwork canvas aspect differs from logical canvas";
            } else {
                // Slow and Garbage files both end here, with the decoder's own failure appended.
                inner += ": invalid PNG artwork: " + failure_of([&] { assets::checked_png(file); });
            }
            // The owner appears twice, in the id and in the parentheses; for NoRoot it is "a".
            expected = fmt::format("invalid artwork for {}:w{:02} (owner {}): {}", owner, i, owner, inner);
        }
        if (c.palette) {
            EXPECT_EQ(validate(), expected);
        } else {
            const assets::Catalog catalog = without_palette.open();
            EXPECT_EQ(failure_of([&] { validate_artwork(registry_, catalog); }), expected);
        }
    }
}

TEST_F(Artwork, AnUnreadablePaletteFailsTheFirstPng) {
    synthetic::GameData without_palette;
    without_palette.add(first_picture, "A.PIC", synthetic::raw_picture(2, 2, {1, 2, 3, 4}));
    // A readable 12x12 PNG still fails, because the catalog has no palette, and the failure
    // carries no file path.
    png("strip.png", 12, 12);
    weapon(strip(12, 12, 1));
    const assets::Catalog catalog = without_palette.open();
    EXPECT_EQ(failure_of([&] { validate_artwork(registry_, catalog); }),
              wrapped("m:w", "missing asset " + std::string(assets::names::palette)));
}

}  // namespace
}  // namespace modding
