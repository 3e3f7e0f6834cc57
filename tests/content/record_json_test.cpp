/*
 * Checks the JSON codecs of the content records. Each record must read back unchanged from
 * compact, pretty and array forms, where the array form lists values in field declaration order.
 * Absent keys and short arrays take defaults while output writes every field, and refusals must
 * name the fault and its position. Art's own output is checked byte for byte, and ContentId is
 * checked as a value, an optional, a list element and a map key inside a caller's object.
 */
#include <functional>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "content/record_json.hpp"
#include "core/error.hpp"
#include "core/json.hpp"

// Designated initializers leave the other members at their defaults on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using namespace content;
namespace json = core::json;

// The array form of a record: its values in declaration order.
template <typename T>
std::string array_form(const T& record) {
    // Builds the array form by walking json::Record<T>::fields, a tuple of field descriptors; each
    // descriptor's codec writes the member it points to.
    std::string out;
    json::Writer writer(out);
    writer.begin_array();
    // The comma fold runs the writes left to right, so values appear in the tuple's order, which
    // the reader expects by position.
    std::apply([&](const auto&... field) {
        (std::remove_cvref_t<decltype(field)>::codec::write(writer, record.*field.member), ...);
    }, json::Record<T>::fields);
    writer.end_array();
    return out;
}

template <typename T>
void expect_round_trips(const T& record) {
    // The compact text also labels each failure below.
    const std::string compact = json::to_compact(record);
    EXPECT_EQ(json::from_json<T>(compact), record) << compact;
    EXPECT_EQ(json::from_json<T>(json::to_pretty(record)), record) << compact;
    EXPECT_EQ(json::from_json<T>(array_form(record)), record) << array_form(record);
    // The free-form value holds the same members as the text.
    EXPECT_EQ(json::parse(compact), json::to_value(record)) << compact;
}

// Sets every Art member except asset to a non-default value so a round trip exercises them; only
// png varies between uses.
Art strip(std::string png) {
    return Art{.png = std::move(png), .hd_png = "hd/x.png", .logical_width = 24, .logical_height = 16,
               .frames = 3, .nearest = true};
}

TEST(RecordJson, EveryRecordReadsBackUnchangedInEveryForm) {
    // Values sit at type limits, such as the lowest i32 in an offset, the largest u32 price and
    // priority and the largest u64 duration and layout entry, with negative damage and health, to
    // show no range is narrowed on the way through.
    const WeaponDef weapon{.id = ContentId("m:gun"), .name = "Gun", .damage = -3, .speed = 9, .cooldown = 4,
                           .behavior = WeaponBehavior::EnergyGrab, .target = Target::Ground, .art = strip("g.png"),
                           .offsets = {{-4, 0}, {4, -2147483647 - 1}}, .script = "gun.rhai", .legacy = 14};
    const ItemDef item{.id = ContentId("m:ammo"), .name = "Ammo", .description = "Box \"A\"\n", .price = 4294967295u,
                       .max_count = 9, .initial_count = 3, .weapon = ContentId("m:gun"), .shield = -7,
                       .credits = 12, .consumable = true, .special = true,
                       .art = Art{.asset = 4294967295u, .logical_width = 1, .logical_height = 2},
                       .script = "ammo.rhai", .legacy = 23};
    const EnemyDef enemy{.id = ContentId("m:raider"), .name = "Raider", .health = -5, .speed = 0, .reward = 7,
                         .ground = true, .boss = true, .cooldown = 0, .path = {{0, 40}, {-20, 80}}, .repeat = true,
                         .weapon = ContentId("m:gun"), .drop = ContentId("m:ammo"), .art = strip("r.png"),
                         .script = "raider.rhai"};
    // spawns and tiles nest records; expect_round_trips below also runs on one of each alone.
    const MissionDef mission{
        .id = ContentId("m:mission_1"), .name = "One", .art = strip("brief.png"), .duration = 18446744073709551615u,
        .auto_complete = false,
        .spawns = {SpawnDef{.tick = 5, .enemy = ContentId("m:raider"), .x = -1, .y = 2, .difficulty = 3}},
        .tiles = {TileDef{.art = strip("t.png"), .health = -5, .reward = 50, .destroyed = strip("d.png")}},
        .columns = 9, .layout = {0, 18446744073709551615u}, .next = ContentId("m:mission_2"), .music = 77,
        .music_track = ContentId("m:theme"), .script = "m.rhai", .legacy_map = 3};
    // The same mission listed twice must survive, since lists keep duplicates.
    const CampaignDef campaign{.id = ContentId("m:c"), .name = "C", .art = strip("c.png"),
                               .missions = {ContentId("m:mission_1"), ContentId("m:mission_1")}};
    const SoundDef sound{.id = ContentId("m:s"), .name = "S", .file = "s.wav", .volume = -5, .pan = 500,
                         .pitch = 0, .priority = 4294967295u};
    const MusicDef music{.id = ContentId("m:t"), .name = "T", .file = "t.mus", .looping = false};

    expect_round_trips(weapon);
    expect_round_trips(item);
    expect_round_trips(enemy);
    expect_round_trips(mission);
    expect_round_trips(mission.spawns[0]);
    expect_round_trips(mission.tiles[0]);
    expect_round_trips(campaign);
    expect_round_trips(sound);
    expect_round_trips(music);
    expect_round_trips(strip("x.png"));

    // The whole pack must also read back from all three forms through from_json.
    const ContentPack pack{.music = {music}, .sounds = {sound}, .weapons = {weapon}, .items = {item},
                           .enemies = {enemy}, .missions = {mission}, .campaigns = {campaign},
                           .overrides = {ContentId("base:x")}};
    EXPECT_EQ(ContentPack::from_json(json::to_compact(pack)), pack);
    EXPECT_EQ(ContentPack::from_json(json::to_pretty(pack)), pack);
    EXPECT_EQ(ContentPack::from_json(array_form(pack)), pack);
}

// Reads `text` as T and writes it back compactly, or gives the error.
template <typename T>
std::function<std::string(const std::string&)> normalise() {
    // Each case stores one of these lambdas so one table can mix record types; the result is
    // either the normalised compact text or the error message.
    return [](const std::string& text) -> std::string {
        try {
            return json::to_compact(json::from_json<T>(text));
        } catch (const core::Error& error) {
            return error.what();
        }
    };
}

// legacy on an enemy is never written: filling it leaves the compact text unchanged, and reading
// back gives no legacy.
TEST(RecordJson, GameRecordOfAnEnemyStaysOutOfJson) {
    EnemyDef enemy{.id = ContentId("base:enemy_0_1"), .name = "Fighter"};
    const std::string without = json::to_compact(enemy);
    enemy.legacy = assets::LegacyEnemy{.name = "FIGHTER.SHP"};
    enemy.legacy->values[13] = 40;
    EXPECT_EQ(json::to_compact(enemy), without);
    EXPECT_EQ(json::from_json<EnemyDef>(without).legacy, std::nullopt);
}

// Output writes fields in declaration order whatever order the input used, as the weapon whose
// target comes first shows. Arrays may stop after the last required value, a unit variant may also
// be written as a one-key object holding null, and null in an optional slot or an empty list
// equals its absence. An explicit value that differs from the default, such as frames 0 in Art, is
// kept.
TEST(RecordJson, AbsentKeysTakeDefaultsAndEveryFieldIsWritten) {
    struct Case {
        std::function<std::string(const std::string&)> read;
        std::string text;
        std::string written;
    };
    const std::string weapon_out =
        R"({"id":"m:w","name":"Gun","damage":1,"speed":2,"cooldown":3,"behavior":"beam","target":"all",)"
        R"("art":null,"offsets":[],"script":null,"legacy":null})";
    const std::string mission_out =
        R"({"id":"m:m","name":"M","art":null,"duration":100,"auto_complete":true,"spawns":[],"tiles":[],)"
        R"("columns":0,"layout":[],"next":null,"music":null,"music_track":null,"script":null,"legacy_map":null})";
    // The written texts show each record's defaults: an item's counts are 1, an enemy has health
    // 100, speed 2 and cooldown 10, a mission completes automatically, a sound has volume and pan
    // 127 and pitch 128, and music loops.
    const Case cases[] = {
        {normalise<WeaponDef>(),
         R"({"target":"all","id":"m:w","name":"Gun","damage":1,"speed":2,"cooldown":3,"behavior":"beam"})",
         weapon_out},
        {normalise<WeaponDef>(), R"(["m:w","Gun",1,2,3,"beam","all"])", weapon_out},
        {normalise<WeaponDef>(), R"(["m:w","Gun",1,2,3,"beam",{"all":null},null,[],null,null])", weapon_out},
        {normalise<ItemDef>(), R"({"id":"m:i","name":"Ammo","price":5})",
         R"({"id":"m:i","name":"Ammo","description":"","price":5,"max_count":1,"initial_count":1,"weapon":null,)"
         R"("shield":0,"credits":0,"consumable":false,"special":false,"art":null,"script":null,"legacy":null})"},
        {normalise<ItemDef>(), R"(["m:i","Ammo","",5])",
         R"({"id":"m:i","name":"Ammo","description":"","price":5,"max_count":1,"initial_count":1,"weapon":null,)"
         R"("shield":0,"credits":0,"consumable":false,"special":false,"art":null,"script":null,"legacy":null})"},
        {normalise<EnemyDef>(), R"({"id":"m:e","name":"E","weapon":null,"drop":null,"art":null,"script":null})",
         R"({"id":"m:e","name":"E","health":100,"speed":2,"reward":0,"ground":false,"boss":false,"cooldown":10,)"
         R"("path":[],"repeat":false,"weapon":null,"drop":null,"art":null,"script":null})"},
        {normalise<MissionDef>(), R"({"id":"m:m","name":"M","duration":100})", mission_out},
        {normalise<MissionDef>(), R"(["m:m","M",null,100])", mission_out},
        {normalise<SpawnDef>(), R"({"tick":0,"enemy":"m:e","x":-3,"y":4})",
         R"({"tick":0,"enemy":"m:e","x":-3,"y":4,"difficulty":0})"},
        {normalise<TileDef>(), R"({"art":{"logical_width":32,"logical_height":32}})",
         R"({"art":{"asset":null,"png":null,"hd_png":null,"logical_width":32,"logical_height":32,"frames":1,)"
         R"("nearest":false},"health":0,"reward":0,"destroyed":null})"},
        {normalise<CampaignDef>(), R"(["m:c","C",null,[]])", R"({"id":"m:c","name":"C","art":null,"missions":[]})"},
        {normalise<SoundDef>(), R"(["m:s","S","s.wav"])",
         R"({"id":"m:s","name":"S","file":"s.wav","volume":127,"pan":127,"pitch":128,"priority":1})"},
        {normalise<MusicDef>(), R"({"id":"m:t","name":"T","file":"t.mus"})",
         R"({"id":"m:t","name":"T","file":"t.mus","looping":true})"},
        {normalise<Art>(), R"({"nearest":true,"png":"a.png","frames":0,"asset":1,"logical_height":2,"logical_width":3})",
         R"({"asset":1,"png":"a.png","hd_png":null,"logical_width":3,"logical_height":2,"frames":0,"nearest":true})"},
    };
    // The input text labels each failure.
    for (const auto& c : cases) EXPECT_EQ(c.read(c.text), c.written) << c.text;
}

// A missing required field is reported only once the object ends; unknown keys are matched
// case-sensitively and the message lists every accepted key in declaration order; enemies refuse a
// legacy key even as null, unlike weapons and items, which write one; a repeated key in a record
// is refused; and a one-key variant object must hold null, so 1 is refused as not a unit.
TEST(RecordJson, RecordRefusals) {
    struct Case {
        std::function<std::string(const std::string&)> read;
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {normalise<WeaponDef>(), R"({"id":"m:w","name":"Gun","speed":2,"cooldown":3,"behavior":"beam"})",
         "missing field `damage` at line 1 column 65"},
        {normalise<WeaponDef>(), R"({"id":"m:w","name":"Gun","damage":1,"speed":2,"cooldown":3,"behavior":"beam"})",
         "missing field `target` at line 1 column 76"},
        {normalise<WeaponDef>(), R"({"price":1})",
         "unknown field `price`, expected one of `id`, `name`, `damage`, `speed`, `cooldown`, `behavior`, `target`, "
         "`art`, `offsets`, `script`, `legacy` at line 1 column 8"},
        {normalise<WeaponDef>(), R"({"offsets":null})", "invalid type: null, expected a sequence at line 1 column 15"},
        {normalise<WeaponDef>(), R"({"offsets":[[0,2147483648]]})",
         "invalid value: integer `2147483648`, expected i32 at line 1 column 25"},
        {normalise<WeaponDef>(), R"({"target":"AIR"})",
         "unknown variant `AIR`, expected one of `air`, `ground`, `all` at line 1 column 15"},
        {normalise<WeaponDef>(), R"({"target":{"air":1}})", "invalid type: integer `1`, expected unit at line 1 column 18"},
        {normalise<ItemDef>(), R"({"Price":1})",
         "unknown field `Price`, expected one of `id`, `name`, `description`, `price`, `max_count`, `initial_count`, "
         "`weapon`, `shield`, `credits`, `consumable`, `special`, `art`, `script`, `legacy` at line 1 column 8"},
        {normalise<ItemDef>(), R"({"description":null})", "invalid type: null, expected a string at line 1 column 19"},
        {normalise<ItemDef>(), R"(["m:i","Ammo"])",
         "invalid length 3, expected struct ItemDef with 14 elements at line 1 column 13"},
        {normalise<EnemyDef>(), R"({"legacy":null})",
         "unknown field `legacy`, expected one of `id`, `name`, `health`, `speed`, `reward`, `ground`, `boss`, "
         "`cooldown`, `path`, `repeat`, `weapon`, `drop`, `art`, `script` at line 1 column 9"},
        {normalise<EnemyDef>(), R"({"reward":-1})", "invalid value: integer `-1`, expected u32 at line 1 column 12"},
        {normalise<EnemyDef>(), R"(["m:e"])", "invalid length 1, expected struct EnemyDef with 14 elements at line 1 column 6"},
        {normalise<MissionDef>(), R"({"id":"m:m","name":"M"})", "missing field `duration` at line 1 column 22"},
        {normalise<MissionDef>(), R"({"title":"M"})",
         "unknown field `title`, expected one of `id`, `name`, `art`, `duration`, `auto_complete`, `spawns`, `tiles`, "
         "`columns`, `layout`, `next`, `music`, `music_track`, `script`, `legacy_map` at line 1 column 8"},
        {normalise<MissionDef>(), R"(["m:m","M",null])",
         "invalid length 3, expected struct MissionDef with 14 elements at line 1 column 15"},
        {normalise<MissionDef>(), R"({"columns":-1})", "invalid value: integer `-1`, expected u32 at line 1 column 13"},
        {normalise<MissionDef>(), R"({"auto_complete":null})", "invalid type: null, expected a boolean at line 1 column 21"},
        {normalise<SpawnDef>(), R"({"tick":0,"enemy":"m:e","y":4})", "missing field `x` at line 1 column 29"},
        {normalise<SpawnDef>(), R"(["x"])", R"(invalid type: string "x", expected u64 at line 1 column 4)"},
        {normalise<TileDef>(), R"({"health":1})", "missing field `art` at line 1 column 11"},
        {normalise<CampaignDef>(), R"({"id":"m:c","name":"C","name":"D"})", "duplicate field `name` at line 1 column 29"},
        {normalise<CampaignDef>(), R"({"id":"m:c","name":"C"})", "missing field `missions` at line 1 column 22"},
        {normalise<CampaignDef>(), R"(["m:c","C"])",
         "invalid length 3, expected struct CampaignDef with 4 elements at line 1 column 10"},
        {normalise<CampaignDef>(), "7", "invalid type: integer `7`, expected struct CampaignDef at line 1 column 1"},
        {normalise<SoundDef>(), R"({"Volume":1})",
         "unknown field `Volume`, expected one of `id`, `name`, `file`, `volume`, `pan`, `pitch`, `priority` at line 1 column 9"},
        {normalise<SoundDef>(), R"(["m:s","S","s.wav",1,2,3,4,5])", "trailing characters at line 1 column 28"},
        {normalise<MusicDef>(), R"({"looping":0})", "invalid type: integer `0`, expected a boolean at line 1 column 12"},
        {normalise<Art>(), R"({"logical_width":1})", "missing field `logical_height` at line 1 column 18"},
        {normalise<Art>(), R"({"frames":null})", "invalid type: null, expected u32 at line 1 column 14"},
        {normalise<Art>(), R"({"asset":4294967296})", "invalid value: integer `4294967296`, expected u32 at line 1 column 19"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.read(c.text), c.message) << c.text;
}

TEST(ArtJson, CompactTextIsByteExact) {
    const Art ship{.png = "art/ship.png", .logical_width = 16, .logical_height = 16, .frames = 2};
    EXPECT_EQ(ship.to_json(),
              R"({"asset":null,"png":"art/ship.png","hd_png":null,"logical_width":16,"logical_height":16,"frames":2,"nearest":false})");

    const Art odd{.png = "a\"b\\c\td\x01\x1f/\xC3\xA9\b\f\n\r", .logical_width = 0, .logical_height = 4294967295u};
    EXPECT_EQ(odd.to_json(),
              "{\"asset\":null,\"png\":\"a\\\"b\\\\c\\td\\u0001\\u001f/\xC3\xA9\\b\\f\\n\\r\",\"hd_png\":null,"
              "\"logical_width\":0,\"logical_height\":4294967295,\"frames\":1,\"nearest\":false}");

    // serialize appends to the string it is given rather than replacing its content.
    std::string key = "prefix:";
    ship.serialize(key);
    EXPECT_EQ(key, "prefix:" + ship.to_json());
}

TEST(ArtJson, PlacedArtListAppendsTriples) {
    // write_placed_art_list_json appends, after any existing text, an array of [art, x, y]
    // triples; the lowest i32 must print in full, and an empty list still gives [].
    const Art a{.asset = 7, .logical_width = 1, .logical_height = 1};
    const Art b{.png = "b.png", .logical_width = 2, .logical_height = 3};
    const PlacedArt placed[] = {{&a, 10, -8}, {&b, -2147483647 - 1, 0}};
    std::string out = "k";
    write_placed_art_list_json(out, placed);
    EXPECT_EQ(out, "k[[" + a.to_json() + ",10,-8],[" + b.to_json() + ",-2147483648,0]]");
    std::string empty;
    write_placed_art_list_json(empty, {});
    EXPECT_EQ(empty, "[]");
}

TEST(IdJson, FormsInsideACallersObject) {
    // Map keys are ContentIds; unlike record fields, a repeated key is accepted and the later
    // value wins, so m:b holds 3.
    const std::map<ContentId, std::uint32_t> counts =
        json::from_json<std::map<ContentId, std::uint32_t>>(R"({"m:b":1,"m:a":2,"m:b":3})");
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_EQ(counts.at(ContentId("m:b")), 3u);

    // Both styles must hold the same entries: an empty optional writes null, empty containers
    // write [] or {} on one line, and map entries come in key order. Pretty output indents by two
    // spaces and puts a space after each colon.
    for (auto style : {json::Style::Compact, json::Style::Pretty}) {
        std::string out;
        json::Writer writer(out, style);
        writer.begin_object();
        json::write_entry(writer, "id", ContentId("m:x"));
        json::write_entry(writer, "selected", std::optional<ContentId>());
        json::write_entry(writer, "done", std::vector<ContentId>());
        json::write_entry(writer, "inventory", counts);
        json::write_entry(writer, "none", std::map<ContentId, std::uint32_t>());
        writer.end_object();
        EXPECT_EQ(out, style == json::Style::Compact
                           ? R"({"id":"m:x","selected":null,"done":[],"inventory":{"m:a":2,"m:b":3},"none":{}})"
                           : "{\n  \"id\": \"m:x\",\n  \"selected\": null,\n  \"done\": [],\n  \"inventory\": {\n"
                             "    \"m:a\": 2,\n    \"m:b\": 3\n  },\n  \"none\": {}\n}");
    }

    using Counts = std::map<ContentId, std::uint32_t>;
    // Map values keep the u32 range, an ID must be a JSON string, null reads as an empty optional,
    // and to_value of an ID equals the ID's own to_value.
    EXPECT_THROW(json::from_json<Counts>(R"({"m:a":-1})"), core::Error);
    EXPECT_THROW(json::from_json<Counts>(R"({"m:a":4294967296})"), core::Error);
    EXPECT_THROW(json::from_json<ContentId>("7"), core::Error);
    EXPECT_EQ(json::from_json<std::optional<ContentId>>("null"), std::nullopt);
    EXPECT_EQ(json::to_value(ContentId("m:x")), ContentId("m:x").to_value());
}

}  // namespace
