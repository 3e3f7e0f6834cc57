/*
 * Tests how an HD artwork pack is loaded against a synthetic game catalog. The fixture writes a
 * set of small catalog pictures and one pack PNG. Each test then writes an hd.json manifest, or
 * none, and calls load_lazy. The checks cover the exact warning text, the rejection count, the
 * number of registered replacements, and the per-frame data and byte budget that a loaded
 * replacement keeps. Every refusal is expected to leave the game's own art in place rather than
 * fail the whole load.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "hd/hd_assets.hpp"
#include "synthetic/hd_pack.hpp"
#include "synthetic/writers.hpp"

namespace {

namespace fs = std::filesystem;
using synthetic::Bytes;
using synthetic::HdManifest;
using synthetic::HdSequence;

// Catalog pictures of the fixtures.
constexpr std::uint32_t opaque_id = 0x100;       // 4 x 4, ordinary indices
constexpr std::uint32_t transparent_id = 0x101;  // 4 x 4, last pixel transparent
// The reserved index is written at byte 21 of the raw picture. The class-map test below finds it
// at pixel index 1, so pixel data starts at byte 20.
constexpr std::uint32_t reserved_id = 0x102;     // 4 x 4, pixel (1, 0) is 241
constexpr std::uint32_t wide_id = 0x103;         // 9 x 8, ordinary
// The detail-count thresholds are tested against a quarter of the painted count. 259 / 4 = 64.75,
// so 65 detail cells fail here. 260 / 4 = 65, so 65 cells pass on the next picture, which is fully
// painted (20 * 13 = 260).
constexpr std::uint32_t painted_259_id = 0x104;  // 20 x 13, 259 pixels painted
constexpr std::uint32_t painted_260_id = 0x105;  // 20 x 13, 260 pixels painted
// 1023 / 4 = 255.75, so 256 detail cells fail here. They pass on the fully opaque 1024-pixel
// picture.
constexpr std::uint32_t painted_1023_id = 0x106; // 32 x 32, 1023 pixels painted
constexpr std::uint32_t painted_1024_id = 0x107; // 32 x 32, opaque
constexpr std::uint32_t broken_id = 0x108;       // not a picture

// Indices cycle through 1..200 and never hit 0. A 4 x 4 picture therefore holds exactly 1..16,
// which is the palette expected in the replacements test.
Bytes opaque_picture(std::int32_t width, std::int32_t height) {
    Bytes indices(static_cast<std::size_t>(width * height));
    for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint8_t>(1 + i % 200);
    return synthetic::raw_picture(width, height, indices);
}

// The first `painted` pixels in row-major order hold index 5, the rest are
// transparent.
Bytes painted_picture(std::int32_t width, std::int32_t height, std::int32_t painted) {
    std::vector<synthetic::PictureSpan> spans;
    // Rows are filled top-down, each up to the full width. For example, 20 x 13 with 259 painted
    // gives 12 full rows (240 pixels) and 19 pixels in row 12.
    for (std::int32_t y = 0; painted > 0; ++y) {
        const std::int32_t n = std::min(painted, width);
        spans.push_back(synthetic::span_at(0, y, Bytes(static_cast<std::size_t>(n), 5)));
        painted -= n;
    }
    return synthetic::span_picture(width, height, spans);
}

// Lays `count` cells out row-major on a grid `width` wide, then sorts them so they pass the
// sorted-and-unique rule. For example, cells(65, 9) reaches y = 7, so it stays inside the 9 x 8
// wide picture.
std::vector<hd::Cell> cells(std::size_t count, std::uint32_t width) {
    std::vector<hd::Cell> out;
    for (std::uint32_t i = 0; i < count; ++i) out.push_back({i % width, i / width});
    // Ascending by x, then y.
    std::sort(out.begin(), out.end());
    return out;
}

// gtest builds a fresh fixture for each test, so pictures added inside one test never leak into
// another.
class HdLoad : public testing::Test {
protected:
    HdLoad() {
        pack_.picture(opaque_id, opaque_picture(4, 4));
        pack_.picture(transparent_id, painted_picture(4, 4, 15));
        Bytes reserved = opaque_picture(4, 4);
        reserved[20 + 1] = 241;
        pack_.picture(reserved_id, reserved);
        pack_.picture(wide_id, opaque_picture(9, 8));
        pack_.picture(painted_259_id, painted_picture(20, 13, 259));
        pack_.picture(painted_260_id, painted_picture(20, 13, 260));
        pack_.picture(painted_1023_id, painted_picture(32, 32, 1023));
        pack_.picture(painted_1024_id, opaque_picture(32, 32));
        // Three bytes are too short to parse as a picture. The table expects "truncated 32-bit
        // field" for this entry.
        pack_.data().add(broken_id, "pics/broken.pic", Bytes{1, 0, 0});
        // An 8 x 8 solid PNG inside the pack folder that every accepted frame points at.
        pack_.pack_file("ship.png", synthetic::solid_png(8, 8, {1, 2, 3, 255}));
    }

    // One sequence "ships" of one frame for picture `id`, drawn from ship.png.
    HdManifest one_frame(std::uint32_t id, const std::function<void(hd::Frame&)>& change = {}) {
        // The frame carries the source hash of catalog picture `id`. The stale-hash and
        // uppercase-hash cases show the loader checks this hash against the catalog.
        hd::Frame frame = pack_.frame(id, 0, "ship.png");
        if (change) change(frame);
        return HdManifest{1, "pack", {HdSequence{"ships", id, 1, {frame}}}};
    }

    hd::HdAssets load(const std::optional<std::string>& manifest) {
        // With a manifest, the text is written as the pack's hd.json. Without one, only the
        // catalog is opened, so whatever hd.json a case prepared (or none) is what gets loaded.
        const auto catalog = manifest ? pack_.write(*manifest) : pack_.data().open();
        return hd::HdAssets::load_lazy(pack_.pack_dir(), catalog, std::nullopt);
    }

    // Pack-level refusals are reported with the pack folder in front of the message, and no frame
    // is named.
    std::string pack_warning(const std::string& message) const {
        return fmt::format("HD pack {}: {}", pack_.pack_dir().string(), message);
    }

    synthetic::HdGameData pack_;
};

// Every pack-level and frame-level rule with its message, in the warning the
// load gives for it.
TEST_F(HdLoad, EveryRuleRefusesWithItsMessage) {
    // The level decides the shape of the expected warning and whether a refusal counts as a frame
    // rejection.
    enum class Level { Pack, Frame };
    struct Case {
        std::string what;
        std::function<std::optional<std::string>()> manifest;  // none: no hd.json
        Level level;
        std::string message;  // "ok": the frame is accepted
        std::uint32_t asset = opaque_id;
    };
    // Manifests are built lazily so that cases which create files run after the loop's cleanup,
    // not when the table is built.
    const auto frame = [this](std::uint32_t id, std::function<void(hd::Frame&)> change) {
        return [this, id, change] { return std::optional(one_frame(id, change).text()); };
    };
    const auto sequences = [](std::vector<HdSequence> list) {
        return [list] { return std::optional(HdManifest{1, "pack", list}.text()); };
    };
    const auto numbered = [](std::vector<std::uint32_t> numbers) {
        std::vector<hd::Frame> frames;
        for (const auto n : numbers) {
            frames.emplace_back();
            frames.back().frame = n;
        }
        return frames;
    };
    const auto sparse_manifest = [this](std::uintmax_t size) {
        return [this, size]() -> std::optional<std::string> {
            pack_.data().write();
            pack_.pack_file("hd.json", {});
            fs::resize_file(pack_.pack_dir() / "hd.json", size);
            return std::nullopt;
        };
    };
    // hd.json made as something other than a file.
    const auto special_manifest = [this](std::function<void(const fs::path&)> make) {
        // These cases return no manifest text, so `load` opens the catalog and reads whatever the
        // callback left at hd.json.
        return [this, make]() -> std::optional<std::string> {
            pack_.data().write();
            make(pack_.pack_dir() / "hd.json");
            return std::nullopt;
        };
    };
    const auto cues = [](std::vector<hd::Cell> list) { return [list](hd::Frame& f) { f.native_nearest_cues = list; }; };
    const auto details = [](std::vector<hd::Cell> list) {
        return [list](hd::Frame& f) { f.original_detail_cells = list; };
    };
    const auto constraint = [](hd::Frame& f) { f.palette_constraint = hd::PaletteConstraint::OriginalPaintedOrdinaryV1; };
    const auto grid = [](std::uint32_t columns, std::uint32_t rows, std::uint32_t column, std::uint32_t row) {
        return [=](hd::Frame& f) { f.atlas_grid = hd::AtlasGrid{columns, rows, column, row}; };
    };
    // 8193 empty sequences trip the sequence limit before any frame is looked at.
    std::vector<HdSequence> sequences_8193(8193, HdSequence{"s", 0, 1, {}});
    std::vector<HdSequence> frames_16385;
    // There are 32 sequences of 512 frames, which makes 16384, plus one sequence with a single
    // frame, for 16385 in total. Their start ids step by 512, so no two sequences share an asset,
    // and only the frame total can fail.
    for (std::uint32_t i = 0; i <= 32; ++i) {
        std::vector<std::uint32_t> numbers;
        for (std::uint32_t n = 0; n < (i < 32 ? 512 : 1); ++n) numbers.push_back(n);
        frames_16385.push_back(HdSequence{"s", 0x10000 + i * 512, 512, numbered(numbers)});
    }

    // Pack-level cases expect no frame registered and no load rejection. Frame-level cases each
    // load one frame, so the outcome is either one registration or one rejection.
    const Case cases[] = {
        // Pack-level rules.
        {"no hd.json", [] { return std::nullopt; }, Level::Pack, "missing asset hd.json: No such file or directory"},
        {"manifest over 8 MiB", sparse_manifest(8388609), Level::Pack, "HD metadata exceeds 8 MiB"},
        {"manifest of exactly 8 MiB is read", sparse_manifest(8388608), Level::Pack,
         "expected value at line 1 column 1"},
        {"manifest is a pipe",
         special_manifest([](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }), Level::Pack,
         "Invalid argument"},
        {"manifest links to a device",
         special_manifest([](const fs::path& path) { fs::create_symlink("/dev/zero", path); }), Level::Pack,
         "asset symlink escapes its root"},
        {"JSON reading error", [] { return std::optional<std::string>(R"({"format_version":1})"); }, Level::Pack,
         "missing field `name` at line 1 column 19"},
        {"format version 2", [] { return std::optional<std::string>(R"({"format_version":2,"name":"p","sequences":[]})"); },
         Level::Pack, "unsupported HD artwork format 2"},
        {"8193 sequences", sequences(sequences_8193), Level::Pack, "too many HD sequences"},
        {"frame count 0", sequences({{"zero", 0, 0, {}}}), Level::Pack, "invalid frame count for zero"},
        {"frame count 513", sequences({{"big", 0, 513, {}}}), Level::Pack, "invalid frame count for big"},
        {"frame count 512 with no frames", sequences({{"s", 0, 512, {}}}), Level::Pack, "ok"},
        {"more frames than the count", sequences({{"two", 0, 2, numbered({0, 1, 1})}}), Level::Pack,
         "too many supplied frames for two"},
        {"frame outside its sequence", sequences({{"two", 0, 2, numbered({2})}}), Level::Pack,
         "two: frame 2 outside sequence"},
        {"asset id overflow", sequences({{"top", 4294967295u, 2, numbered({1})}}), Level::Pack,
         "HD asset ID overflow"},
        {"frame listed twice", sequences({{"s", 31, 2, numbered({0, 0})}}), Level::Pack, "duplicate HD asset 0001f"},
        {"two sequences reach one asset", sequences({{"a", 30, 2, numbered({1})}, {"b", 31, 1, numbered({0})}}),
         Level::Pack, "duplicate HD asset 0001f"},
        {"16385 frames", sequences(frames_16385), Level::Pack, "too many HD frames"},
        // Frame-level rules, in their order.
        {"accepted frame", frame(opaque_id, {}), Level::Frame, "ok"},
        {"unknown catalog entry", [this] { return std::optional(HdManifest{1, "p", {HdSequence{"ships", 0x900, 1,
                                                    {one_frame(opaque_id).sequences[0].frames[0]}}}}.text()); },
         Level::Frame, "unknown asset 900", 0x900},
        {"entry is no picture", [this] { return std::optional(HdManifest{1, "p", {HdSequence{"ships", broken_id, 1,
                                                  {one_frame(opaque_id).sequences[0].frames[0]}}}}.text()); },
         Level::Frame, "truncated 32-bit field", broken_id},
        {"atlas grid and crop",
         frame(opaque_id, [](hd::Frame& f) {
             // A crop and an atlas grid on the same frame are refused together, whatever their
             // values.
             f.crop = std::array<std::uint32_t, 4>{0, 0, 8, 8};
             f.atlas_grid = hd::AtlasGrid{1, 1, 0, 0};
         }),
         Level::Frame, "atlas_grid and crop are mutually exclusive"},
        {"atlas grid of no columns", frame(opaque_id, grid(0, 1, 0, 0)), Level::Frame, "atlas grid axes must be nonzero"},
        {"atlas grid of 16385 cells", frame(opaque_id, grid(5, 3277, 0, 0)), Level::Frame,
         "atlas grid exceeds cell limit"},
        {"atlas grid of 16384 cells", frame(opaque_id, grid(128, 128, 127, 127)), Level::Frame, "ok"},
        {"atlas cell outside", frame(opaque_id, grid(2, 2, 0, 2)), Level::Frame,
         "atlas grid cell is outside its declared axes"},
        {"constraint on an opaque ordinary picture", frame(opaque_id, constraint), Level::Frame, "ok"},
        {"constraint on a transparent pixel", frame(transparent_id, constraint), Level::Frame,
         "Original palette constraint needs an opaque ordinary Source canvas", transparent_id},
        {"constraint on a reserved pixel", frame(reserved_id, constraint), Level::Frame,
         "Original palette constraint needs an opaque ordinary Source canvas", reserved_id},
        {"logical width", frame(opaque_id, [](hd::Frame& f) { f.logical_width = 5; }), Level::Frame,
         "HD logical dimensions must equal original 4x4"},
        {"logical height", frame(wide_id, [](hd::Frame& f) { f.logical_height = 9; }), Level::Frame,
         "HD logical dimensions must equal original 9x8", wide_id},
        {"64 cues", frame(wide_id, cues(cells(64, 8))), Level::Frame, "ok", wide_id},
        {"65 cues", frame(wide_id, cues(cells(65, 9))), Level::Frame, "native nearest cue list exceeds64 cells",
         wide_id},
        {"unsorted cues", frame(opaque_id, cues({{2, 5}, {2, 4}})), Level::Frame,
         "native nearest cues must be sorted and unique"},
        {"cue twice", frame(opaque_id, cues({{1, 1}, {1, 1}})), Level::Frame,
         "native nearest cues must be sorted and unique"},
        {"cue on a transparent picture", frame(transparent_id, cues({{0, 0}})), Level::Frame,
         "native nearest cues are limited to opaque original gameplay canvases", transparent_id},
        {"cue outside", frame(opaque_id, cues({{0, 4}})), Level::Frame,
         "native nearest cue outside original logical canvas"},
        {"cue on a reserved pixel", frame(reserved_id, cues({{0, 0}, {1, 0}})), Level::Frame,
         "native nearest cue must be an ordinary original source cell", reserved_id},
        {"64 detail cells on 259 painted pixels", frame(painted_259_id, details(cells(64, 20))), Level::Frame, "ok",
         painted_259_id},
        {"65 detail cells on 259 painted pixels", frame(painted_259_id, details(cells(65, 20))), Level::Frame,
         "Original details need<=64 legacy cells or65..256 cells within one quarter of painted Source",
         painted_259_id},
        {"65 detail cells on 260 painted pixels", frame(painted_260_id, details(cells(65, 20))), Level::Frame, "ok",
         painted_260_id},
        {"256 detail cells on 1023 painted pixels", frame(painted_1023_id, details(cells(256, 32))), Level::Frame,
         "Original details need<=64 legacy cells or65..256 cells within one quarter of painted Source",
         painted_1023_id},
        {"256 detail cells on 1024 painted pixels", frame(painted_1024_id, details(cells(256, 32))), Level::Frame,
         "ok", painted_1024_id},
        {"257 detail cells", frame(painted_1024_id, details(cells(257, 32))), Level::Frame,
         "Original details need<=64 legacy cells or65..256 cells within one quarter of painted Source",
         painted_1024_id},
        {"unsorted detail cells", frame(opaque_id, details({{1, 0}, {0, 1}})), Level::Frame,
         "Original details sorted and unique"},
        {"detail cell outside", frame(opaque_id, details({{4, 0}})), Level::Frame,
         "Original detail outside logical canvas"},
        {"detail cell on a transparent pixel", frame(transparent_id, details({{3, 3}})), Level::Frame,
         "retained Original detail must be a painted Source index0\xE2\x80\x93" "255", transparent_id},
        {"detail cell on a reserved pixel", frame(reserved_id, details({{1, 0}})), Level::Frame, "ok", reserved_id},
        {"detail cell that is also a cue",
         frame(opaque_id,
               [](hd::Frame& f) {
                   // Cell (2, 2) appears in both lists. The overlap rule is checked only after
                   // each list is valid on its own.
                   f.native_nearest_cues = {{0, 0}, {2, 2}};
                   f.original_detail_cells = {{1, 1}, {2, 2}};
               }),
         Level::Frame, "Original detail and PNG-nearest policies may not overlap"},
        {"origin moved", frame(opaque_id, [](hd::Frame& f) { f.origin = {0, 1}; }), Level::Frame,
         "HD format 1 preserves the original top-left anchor [0, 0]"},
        {"hash in uppercase",
         frame(opaque_id,
               [](hd::Frame& f) {
                   // The same hash in uppercase is reported as a changed source, so the hash
                   // comparison is case-sensitive.
                   for (char& c : f.source_sha256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
               }),
         Level::Frame, "original source hash changed; regenerate or review this frame"},
        {"missing PNG", frame(opaque_id, [](hd::Frame& f) { f.file = "none.png"; }), Level::Frame,
         "missing asset none.png: No such file or directory"},
        {"PNG outside the pack", frame(opaque_id, [](hd::Frame& f) { f.file = "../INDEX"; }), Level::Frame,
         "asset path must stay inside its root: ../INDEX"},
        {"PNG link out of the pack",
         [this, frame] {
             // The link points at the catalog's INDEX outside the pack folder, so resolving it is
             // refused even though its name looks like a PNG.
             fs::create_symlink(pack_.data().root() / "INDEX", pack_.pack_dir() / "link.png");
             return frame(opaque_id, [](hd::Frame& f) { f.file = "link.png"; })();
         },
         Level::Frame, "asset symlink escapes its root"},
        {"PNG of 32 MiB",
         [this, frame] {
             pack_.pack_file("big.png", {});
             // 33554432 bytes is exactly 32 MiB. A zero-filled file this size is still accepted,
             // so load checks only the size of the PNG here, not its content.
             fs::resize_file(pack_.pack_dir() / "big.png", 33554432);
             return frame(opaque_id, [](hd::Frame& f) { f.file = "big.png"; })();
         },
         Level::Frame, "ok"},
        {"PNG over 32 MiB",
         [this, frame] {
             pack_.pack_file("big.png", {});
             // One byte over 32 MiB is refused by size.
             fs::resize_file(pack_.pack_dir() / "big.png", 33554433);
             return frame(opaque_id, [](hd::Frame& f) { f.file = "big.png"; })();
         },
         Level::Frame, "HD PNG exceeds 32 MiB"},
    };
    // All cases share one fixture and one pack folder. Files a case may leave behind are removed
    // first, so each case starts from the bare pack.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(pack_.pack_dir() / "big.png");
        fs::remove(pack_.pack_dir() / "link.png");
        fs::remove(pack_.pack_dir() / "hd.json");
        // The manifest generator runs here, after cleanup, so any files it makes are the only ones
        // present.
        const hd::HdAssets pack = load(c.manifest());
        std::vector<std::string> expected;
        if (c.message != "ok") {
            // A frame-level warning names sequence "ships", frame 0 and the asset in five hex
            // digits, then ends with "; using original".
            expected.push_back(c.level == Level::Pack ? pack_warning(c.message)
                                                      : fmt::format("HD ships frame 0 ({:05x}): {}; using original",
                                                                    c.asset, c.message));
        } else if (c.level == Level::Pack) {
            // The only accepted pack-level case is the 512-frame sequence with no frames. It loads
            // cleanly but gets the coverage warning for sequence "s".
            expected.push_back("HD s: 0 of 512 frames supplied; uncovered frames use original artwork");
        }
        EXPECT_EQ(pack.warnings, expected);
        const bool frame_rejected = c.level == Level::Frame && c.message != "ok";
        // Only frame-level refusals add to load_rejections. Pack-level refusals drop the whole
        // pack without counting any frame.
        EXPECT_EQ(pack.load_rejections, frame_rejected ? 1u : 0u);
        EXPECT_EQ(pack.registered_count(), c.level == Level::Frame && c.message == "ok" ? 1u : 0u);
    }
}

// A missing pack folder is not an error. The result is empty, has no warnings, and drops the cache
// folder it was given.
TEST_F(HdLoad, WithoutAPackFolderThePackIsEmptyAndSilent) {
    const auto catalog = pack_.data().open();
    const hd::HdAssets pack = hd::HdAssets::load_lazy(pack_.data().root() / "no-such-folder", catalog,
                                                      pack_.data().root() / "cache");
    EXPECT_TRUE(pack.warnings.empty());
    EXPECT_TRUE(pack.replacements.empty());
    EXPECT_EQ(pack.pack_dir, fs::path());
    EXPECT_FALSE(pack.cache_dir);
    EXPECT_EQ(pack.registered_count(), 0u);
    EXPECT_EQ(pack.validated_count(), 0u);
}

// Per sequence: its frame warnings in list order, then its coverage warning
// (which counts every listed entry, accepted or not).
TEST_F(HdLoad, WarningsFollowTheManifestAndFailedFramesKeepTheGameArt) {
    // Catalog pictures exist for frames 1, 3, 6 and 7 of sequence "ships" at 0x200. Frame 4
    // (0x204) has none, so it fails as an unknown asset.
    pack_.picture(0x201, opaque_picture(4, 4));
    pack_.picture(0x203, opaque_picture(4, 4));
    pack_.picture(0x206, opaque_picture(4, 4));
    pack_.picture(0x207, opaque_picture(4, 4));
    hd::Frame stale = pack_.frame(0x203, 3, "ship.png");
    // Changing the first hash character, to either '0' or '1', guarantees the hash differs from
    // the real one.
    stale.source_sha256[0] = stale.source_sha256[0] == '0' ? '1' : '0';
    hd::Frame moved = pack_.frame(0x207, 7, "ship.png");
    moved.origin = {1, 0};
    // Frames are listed as 6, 3, 1, 7, 4. Warnings follow this list order, and the coverage line
    // counts all five listed frames, including the three that were refused.
    const HdManifest manifest{1, "pack",
                              {HdSequence{"ships", 0x200, 8,
                                          {pack_.frame(0x206, 6, "ship.png"), stale, pack_.frame(0x201, 1, "ship.png"),
                                           moved, [] { hd::Frame f; f.frame = 4; return f; }()}},
                               HdSequence{"full", opaque_id, 1, {pack_.frame(opaque_id, 0, "ship.png")}}}};
    const hd::HdAssets pack = load(manifest.text());
    const std::vector<std::string> expected = {
        "HD ships frame 3 (00203): original source hash changed; regenerate or review this frame; using original",
        "HD ships frame 7 (00207): HD format 1 preserves the original top-left anchor [0, 0]; using original",
        "HD ships frame 4 (00204): unknown asset 204; using original",
        "HD ships: 5 of 8 frames supplied; uncovered frames use original artwork",
    };
    EXPECT_EQ(pack.warnings, expected);
    EXPECT_EQ(pack.load_rejections, 3u);
    std::vector<std::uint32_t> ids;
    for (const auto& [id, replacement] : pack.replacements) ids.push_back(id);
    // Replacements come out in ascending id order, not manifest order.
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{opaque_id, 0x201, 0x206}));
    EXPECT_EQ(pack.pack_dir, pack_.pack_dir());
}

// Frames rejected while loading count as rejected; with no frame left to
// derive nothing else is counted.
TEST_F(HdLoad, ValidationCountsFramesRejectedAtLoad) {
    // A default-constructed pack validates to all zeros.
    EXPECT_EQ(hd::HdAssets().validate_all(), (hd::ValidationCounts{0, 0, 0}));
    hd::Frame moved = pack_.frame(opaque_id, 0, "ship.png");
    moved.origin = {0, 1};
    // The PNG is missing, so this frame is refused at load. Together with the moved origin, that
    // accounts for the two in the third count of validate_all.
    hd::Frame missing = pack_.frame(wide_id, 0, "none.png");
    hd::HdAssets pack = load(HdManifest{1, "pack", {HdSequence{"a", opaque_id, 1, {moved}},
                                                   HdSequence{"b", wide_id, 1, {missing}}}}.text());
    EXPECT_EQ(pack.validate_all(), (hd::ValidationCounts{0, 0, 2}));
    EXPECT_EQ(pack.warnings.size(), 2u);
}

// Each replacement keeps only the parts of the game picture its frame policy needs. These are a
// palette for the constraint, a class map for reserved indices, and a retained picture for detail
// cells.
TEST_F(HdLoad, ReplacementsKeepWhatLaterStagesNeedOfTheGamePicture) {
    const HdManifest manifest{
        1, "pack",
        {HdSequence{"opaque", opaque_id, 1,
                    {[&] {
                        hd::Frame f = pack_.frame(opaque_id, 0, "ship.png");
                        f.palette_constraint = hd::PaletteConstraint::OriginalPaintedOrdinaryV1;
                        return f;
                    }()}},
         HdSequence{"reserved", reserved_id, 1, {pack_.frame(reserved_id, 0, "ship.png")}},
         HdSequence{"transparent", transparent_id, 1,
                    {[&] {
                        hd::Frame f = pack_.frame(transparent_id, 0, "ship.png");
                        f.original_detail_cells = {{0, 0}};
                        return f;
                    }()}}}};
    const hd::HdAssets pack = load(manifest.text());
    // The first warning is streamed only when the assertion fails, so an empty list is never
    // indexed.
    ASSERT_TRUE(pack.warnings.empty()) << pack.warnings[0];

    const hd::Replacement& opaque = pack.replacements.at(opaque_id);
    EXPECT_EQ(opaque.frame, manifest.sequences[0].frames[0]);
    EXPECT_FALSE(opaque.class_map);
    ASSERT_TRUE(opaque.original_palette);
    hd::OriginalPalette expected_palette;
    // The expected palette holds indices 1..16, the values opaque_picture writes on a 4 x 4
    // canvas.
    for (std::uint16_t i = 1; i <= 16; ++i) expected_palette.add(i);
    expected_palette.width = 4;
    expected_palette.height = 4;
    EXPECT_EQ(*opaque.original_palette, expected_palette);
    EXPECT_FALSE(opaque.transparent);
    EXPECT_FALSE(opaque.retained);

    const hd::Replacement& reserved = pack.replacements.at(reserved_id);
    // The class map has one byte per pixel. It is zero for ordinary pixels and holds the reserved
    // index 241 at pixel 1.
    std::vector<std::uint8_t> class_map(16, 0);
    class_map[1] = 241;
    EXPECT_EQ(reserved.class_map, class_map);
    EXPECT_FALSE(reserved.original_palette);

    const hd::Replacement& transparent = pack.replacements.at(transparent_id);
    EXPECT_TRUE(transparent.transparent);
    ASSERT_TRUE(transparent.retained);
    // The retained picture keeps the transparent last pixel of the 15-painted fixture.
    EXPECT_EQ(transparent.retained->pixels.back(), assets::transparent);
    EXPECT_FALSE(transparent.class_map);
    for (const auto& [id, replacement] : pack.replacements) {
        EXPECT_FALSE(replacement.validated);
        EXPECT_FALSE(replacement.rejected);
    }

    EXPECT_EQ(pack.retained_bytes, 48u + 16u);
    // The retained 4 x 4 picture costs 32 bytes, which is two bytes per pixel. This matches the 2
    // MiB noted below for a 1024 x 1024 picture.
    EXPECT_EQ(pack.retained_picture_bytes, 32u);
}

// Frames are charged in manifest order; one that does not fit fails, a
// later one that fits is still accepted.
TEST_F(HdLoad, RetainedPicturesShareOneBudget) {
    // The shared limit is 32 MiB. Fifteen big detailed frames charge 30 MiB. The reserved frame
    // would add 2 MiB plus a 1 MiB class map, reaching 33 MiB, so it fails. The last big frame
    // then fits at exactly 32 MiB. The small detailed frame no longer fits. The plain frame
    // retains nothing and is accepted.
    const Bytes big = opaque_picture(1024, 1024);  // retains 2 MiB
    Bytes big_reserved = big;
    // Byte 20 is pixel 0, so a reserved index there forces a 1 MiB class map, one byte per pixel.
    big_reserved[20] = 250;  // and a 1 MiB class map
    pack_.data().add(0x1000, "pics/big.pic", big).add(0x2000, "pics/big_reserved.pic", big_reserved);
    // Catalog ids 0x1001..0x100f all reuse big.pic, giving the "big" sequence and "last big" their
    // own entries with the same content.
    for (std::uint32_t id = 0x1001; id < 0x1010; ++id) pack_.data().line(fmt::format("{:x} {} pics/big.pic", id, big.size()));
    const auto detailed = [](hd::Frame frame) {
        frame.original_detail_cells = {{0, 0}};
        return frame;
    };
    HdSequence bigs{"big", 0x1000, 16, {}};
    // Frame numbers 0..14 of a 16-frame sequence are listed, which is why the coverage warning
    // reads 15 of 16.
    for (std::uint32_t i = 0; i < 15; ++i) bigs.frames.push_back(detailed(synthetic::hd_frame(i, "ship.png", big)));
    const HdManifest manifest{
        1, "pack",
        {bigs,
         HdSequence{"reserved", 0x2000, 1, {detailed(synthetic::hd_frame(0, "ship.png", big_reserved))}},
         HdSequence{"last big", 0x100f, 1, {detailed(synthetic::hd_frame(0, "ship.png", big))}},
         HdSequence{"small", opaque_id, 1, {detailed(pack_.frame(opaque_id, 0, "ship.png"))}},
         HdSequence{"plain", wide_id, 1, {pack_.frame(wide_id, 0, "ship.png")}}}};
    const hd::HdAssets pack = load(manifest.text());
    const std::vector<std::string> expected = {
        "HD big: 15 of 16 frames supplied; uncovered frames use original artwork",
        "HD reserved frame 0 (02000): HD retained Source references exceed combined32 MiB; using original",
        "HD small frame 0 (00100): HD retained Source references exceed combined32 MiB; using original",
    };
    EXPECT_EQ(pack.warnings, expected);
    // The retained totals land exactly on 32 MiB (33554432 bytes). That only happens if the
    // reserved frame was skipped and the later "last big" frame was charged.
    EXPECT_EQ(pack.retained_bytes + pack.retained_picture_bytes, 33554432u);
    // 15 big frames, the last big frame and the plain frame make 17 registrations.
    EXPECT_EQ(pack.registered_count(), 17u);
    EXPECT_TRUE(pack.replacements.contains(0x100f));
    EXPECT_TRUE(pack.replacements.contains(wide_id));
}

}  // namespace
