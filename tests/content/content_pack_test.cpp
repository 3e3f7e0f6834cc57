/*
 * Checks ContentPack::from_json, the reader for a whole content pack as JSON. Each refusal must
 * throw core::Error whose text names the fault and the line and column where reading stopped.
 * Empty forms must equal a default pack, and lists must keep file order with IDs left unchecked.
 * Very deep input must end in an error rather than a crash.
 */
#include "content/content_pack.hpp"

#include <string>

#include <gtest/gtest.h>

#include "core/error.hpp"

namespace {

using content::ContentPack;

// Returns a fixed sentinel when reading succeeds, so a case that expects an error shows a clear
// mismatch instead of an empty string.
std::string read_error(const std::string& text) {
    try {
        ContentPack::from_json(text);
        return "read without error";
    } catch (const core::Error& error) {
        return error.what();
    }
}

// The eight top-level keys the reader accepts, in the order its unknown-field message lists them;
// case matters, so "Music" is refused.
const std::string pack_keys =
    "one of `music`, `sounds`, `weapons`, `items`, `enemies`, `missions`, `campaigns`, `overrides`";
// A complete sound in object form, and the shared start of a weapon object ending in a comma so
// that each case appends its own behavior, target and closing brace.
const std::string sound = R"({"id":"m:s","name":"Boom","file":"boom.wav"})";
const std::string weapon_head = R"({"id":"m:w","name":"Gun","damage":1,"speed":2,"cooldown":3,)";

// Among the cases: an empty file stops at column 0; a byte-order mark is not skipped; a pack may
// also be an array of its lists, so a ninth list is trailing text; a record may be an array of its
// values in order, and one longer than the record is trailing text; a whole number beyond u64 is
// read as floating point and refused by type; and 200 levels of brackets fail as a type mismatch
// where an ID string is expected, not by depth.
TEST(ContentPackFromJson, RefusalsNameTheFaultAndWhereReadingStopped) {
    struct Case {
        const char* what;
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"empty file", "", "EOF while parsing a value at line 1 column 0"},
        {"only whitespace", " \n\t", "EOF while parsing a value at line 2 column 1"},
        {"byte-order mark", "\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
        {"second object", "{} {}", "trailing characters at line 1 column 4"},
        {"character after", "{}\n;", "trailing characters at line 2 column 1"},
        {"string", R"("pack")", R"(invalid type: string "pack", expected struct ContentPack at line 1 column 6)"},
        {"number", "12", "invalid type: integer `12`, expected struct ContentPack at line 1 column 2"},
        {"null", "null", "invalid type: null, expected struct ContentPack at line 1 column 4"},
        {"boolean", "false", "invalid type: boolean `false`, expected struct ContentPack at line 1 column 5"},
        {"unknown key", R"({"Music":[]})", "unknown field `Music`, expected " + pack_keys + " at line 1 column 8"},
        {"duplicate key", R"({"sounds":[],
 "sounds":[]})", "duplicate field `sounds` at line 2 column 9"},
        {"null list", R"({"weapons":null})", "invalid type: null, expected a sequence at line 1 column 15"},
        {"list as object", R"({"items":{}})", "invalid type: map, expected a sequence at line 1 column 9"},
        {"nine lists", "[[],[],[],[],[],[],[],[],[]]", "trailing characters at line 1 column 26"},
        {"missing field in second element", R"({"sounds":[)" + sound + R"(,{"id":"m:t","name":"Bang"}]})",
         "missing field `file` at line 1 column 81"},
        {"record array too short", R"({"sounds":[["m:s","Boom"]]})",
         "invalid length 2, expected struct SoundDef with 7 elements at line 1 column 24"},
        {"record array too long", R"({"music":[["m:t","Theme","t.mus",true,1]]})",
         "trailing characters at line 1 column 39"},
        {"item array stops before price", R"({"items":[["m:i","Ammo"]]})",
         "invalid length 3, expected struct ItemDef with 14 elements at line 1 column 23"},
        {"enemy empty array", R"({"enemies":[[]]})",
         "invalid length 0, expected struct EnemyDef with 14 elements at line 1 column 13"},
        {"record as string", R"({"campaigns":["m:c"]})",
         R"(invalid type: string "m:c", expected struct CampaignDef at line 1 column 19)"},
        {"unsigned negative", R"({"sounds":[["m:s","Boom","b.wav",1,1,1,-1]]})",
         "invalid value: integer `-1`, expected u32 at line 1 column 41"},
        {"signed too wide", R"({"sounds":[["m:s","Boom","b.wav",2147483648]]})",
         "invalid value: integer `2147483648`, expected i32 at line 1 column 43"},
        {"fraction", R"({"sounds":[["m:s","Boom","b.wav",1,1,128.0]]})",
         "invalid type: floating point `128.0`, expected i32 at line 1 column 42"},
        {"u64 too wide", R"({"missions":[["m:m","M",null,18446744073709551616]]})",
         "invalid type: floating point `1.8446744073709552e19`, expected u64 at line 1 column 49"},
        {"null where not optional", R"({"enemies":[{"id":"m:e","name":"E","health":null}]})",
         "invalid type: null, expected i32 at line 1 column 48"},
        {"null flag", R"({"music":[{"id":"m:t","name":"T","file":"t.mus","looping":null}]})",
         "invalid type: null, expected a boolean at line 1 column 62"},
        {"id as number", R"({"overrides":[7]})", "invalid type: integer `7`, expected a string at line 1 column 15"},
        {"unknown behaviour", R"({"weapons":[)" + weapon_head + R"("behavior":"energy-grab","target":"air"}]})",
         "unknown variant `energy-grab`, expected one of `straight`, `homing`, `beam`, `spread`, `bomb`, "
         "`energy_grab`, `scripted` at line 1 column 95"},
        {"offset of three numbers", R"({"weapons":[)" + weapon_head + R"("behavior":"beam","target":"all","offsets":[[1,2,3]]}]})",
         "trailing characters at line 1 column 121"},
        {"offset of one number", R"({"weapons":[)" + weapon_head + R"("behavior":"beam","target":"all","offsets":[[1]]}]})",
         "invalid length 1, expected a tuple of size 2 at line 1 column 117"},
        {"art without height", R"({"campaigns":[{"id":"m:c","name":"C","missions":[],"art":{"logical_width":8}}]})",
         "missing field `logical_height` at line 1 column 75"},
        {"unknown tile key", R"({"missions":[{"id":"m:m","name":"M","duration":1,"tiles":[{"art":[null,null,null,32,32],"hp":1}]}]})",
         "unknown field `hp`, expected one of `art`, `health`, `reward`, `destroyed` at line 1 column 92"},
        {"invalid UTF-8", "{\"overrides\":[\"m:\xC3\x28\"]}", "invalid unicode code point at line 1 column 20"},
        {"lone surrogate", R"({"overrides":["m:\ud800"]})", "unexpected end of hex escape at line 1 column 24"},
        {"deep nesting stays a type error", R"({"overrides":)" + std::string(200, '[') + std::string(200, ']') + "}",
         "invalid type: sequence, expected a string at line 1 column 14"},
        {"trailing comma", R"({"overrides":[],})", "trailing comma at line 1 column 17"},
    };
    // The case's short label identifies a failure, since several texts are long.
    for (const auto& c : cases) EXPECT_EQ(read_error(c.text), c.message) << c.what;
}

TEST(ContentPackFromJson, EmptyFormsAndSurroundingWhitespace) {
    // An empty object, an empty array, whitespace-wrapped braces, one empty list and the array
    // form with all eight lists empty each read as a default pack.
    for (const char* text : {"{}", "[]", " \t\r\n{}\r\n\t ", R"({"weapons":[]})", "[[],[],[],[],[],[],[],[]]"}) {
        EXPECT_EQ(ContentPack::from_json(text), ContentPack{}) << text;
    }
}

// Overrides keep their order and duplicates, and from_json does not validate IDs; the array-form
// sound stops after file and takes defaults for the rest, pitch 128 among them, and music looping
// defaults to true.
TEST(ContentPackFromJson, ListsKeepFileOrderAndIdsStayUnchecked) {
    const auto pack = ContentPack::from_json(
        R"({"overrides":["Words With Capitals","base:b","base:b"],)"
        R"("sounds":[)" + sound + R"(,["m:a","Air","a.wav"]],"music":[["m:t","Theme","t.mus"]]})");
    ASSERT_EQ(pack.overrides.size(), 3u);
    EXPECT_EQ(pack.overrides[0].str(), "Words With Capitals");
    EXPECT_FALSE(pack.overrides[0].is_valid());
    ASSERT_EQ(pack.sounds.size(), 2u);
    EXPECT_EQ(pack.sounds[0].id.str(), "m:s");
    EXPECT_EQ(pack.sounds[1].file, "a.wav");
    EXPECT_EQ(pack.sounds[1].pitch, 128);
    ASSERT_EQ(pack.music.size(), 1u);
    EXPECT_TRUE(pack.music[0].looping);
}

TEST(ContentPackFromJson, ArbitrarilyDeepInputFailsWithoutExhaustingTheStack) {
    // The reader must report the type mismatch within the first few bytes rather than descend a
    // million levels, as the column in the message shows.
    const std::string deep = std::string(1'000'000, '[');
    EXPECT_EQ(read_error(deep), "invalid type: sequence, expected a string at line 1 column 3");
    // Unclosed nested objects inside the overrides list need only fail in some way; the check
    // asserts just that no pack comes back.
    const std::string deep_objects = R"({"overrides":[)" + std::string(500'000, '{');
    EXPECT_NE(read_error(deep_objects), "read without error");
}

}  // namespace
