/*
 * Checks the decoders of three legacy binary formats (level maps, enemy libraries and demo
 * recordings) against bytes built by the synthetic writers, whose bytes() method serialises each
 * editable record. Each format has a table of broken inputs, each paired with the exact message
 * its decoder throws, read back through failure_of. These are followed by valid inputs that must
 * decode field for field. Every table case runs even after an earlier mismatch, and each failure
 * is labelled with its case name.
 */
#include <gtest/gtest.h>

#include "assets/demo.hpp"
#include "assets/enemy_library.hpp"
#include "assets/level.hpp"
#include "synthetic/bytes.hpp"
#include "synthetic/writers.hpp"
#include "test_util.hpp"

namespace {

using synthetic::Bytes;
using synthetic::DemoRecording;
using synthetic::EnemyRecord;
using synthetic::LevelFile;
using synthetic::SpawnRecord;

// Starts from the default, decodable level and applies one change, so each broken case differs
// from a valid file in a single field.
LevelFile level_with(void (*change)(LevelFile&)) {
    LevelFile level;
    change(level);
    return level;
}

TEST(LevelDecode, BrokenLevelsInMessagesOut) {
    Bytes eleven(11, 0);
    // The stored total must equal the file length, and 5412 is the length of an empty level, so
    // 5411 and 5413 both fail. An offset of 5413 points past the end. A count of 65536 is refused
    // as truncated even with 24 bytes of trailing data for every spawn.
    const BytesCase cases[] = {
        {"under 12 bytes", eleven, "truncated 32-bit field"},
        {"total below 5412", level_with([](LevelFile& l) { l.total = 5411; }).bytes(), "invalid map header"},
        {"total not the length", level_with([](LevelFile& l) { l.total = 5413; }).bytes(), "invalid map header"},
        {"longer than total",
         [] {
             // A valid level with one byte appended, so the length no longer matches the stored
             // total.
             auto b = LevelFile{}.bytes();
             b.push_back(0);
             return b;
         }(),
         "invalid map header"},
        {"offset 5413", level_with([](LevelFile& l) { l.spawn_offset = 5413; }).bytes(), "invalid map header"},
        {"count -1", level_with([](LevelFile& l) { l.count = -1; }).bytes(), "invalid map header"},
        {"count beyond file", level_with([](LevelFile& l) { l.count = 1; }).bytes(), "truncated map spawns"},
        {"count 65536",
         level_with([](LevelFile& l) {
             l.count = 65536;
             l.trailing.assign(24 * 65536, 0);
         }).bytes(),
         "truncated map spawns"},
        {"negative tile", level_with([](LevelFile& l) { l.cells[700] = {0x8000, 0}; }).bytes(),
         "invalid tile reference"},
        {"tileset 4", level_with([](LevelFile& l) { l.cells[1349] = {0, 4}; }).bytes(), "invalid tile reference"},
        {"enemy -1", level_with([](LevelFile& l) { l.spawns = {SpawnRecord{}, SpawnRecord{0, -1, 0, 0, 0, 0}}; }).bytes(),
         "invalid enemy library"},
        {"library 4", level_with([](LevelFile& l) { l.spawns = {SpawnRecord{0, 0, 0, 0, 4, 0}}; }).bytes(),
         "invalid enemy library"},
        {"library all bits",
         level_with([](LevelFile& l) { l.spawns = {SpawnRecord{0, 0, 0, 0, 0xFFFFFFFF, 0}}; }).bytes(),
         "invalid enemy library"},
    };
    for (const auto& c : cases) {
        // failure_of turns a thrown error into its message, so the comparison checks the exact
        // text of each refusal.
        EXPECT_EQ(failure_of([&] { assets::LegacyMap::decode(c.bytes); }), c.expected) << c.name;
    }
}

// Tile 0x7FFF passes where 0x8000 fails, and tileset 3 passes where 4 fails, so the edge values
// below sit at the largest accepted values.
TEST(LevelDecode, CellsAndSpawnsInFileOrder) {
    const auto empty = assets::LegacyMap::decode(LevelFile{}.bytes());
    EXPECT_EQ(LevelFile{}.bytes().size(), 5412u);
    // An empty level still holds all 1350 cells, each equal to a default cell.
    EXPECT_EQ(empty.cells, std::vector<assets::LegacyCell>(1350));
    EXPECT_TRUE(empty.spawns.empty());

    LevelFile level;
    level.cells[0] = {0x7FFF, 3};
    level.cells[9] = {12, 1};
    // Library values 3 and 0 lie inside the range that rejects 4. The negative values in other
    // fields must come back unchanged and in file order.
    level.spawns = {{-1, 7, 4, 140, 3, -2}, {5, 0, -1, 0, 0, 9}};
    level.trailing = {1, 2, 3};  // counted in the total, never read
    const auto map = assets::LegacyMap::decode(level.bytes());
    EXPECT_EQ(map.cells[0], (assets::LegacyCell{0x7FFF, 3}));
    EXPECT_EQ(map.cells[9], (assets::LegacyCell{12, 1}));
    EXPECT_EQ(map.spawns, (std::vector<assets::LegacySpawn>{{-1, 7, 4, 140, 3, -2}, {5, 0, -1, 0, 0, 9}}));
}

// Changes one entry of the values array. The cases below use index 19 for the path point count and
// index 22 for the gun count.
EnemyRecord enemy_with(std::size_t value, std::int32_t v) {
    EnemyRecord record;
    record.values[value] = v;
    return record;
}

TEST(EnemyLibrary, BrokenLibrariesInMessagesOut) {
    EnemyRecord bad_name;
    // 0xC3 opens a two-byte UTF-8 sequence that never finishes, so the message points at index 2,
    // the lone lead byte.
    bad_name.name = "AB\xC3";
    // Point counts up to 30 and gun counts up to 24 are accepted by the round trip below, so 31,
    // 25 and -1 each fail. A bad second record makes the whole library fail.
    const BytesCase cases[] = {
        {"one byte", Bytes(1, 0), "truncated enemy library"},
        {"529 bytes", Bytes(529, 0), "truncated enemy library"},
        {"1055 bytes", Bytes(1055, 0), "truncated enemy library"},
        {"name not UTF-8", bad_name.bytes(), "incomplete utf-8 byte sequence from index 2"},
        {"31 points", enemy_with(19, 31).bytes(), "invalid enemy path or guns"},
        {"-1 points", enemy_with(19, -1).bytes(), "invalid enemy path or guns"},
        {"25 guns", enemy_with(22, 25).bytes(), "invalid enemy path or guns"},
        {"-1 guns", enemy_with(22, -1).bytes(), "invalid enemy path or guns"},
        {"second record bad", synthetic::enemy_library({EnemyRecord{}, enemy_with(22, 25)}),
         "invalid enemy path or guns"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failure_of([&] { assets::LegacyEnemy::library(c.bytes); }), c.expected) << c.name;
    }
}

TEST(EnemyLibrary, RecordsKeepEveryField) {
    // An empty input decodes to a library with no records rather than an error.
    EXPECT_TRUE(assets::LegacyEnemy::library({}).empty());

    EnemyRecord full;
    full.name = "ABCDEFGHIJKLMNOP";  // all 16 bytes, no terminator
    // values[i] is -1000 times i, so values[25] becomes -25000. The two counted entries are then
    // set to their largest accepted values, 30 and 24.
    for (std::size_t i = 0; i < full.values.size(); ++i) full.values[i] = -1000 * static_cast<std::int32_t>(i);
    full.values[19] = 30;
    full.values[22] = 24;
    for (std::size_t t = 0; t < full.guns.size(); ++t) {
        // Each gun slot holds 100 * t - g cast to 16 bits, so a swapped table or slot would show
        // up in the comparison.
        for (std::size_t g = 0; g < full.guns[t].size(); ++g) full.guns[t][g] = static_cast<std::int16_t>(100 * t - g);
    }
    for (std::size_t k = 0; k < full.path_x.size(); ++k) {
        full.path_x[k] = static_cast<std::int16_t>(-static_cast<int>(k));
        full.path_y[k] = static_cast<std::int16_t>(0x7FFF - static_cast<int>(k));
    }
    EnemyRecord cut;
    cut.name = std::string("SHIPX\0TAIL", 10);  // a zero byte at position 5 ends the name

    const auto records = assets::LegacyEnemy::library(synthetic::enemy_library({full, cut}));
    ASSERT_EQ(records.size(), 2u);
    const auto& r = records[0];
    EXPECT_EQ(r.name, "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(r.values[0], 0);
    EXPECT_EQ(r.values[25], -25000);
    EXPECT_EQ(r.values[19], 30);
    EXPECT_EQ(r.values[22], 24);
    EXPECT_EQ(r.guns, full.guns);
    EXPECT_EQ(r.path_x, full.path_x);
    EXPECT_EQ(r.path_y, full.path_y);
    EXPECT_EQ(records[1].name, "SHIPX");
    // Decoding the cut record's own bytes with record() must give the same value as the library's
    // second entry.
    EXPECT_EQ(records[1], assets::LegacyEnemy::record(cut.bytes()));
}

// Builds a recording with the given header fields and that many default frames, which the cases
// below use to size the file.
DemoRecording demo_with(std::uint16_t sector, std::uint16_t wave, std::int16_t count, std::size_t frames) {
    DemoRecording demo;
    demo.sector = sector;
    demo.wave = wave;
    demo.count = count;
    demo.frames.resize(frames);
    return demo;
}

TEST(DemoDecode, BrokenRecordingsInMessagesOut) {
    // Sector 2 and wave 8 are accepted below, so sector 3, wave 9 and 0xFFFF fail. A count of 3
    // with only one frame present is refused.
    const BytesCase cases[] = {
        {"empty", {}, "truncated demo"},
        {"11 bytes", Bytes(11, 0), "truncated demo"},
        {"18 bytes", Bytes(18, 0), "truncated demo"},
        {"count -1", demo_with(0, 0, -1, 1).bytes(), "invalid demo frame count"},
        {"count 3 in 24 bytes", demo_with(0, 0, 3, 1).bytes(), "invalid demo frame count"},
        // The frame count is judged before the mission.
        {"count and sector", demo_with(3, 0, 3, 1).bytes(), "invalid demo frame count"},
        {"sector 3", demo_with(3, 0, 0, 0).bytes(), "invalid demo mission"},
        {"wave 9", demo_with(0, 9, 0, 0).bytes(), "invalid demo mission"},
        {"sector all bits", demo_with(0xFFFF, 0, 0, 0).bytes(), "invalid demo mission"},
    };
    for (const auto& c : cases) EXPECT_EQ(failure_of([&] { assets::decode_demo(c.bytes); }), c.expected) << c.name;
}

// The decoded frame count is the smaller of the header count and the frame blocks present. For
// example, count 2 with 1 block gives 1 frame, count 0 with 3 blocks gives 0, and count 2 with 5
// blocks gives 2. Count 3 with 1 block is refused in the broken table.
TEST(DemoDecode, FrameCountIsCappedByTheFile) {
    struct Case {
        std::int16_t count;
        std::size_t blocks_after_header;
        std::size_t frames;
    };
    const Case cases[] = {{0, 0, 0}, {1, 1, 1}, {2, 1, 1}, {0, 3, 0}, {3, 2, 2}, {2, 5, 2}};
    for (const auto& c : cases) {
        const auto demo = assets::decode_demo(demo_with(2, 8, c.count, c.blocks_after_header).bytes());
        EXPECT_EQ(demo.frames.size(), c.frames) << c.count << " " << c.blocks_after_header;
        EXPECT_EQ(demo.sector, 2);
        EXPECT_EQ(demo.wave, 8);
    }
}

TEST(DemoDecode, FramesReadTheirFlagsAndPositions) {
    DemoRecording demo;
    demo.sector = 1;
    demo.wave = 4;
    demo.frames = {{true, false, true, false, -320, 200, -3}, {false, true, false, true, 32767, -32768, 6},
                   {}};
    // Any nonzero flag byte reads as true: 2 and 255 in the first frame, and 1 and 128 in the
    // second. The positions 32767 and -32768 test the 16-bit extremes.
    demo.flag_bytes = {{2, 0, 255, 0}, {0, 1, 0, 128}};
    const auto decoded = assets::decode_demo(demo.bytes());
    EXPECT_EQ(decoded.sector, 1);
    EXPECT_EQ(decoded.wave, 4);
    EXPECT_EQ(decoded.frames, demo.frames);
}

}  // namespace
