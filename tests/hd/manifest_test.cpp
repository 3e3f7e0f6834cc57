/*
 * Checks that hd::read_manifest accepts only exact records and turns each refusal into one fixed
 * message naming the field path, line and column. It also checks that hd::check_pack caps a pack's
 * frames and sequences, and that hd::compact_json writes a frame in a fixed key order that reads
 * back as the same frame. Manifests come either as JSON text, built by with_frame and frame_with,
 * or as structs built from synthetic sequences by manifest_of.
 */
#include "hd/manifest.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/failure.hpp"
#include "synthetic/hd_pack.hpp"

namespace {

// 64 characters, the length of a hex SHA-256 digest, used as every frame's source_sha256.
const std::string sha(64, 'a');

// A manifest of one sequence of one frame whose frame record is `frame`.
std::string with_frame(const std::string& frame) {
    // The sequence declares frame_count 2 but lists one frame, and the "one frame" case still
    // reads as ok, so reading does not compare the two.
    return R"({"format_version":1,"name":"p","sequences":[{"name":"s","base_asset":256,"frame_count":2,"frames":[)" +
           frame + "]}]}";
}

// A frame record holding only the required fields. `extra` is pasted after source_sha256, so it
// must begin with a comma, and `origin` is substituted as raw JSON text.
std::string frame_with(const std::string& extra, const std::string& origin = "[0,0]") {
    return R"({"frame":0,"file":"a.png","logical_width":4,"logical_height":4,"origin":)" + origin +
           R"(,"source_sha256":")" + sha + "\"" + extra + "}";
}

// Optional fields accept null only where they are optional values: crop, atlas_grid and
// palette_constraint. A null description, preserve flag or cue list is refused. Numbers must be
// integers that fit the target, so 1.0 and 1e0 both fail as floating point. Fixed-length arrays
// fail one way when short and another when long.
TEST(HdManifestReading, StrictRecordsRefuseWhatTheyDoNotKnow) {
    // `what` labels a failing case in the test output; `expected` is either "ok" or the exact
    // failure text.
    struct Case {
        std::string what;
        std::string text;
        std::string expected;
    };
    // Reported columns point at the last character read. For "duplicate key", the first 36
    // characters end with the closing quote of the second "format_version", hence column 36; for
    // "negative", `{"format_version":-1` is 20 characters long.
    const Case cases[] = {
        {"minimal manifest", R"({"format_version":1,"name":"p","sequences":[]})", "ok"},
        {"one frame", with_frame(frame_with("")), "ok"},
        {"null crop is absent", with_frame(frame_with(R"(,"crop":null,"atlas_grid":null,"palette_constraint":null)")),
         "ok"},
        {"constraint as a unit object",
         with_frame(frame_with(R"(,"palette_constraint":{"original-painted-ordinary-v1":null})")), "ok"},
        {"largest base asset", R"({"format_version":1,"name":"p","sequences":[{"name":"s","base_asset":4294967295,)"
                               R"("frame_count":1,"frames":[]}]})",
         "ok"},
        {"missing name", R"({"format_version":1,"sequences":[]})", "missing field `name` at line 1 column 34"},
        {"unknown top-level key", R"({"format_version":1,"name":"p","sequences":[],"author":"x"})",
         "unknown field `author`, expected one of `format_version`, `name`, `description`, `sequences` at line 1 "
         "column 54"},
        {"duplicate key", R"({"format_version":1,"format_version":1,"name":"p","sequences":[]})",
         "duplicate field `format_version` at line 1 column 36"},
        {"null description", R"({"format_version":1,"name":"p","description":null,"sequences":[]})",
         "invalid type: null, expected a string for key `description` at line 1 column 49"},
        {"fraction", R"({"format_version":1.0,"name":"p","sequences":[]})",
         "invalid type: floating point `1.0`, expected u32 for key `format_version` at line 1 column 21"},
        {"exponent", R"({"format_version":1e0,"name":"p","sequences":[]})",
         "invalid type: floating point `1.0`, expected u32 for key `format_version` at line 1 column 21"},
        {"negative", R"({"format_version":-1,"name":"p","sequences":[]})",
         "invalid value: integer `-1`, expected u32 for key `format_version` at line 1 column 20"},
        {"above u32", R"({"format_version":4294967296,"name":"p","sequences":[]})",
         "invalid value: integer `4294967296`, expected u32 for key `format_version` at line 1 column 28"},
        {"key Frame", with_frame(R"({"Frame":0})"),
         "unknown field `Frame`, expected one of `frame`, `file`, `logical_width`, `logical_height`, `origin`, "
         "`source_sha256`, `crop`, `atlas_grid`, `preserve_reserved_coverage`, `native_nearest_cues`, "
         "`original_detail_cells`, `palette_constraint` at line 1 column 107"},
        {"null preserve flag", with_frame(frame_with(R"(,"preserve_reserved_coverage":null)")),
         "invalid type: null, expected a boolean for key `sequences[0].frames[0].preserve_reserved_coverage` at line 1 "
         "column 293"},
        {"null cue list", with_frame(frame_with(R"(,"native_nearest_cues":null)")),
         "invalid type: null, expected a sequence"
         " for key `sequences[0].frames[0].native_nearest_cues` at line 1 column 286"},
        {"cue of three numbers", with_frame(frame_with(R"(,"native_nearest_cues":[[1,2,3]])")),
         "trailing characters for key `sequences[0].frames[0].native_nearest_cues[0]` at line 1 column 289"},
        {"origin of one number", with_frame(frame_with("", "[0]")),
         "invalid length 1, expected an array of length 2"
         " for key `sequences[0].frames[0].origin` at line 1 column 173"},
        {"origin beyond i32", with_frame(frame_with("", "[0,2147483648]")),
         "invalid value: integer `2147483648`, expected i32"
         " for key `sequences[0].frames[0].origin[1]` at line 1 column 184"},
        {"crop of three numbers", with_frame(frame_with(R"(,"crop":[0,0,4])")),
         "invalid length 3, expected an array of length 4 for key `sequences[0].frames[0].crop` at line 1 column 273"},
        {"unknown constraint", with_frame(frame_with(R"(,"palette_constraint":"nearest")")),
         "unknown variant `nearest`, expected `original-painted-ordinary-v1`"
         " for key `sequences[0].frames[0].palette_constraint` at "
         "line 1 column 290"},
        {"atlas grid without row", with_frame(frame_with(R"(,"atlas_grid":{"columns":1,"rows":1,"column":0})")),
         "missing field `row` at line 1 column 305"},
        {"not UTF-8", "{\"format_version\":1,\"name\":\"\xff\",\"sequences\":[]}",
         "invalid unicode code point for key `name` at line 1 column 30"},
        {"origin of three numbers", with_frame(frame_with("", "[0,0,0]")),
         "trailing characters for key `sequences[0].frames[0].origin` at line 1 column 177"},
        {"negative frame", with_frame(R"({"frame":-1})"),
         "invalid value: integer `-1`, expected u32 for key `sequences[0].frames[0].frame` at line 1 column 110"},
        {"negative atlas column", with_frame(frame_with(R"(,"atlas_grid":{"columns":-1})")),
         "invalid value: integer `-1`, expected u32"
         " for key `sequences[0].frames[0].atlas_grid.columns` at line 1 column 286"},
        {"second sequence's frame count",
         R"({"format_version":1,"name":"p","sequences":[{"name":"a","base_asset":1,"frame_count":1,"frames":[]},)"
         R"({"name":"b","base_asset":2,"frame_count":"2","frames":[]}]})",
         "invalid type: string \"2\", expected u32 for key `sequences[1].frame_count` at line 1 column 144"},
        // Every record is an object; the array form of each is refused.
        {"manifest as an array", R"([1,"p","",[]])",
         "invalid type: sequence, expected struct HdManifest at line 1 column 0"},
        {"sequence as an array", R"({"format_version":1,"name":"p","sequences":[["s",256,1,[]]]})",
         "invalid type: sequence, expected struct HdSequence for key `sequences[0]` at line 1 column 44"},
        {"frame as an array", with_frame(R"([0,"a.png",4,4,[0,0],")" + sha + "\"]"),
         "invalid type: sequence, expected struct HdFrame for key `sequences[0].frames[0]` at line 1 column 99"},
        {"atlas grid as an array", with_frame(frame_with(R"(,"atlas_grid":[1,1,0,0])")),
         "invalid type: sequence, expected struct AtlasGrid"
         " for key `sequences[0].frames[0].atlas_grid` at line 1 column 273"},
        {"constraint as an array", with_frame(frame_with(R"(,"palette_constraint":["original-painted-ordinary-v1"])")),
         "expected value for key `sequences[0].frames[0].palette_constraint` at line 1 column 282"},
        {"second document", R"({"format_version":1,"name":"p","sequences":[]} {})",
         "trailing characters at line 1 column 48"},
    };
    for (const auto& c : cases) {
        // The "ok" cases rely on failure_of giving "ok" when read_manifest returns without
        // failing.
        EXPECT_EQ(failure_of([&] { hd::read_manifest(c.text); }), c.expected) << c.what;
    }
}

TEST(HdManifestReading, OptionalFieldsTakeTheirDefaults) {
    // An explicit null crop reads the same as a missing one.
    const hd::Manifest manifest = hd::read_manifest(with_frame(frame_with(R"(,"crop":null)")));
    ASSERT_EQ(manifest.sequences.size(), 1u);
    EXPECT_EQ(manifest.description, "");
    const hd::Frame& frame = manifest.sequences[0].frames.at(0);
    EXPECT_FALSE(frame.crop);
    EXPECT_FALSE(frame.atlas_grid);
    EXPECT_FALSE(frame.preserve_reserved_coverage);
    EXPECT_TRUE(frame.native_nearest_cues.empty());
    EXPECT_TRUE(frame.original_detail_cells.empty());
    EXPECT_FALSE(frame.palette_constraint);
}

// A default frame with only its number set, enough for the frame-count rules.
hd::Frame frame_number(std::uint32_t n) {
    hd::Frame frame;
    frame.frame = n;
    return frame;
}

// A sequence named "s" whose frames are numbered 0 to count - 1, matching its frame_count.
synthetic::HdSequence full_sequence(std::uint32_t base, std::uint32_t count) {
    synthetic::HdSequence sequence{"s", base, count, {}};
    for (std::uint32_t i = 0; i < count; ++i) sequence.frames.push_back(frame_number(i));
    return sequence;
}

// Copies each synthetic sequence into a manifest at format version 1, leaving the manifest name at
// its default.
hd::Manifest manifest_of(const std::vector<synthetic::HdSequence>& sequences) {
    hd::Manifest manifest;
    manifest.format_version = 1;
    for (const auto& s : sequences) manifest.sequences.push_back({s.name, s.base_asset, s.frame_count, s.frames});
    return manifest;
}

TEST(HdPackRules, FrameLimitsOfAPack) {
    std::vector<synthetic::HdSequence> sequences;
    // 32 sequences of 512 frames at disjoint base assets (0, 512, 1024, ...) make 32 x 512 = 16384
    // frames.
    for (std::uint32_t i = 0; i < 32; ++i) sequences.push_back(full_sequence(i * 512, 512));
    EXPECT_EQ(failure_of([&] { hd::check_pack(manifest_of(sequences)); }), "ok");  // 16384 frames
    // One more frame, 16385 in all, passes the frame cap.
    sequences.push_back(full_sequence(32 * 512, 1));
    EXPECT_EQ(failure_of([&] { hd::check_pack(manifest_of(sequences)); }), "too many HD frames");

    // 8192 sequences with frame_count 1 and no frames. All of them share base asset 0, and the
    // pack is still accepted.
    std::vector<synthetic::HdSequence> empty(8192, synthetic::HdSequence{"s", 0, 1, {}});
    EXPECT_EQ(failure_of([&] { hd::check_pack(manifest_of(empty)); }), "ok");
    // The 8193rd sequence passes the sequence cap.
    empty.push_back(empty.back());
    EXPECT_EQ(failure_of([&] { hd::check_pack(manifest_of(empty)); }), "too many HD sequences");
}

// Required keys are written in a fixed order, and crop is always written, as null when unset. The
// other optional fields appear only when they carry a value.
TEST(HdFrameCompactJson, KeysInFixedOrderAndPoliciesOnlyWhenSet) {
    hd::Frame frame;
    frame.frame = 3;
    frame.file = "dir/a \"b\".png";
    frame.logical_width = 16;
    frame.logical_height = 8;
    frame.origin = {0, -1};
    frame.source_sha256 = "ab";
    const std::string required =
        R"({"frame":3,"file":"dir/a \"b\".png","logical_width":16,"logical_height":8,"origin":[0,-1],)"
        R"("source_sha256":"ab","crop":null)";
    // Quotes inside the file name come out escaped as \".
    EXPECT_EQ(hd::compact_json(frame), required + "}");

    frame.preserve_reserved_coverage = false;
    // A preserve flag set to false is written just as if it were unset.
    EXPECT_EQ(hd::compact_json(frame), required + "}");

    frame.crop = std::array<std::uint32_t, 4>{1, 2, 3, 4};
    // The four numbers fill columns, rows, column and row in that order, as the expected text
    // shows.
    frame.atlas_grid = hd::AtlasGrid{4, 2, 3, 1};
    frame.preserve_reserved_coverage = true;
    frame.native_nearest_cues = {{1, 2}, {3, 4}};
    frame.original_detail_cells = {{5, 6}};
    frame.palette_constraint = hd::PaletteConstraint::OriginalPaintedOrdinaryV1;
    const std::string full =
        R"({"frame":3,"file":"dir/a \"b\".png","logical_width":16,"logical_height":8,"origin":[0,-1],)"
        R"("source_sha256":"ab","crop":[1,2,3,4],"atlas_grid":{"columns":4,"rows":2,"column":3,"row":1},)"
        R"("preserve_reserved_coverage":true,"native_nearest_cues":[[1,2],[3,4]],"original_detail_cells":[[5,6]],)"
        R"("palette_constraint":"original-painted-ordinary-v1"})";
    // With every optional field set, all of them follow crop in the same fixed order.
    EXPECT_EQ(hd::compact_json(frame), full);
    // The compact form reads back as the same frame.
    EXPECT_EQ(core::json::from_json<hd::Frame>(full), frame);
}

}  // namespace
