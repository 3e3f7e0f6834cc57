/*
 * Tests the pilot save format: the exact JSON text Pilot::to_json writes, what Pilot::from_json
 * accepts, and the messages it refuses input with. It also covers saving and loading through real
 * files. full_pilot fills every field with edge values, and its serialised form must equal
 * full_text byte for byte. Variant inputs are built as compact JSON from default_entries through
 * object_of and with, and read_error collects the message each one is refused with. The file tests
 * work in a temporary directory and check the errors inspect_load raises both before and after it
 * reads a file.
 */
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/error.hpp"
#include "core/read_file.hpp"
#include "persistence/pilot.hpp"
#include "persistence/pilot_load.hpp"
#include "pilot_fixture.hpp"
#include "support/failure.hpp"
#include "synthetic/game_data.hpp"

namespace {

using persistence::Pilot;
using pilot_test::id;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Exact output for Pilot::make_default: two-space indentation, keys in the struct's field order,
// and no trailing newline.
constexpr std::string_view default_text = R"({
  "version": 1,
  "name": "Pilot",
  "callsign": "MORVAY",
  "credits": 0,
  "difficulty": 2,
  "inventory": {
    "base:energy": 100,
    "base:forward_guns": 1
  },
  "super_shield_reserves": [],
  "shield_recharge_ticks": 0,
  "selected": null,
  "completed": [],
  "mission": "base:sector_1_wave_1",
  "mods": [],
  "script_state": {},
  "script_rng": {},
  "legacy_progress": null
})";

// Sets every field to a value that stresses serialisation: insertion order differs from sorted
// order, numbers sit at type limits, and JSON values are nested.
Pilot full_pilot() {
    Pilot pilot = Pilot::make_default();
    pilot.name = "Ada \"Ace\" Lind\xC3\xA9n";
    pilot.callsign = "ZX/9";
    // The largest u32; the refusal cases show that 4294967296 is rejected.
    pilot.credits = 4294967295;
    pilot.difficulty = 3;
    // Inserted out of key order; full_text lists the inventory sorted, so mod:zeta comes last.
    pilot.inventory = {{id("mod:zeta"), 7}, {id("base:super_shield"), 60}, {id("base:turret"), 1}};
    pilot.super_shield_reserves = {100, 40};
    pilot.shield_recharge_ticks = 96;
    pilot.selected = id("base:turret");
    // completed and mods are written in insertion order (wave 2 before wave 1, zed before alpha),
    // unlike the keyed maps.
    pilot.completed = {id("base:sector_1_wave_2"), id("base:sector_1_wave_1")};
    pilot.mission = id("base:sector_1_wave_3");
    pilot.mods = {pilot_test::pin("zed", "2.0.0-rc.1", "ff"), pilot_test::pin("alpha", "1.0.0", "0123")};
    using core::json::Array;
    using core::json::Object;
    // Object keys come out sorted (a, n, z), and integers and doubles stay distinct: -2 versus
    // 0.25 and 1.5.
    pilot.script_state["mod/b.rhai"] =
        Object{{"z", 1.5}, {"a", Array{std::int64_t{-2}, 0.25, "x", Object{}, Array{}}}, {"n", core::json::Null{}}};
    pilot.script_state["mod/a.rhai"] = true;
    // The smallest 32-bit signed value, written as -2147483648 in full_text.
    pilot.script_rng["mod/b.rhai"] = simulation::LegacyRng{-2147483647 - 1};
    pilot.script_rng["mod/a.rhai"] = simulation::LegacyRng{12345};
    // Positional values in the order of full_text's legacy_progress keys: portrait, sector, waves,
    // difficulties, training, training_completed.
    pilot.legacy_progress = persistence::LegacyProgress{-3, 1, {8, 2, 0}, {1, 2, 3, 0}, true, false};
    return pilot;
}

constexpr std::string_view full_text = R"({
  "version": 1,
  "name": "Ada \"Ace\" Lindén",
  "callsign": "ZX/9",
  "credits": 4294967295,
  "difficulty": 3,
  "inventory": {
    "base:super_shield": 60,
    "base:turret": 1,
    "mod:zeta": 7
  },
  "super_shield_reserves": [
    100,
    40
  ],
  "shield_recharge_ticks": 96,
  "selected": "base:turret",
  "completed": [
    "base:sector_1_wave_2",
    "base:sector_1_wave_1"
  ],
  "mission": "base:sector_1_wave_3",
  "mods": [
    {
      "id": "zed",
      "version": "2.0.0-rc.1",
      "hash": "ff"
    },
    {
      "id": "alpha",
      "version": "1.0.0",
      "hash": "0123"
    }
  ],
  "script_state": {
    "mod/a.rhai": true,
    "mod/b.rhai": {
      "a": [
        -2,
        0.25,
        "x",
        {},
        []
      ],
      "n": null,
      "z": 1.5
    }
  },
  "script_rng": {
    "mod/a.rhai": {
      "seed": 12345
    },
    "mod/b.rhai": {
      "seed": -2147483648
    }
  },
  "legacy_progress": {
    "portrait": -3,
    "sector": 1,
    "waves": [
      8,
      2,
      0
    ],
    "difficulties": [
      1,
      2,
      3,
      0
    ],
    "training": true,
    "training_completed": false
  }
})";

// The default text must also read back as an equal pilot.
TEST(PilotFile, DefaultPilotIsTheFixedTwentyLineText) {
    const std::string text = Pilot::make_default().to_json();
    EXPECT_EQ(text, default_text);
    EXPECT_EQ(Pilot::from_json(text), Pilot::make_default());
}

// Writing again after reading back must give the same text, so the format is stable across round
// trips.
TEST(PilotFile, EveryFieldRoundTripsByteForByte) {
    const Pilot pilot = full_pilot();
    const std::string text = pilot.to_json();
    EXPECT_EQ(text, full_text);
    const Pilot back = Pilot::from_json(text);
    EXPECT_EQ(back, pilot);
    EXPECT_EQ(back.to_json(), text);
}

// The clone's inventory, a nested script_state object and a mod hash are all changed, and the
// original must still equal a fresh full_pilot. So clone copies nested JSON rather than sharing
// it.
TEST(PilotFile, CloneIsIndependent) {
    const Pilot original = full_pilot();
    Pilot copy = original.clone();
    copy.inventory.clear();
    // The pointer is used unchecked because full_pilot stores an Object under this key.
    copy.script_state["mod/b.rhai"].get_if<core::json::Object>()->clear();
    copy.mods.front().hash = "00";
    EXPECT_EQ(original, full_pilot());
}

// The default file's entries as (key, value text), to build variants.
using Entries = std::vector<std::pair<std::string, std::string>>;

// Raw value text per key, in the same order as default_text.
Entries default_entries() {
    return {{"version", "1"},
            {"name", R"("Pilot")"},
            {"callsign", R"("MORVAY")"},
            {"credits", "0"},
            {"difficulty", "2"},
            {"inventory", R"({"base:energy":100,"base:forward_guns":1})"},
            {"super_shield_reserves", "[]"},
            {"shield_recharge_ticks", "0"},
            {"selected", "null"},
            {"completed", "[]"},
            {"mission", R"("base:sector_1_wave_1")"},
            {"mods", "[]"},
            {"script_state", "{}"},
            {"script_rng", "{}"},
            {"legacy_progress", "null"}};
}

// Compact JSON with no whitespace. Values are pasted in unquoted and keys are not escaped, so
// callers must pass valid JSON text. A comma is added whenever something follows the opening
// brace.
std::string object_of(const Entries& entries) {
    std::string text = "{";
    for (const auto& [key, value] : entries) {
        if (text.size() > 1) text += ',';
        text += '"' + key + "\":" + value;
    }
    return text + "}";
}

// The default entries with `key` set to `value` (appended when new, removed
// when empty).
std::string with(const std::string& key, const std::string& value) {
    Entries entries = default_entries();
    // Looks up the entry by its key (the pair's first member).
    const auto found = std::ranges::find(entries, key, &Entries::value_type::first);
    if (found == entries.end()) {
        // A new key goes last, so it follows every known field.
        entries.emplace_back(key, value);
    } else if (value.empty()) {
        entries.erase(found);
    } else {
        found->second = value;
    }
    return object_of(entries);
}

// Returns the message Pilot::from_json fails with for this text.
std::string read_error(const std::string& text) {
    return failure_of([&] { Pilot::from_json(text); });
}

// Drops the five optional keys; their absence must read as the default pilot's values (empty
// reserves, zero ticks, no selection, no generators, no legacy progress).
TEST(PilotReader, OptionalKeysTakeTheirAbsentValues) {
    Entries entries = default_entries();
    std::erase_if(entries, [](const auto& entry) {
        return entry.first == "super_shield_reserves" || entry.first == "shield_recharge_ticks" ||
               entry.first == "selected" || entry.first == "script_rng" || entry.first == "legacy_progress";
    });
    EXPECT_EQ(Pilot::from_json(object_of(entries)), Pilot::make_default());
}

// Covers inputs the reader takes because only later validation could reject them: an unknown
// version, a mission id without a colon, and duplicate keys inside maps.
TEST(PilotReader, AcceptsWhatOnlyValidationJudges) {
    EXPECT_EQ(Pilot::from_json(with("version", "2")).version, 2u);
    // Within a map a repeated key keeps the later value (2). A repeated top-level field or seed is
    // refused instead.
    EXPECT_EQ(Pilot::from_json(with("inventory", R"({"x":1,"x":2})")).inventory.at(id("x")), 2u);
    EXPECT_EQ(Pilot::from_json(with("mission", R"("no colon")")).mission, id("no colon"));
    const Pilot keeps_later = Pilot::from_json(with("script_state", R"({"k":1,"k":{"b":2,"a":1}})"));
    // The later value wins for the whole entry, and its keys are written sorted.
    EXPECT_EQ(core::json::to_compact(keeps_later.script_state), R"({"k":{"a":1,"b":2}})");
    // Generators skip keys they do not know; progress also reads as an array.
    const Pilot pilot = Pilot::from_json(with("script_rng", R"({"m/a":{"note":[1],"seed":-5}})"));
    EXPECT_EQ(pilot.script_rng.at("m/a").seed, -5);
    // The six positional elements fill the struct in field order.
    const Pilot progress = Pilot::from_json(with("legacy_progress", "[7,2,[1,2,3],[0,1,2,3],false,true]"));
    EXPECT_EQ(progress.legacy_progress, (persistence::LegacyProgress{7, 2, {1, 2, 3}, {0, 1, 2, 3}, false, true}));
}

// One refused input and the expected start of its error message.
struct Refusal {
    std::string text;
    std::string error;  // the start of the message
};

class PilotReaderRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(PilotReaderRefusal, NamesTheFault) {
    // Only the start is matched, so detail such as position information after it does not matter.
    EXPECT_THAT(read_error(GetParam().text), StartsWith(GetParam().error));
}

// Every legacy_progress field except training_completed.
const std::string progress_without_flag = R"({"portrait":0,"sector":0,"waves":[0,0,0],"difficulties":[0,0,0,0],)"
                                          R"("training":false})";

// Removing a required key gives "missing field". A null in an optional field is still refused,
// because only absence takes the default.
INSTANTIATE_TEST_SUITE_P(
    Cases, PilotReaderRefusal,
    ::testing::Values(
        Refusal{with("script_state", ""), "missing field `script_state`"},
        Refusal{with("completed", ""), "missing field `completed`"},
        Refusal{with("mods", ""), "missing field `mods`"},
        Refusal{with("version", ""), "missing field `version`"},
        Refusal{with("super_shield_reserves", "null"), "invalid type: null, expected a sequence"},
        Refusal{with("mission", "null"), "invalid type: null, expected a string"},
        Refusal{with("comment", R"("hi")"),
                "unknown field `comment`, expected one of `version`, `name`, `callsign`, `credits`, `difficulty`, "
                "`inventory`, `super_shield_reserves`, `shield_recharge_ticks`, `selected`, `completed`, `mission`, "
                "`mods`, `script_state`, `script_rng`, `legacy_progress`"},
        Refusal{object_of(default_entries()).insert(1, R"("credits":1,)"), "duplicate field `credits`"},
        Refusal{object_of(default_entries()) + " x", "trailing characters"},
        Refusal{R"([1,"Pilot","MORVAY",0,2,{},[],0,null,[],"m:a",[],{}])",
                "invalid type: sequence, expected struct Pilot"},
        Refusal{with("credits", "4294967296"), "invalid value: integer `4294967296`, expected u32"},
        Refusal{with("difficulty", "-1"), "invalid value: integer `-1`, expected u32"},
        Refusal{with("credits", "1.0"), "invalid type: floating point `1.0`, expected u32"},
        Refusal{with("inventory", R"({"a:b":-1})"), "invalid value: integer `-1`, expected u32"},
        Refusal{with("script_rng", R"({"m/a":{}})"), "missing field `seed`"},
        Refusal{with("script_rng", R"({"m/a":{"seed":1,"seed":2}})"), "duplicate field `seed`"},
        Refusal{with("mods", R"([{"id":"a","version":"1"}])"), "missing field `hash`"},
        Refusal{with("legacy_progress", progress_without_flag), "missing field `training_completed`"},
        Refusal{with("legacy_progress", "[0,0,[0,0,0],[0,0,0,0],false]"),
                "invalid length 5, expected struct LegacyProgress with 6 elements"},
        Refusal{with("legacy_progress", R"("x")"), "invalid type: string \"x\", expected struct LegacyProgress"},
        Refusal{"", "EOF while parsing a value"}));

// ---- Files -------------------------------------------------------------------

TEST(PilotFileSave, WritesTheFileFormAndReadsBackEqual) {
    // The data subdirectory is not created here, so save must create it.
    const synthetic::TempDir dir;
    const auto path = dir.path() / "data" / "pilot-0000.json";
    Pilot pilot = full_pilot();
    // Keys out of order and no selection, to check the file form of a null selected.
    pilot.inventory = {{id("z:last"), 1}, {id("base:super_shield"), 5}, {id("a:first"), 2}};
    pilot.selected.reset();
    pilot.save(path);
    EXPECT_EQ(core::read_text_file(path), pilot.to_json());
    // Loading through the registry with the pilot's own mods must give back an equal pilot.
    EXPECT_EQ(Pilot::inspect_load(path, pilot_test::game_registry(), pilot.mods).pilot, pilot);
}

// A directory sitting at the target path makes the replace fail.
TEST(PilotFileSave, PassesTheWriteErrorOnAndKeepsTheTarget) {
    const synthetic::TempDir dir;
    const auto path = dir.path() / "pilot-0000.json";
    std::filesystem::create_directory(path);
    try {
        Pilot::make_default().save(path);
        FAIL();
    } catch (const core::Error& error) {
        // The first link in the error chain names the target.
        EXPECT_EQ(error.chain().front(), "cannot atomically replace " + path.string());
    }
    EXPECT_TRUE(std::filesystem::is_directory(path));
    // The target directory is still the only entry, so the failed save leaves no temporary file
    // behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(PilotFileRead, RefusesWhatCannotBeAPilotBeforeReadingIt) {
    const synthetic::TempDir dir;
    const content::Registry registry = pilot_test::game_registry();
    const auto error_of = [&](const std::filesystem::path& path) {
        // No mods are pinned; every case fails before mods would matter.
        return failure_of([&] { Pilot::inspect_load(path, registry, {}); });
    };

    // Each failure names the file.
    const auto absent = dir.path() / "absent.json";
    EXPECT_EQ(error_of(absent), absent.string() + ": No such file or directory");
    EXPECT_EQ(error_of(dir.path()), dir.path().string() + ": Is a directory");
    const auto fifo = dir.path() / "pipe.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO is refused with EINVAL's message instead of blocking on a read.
    EXPECT_EQ(error_of(fifo), fifo.string() + ": Invalid argument");

    // A sparse file: its size is refused before anything is read.
    const auto huge = dir.path() / "huge.json";
    // One space, then extended with resize_file. The file stays sparse, so the size check is
    // tested without writing 64 MiB.
    std::ofstream(huge).put(' ');
    std::filesystem::resize_file(huge, 64 * 1024 * 1024 + 1);
    EXPECT_EQ(error_of(huge), huge.string() + ": pilot file exceeds 64 MiB");
    std::filesystem::resize_file(huge, 64 * 1024 * 1024);
    // At exactly 64 MiB the file is read. The leading space is skipped and the first zero byte at
    // column 2 fails the parse, so the limit is inclusive.
    EXPECT_EQ(error_of(huge), "expected value at line 1 column 2");  // read, then parsed
}

}  // namespace
