/*
 * Builds the JSON Schema pieces that describe content records, each as a named Definition paired
 * with a builder function that returns a record schema. Builders receive a Generator and call
 * generator.reference to point at other named definitions instead of building them inline. The
 * schemas set only the shape of each record and its integer and string types. Value ranges and
 * references between definitions are checked by Registry::validate. root_schemas lists the
 * documents exported to files, and root_schema_text renders one of them.
 */
#include "content/schema.hpp"

#include <string>

#include "content/art.hpp"
#include "content/enemy.hpp"
#include "content/item.hpp"
#include "content/mission.hpp"
#include "content/sound.hpp"

namespace content {

namespace {

namespace js = core::json_schema;
using core::json::Array;
using core::json::Null;
using core::json::Value;

// Ids are plain strings here: their form is checked when content merges.
js::Schema content_id() { return js::string(); }

// Points are written as two-element arrays of 32-bit integers rather than as objects.
js::Schema point() { return js::tuple(js::int32(), 2); }

// The default for every list field, so an omitted list reads as empty.
Value empty_list() { return Value(Array{}); }

// Published defaults come from the records themselves, so the two agree.
Value number(std::int64_t value) { return Value(value); }

// An optional artwork field, left out or null meaning none.
js::Field optional_art(js::Generator& generator, const char* name) {
    // An omitted field and an explicit null both give no artwork, because the default is null and
    // the reference is wrapped as nullable.
    return js::defaulted(name, js::nullable(generator.reference(art_schema)), Null{});
}

js::Schema build_art(js::Generator&) {
    // Only frames and nearest take their defaults from Art. Both asset and png are optional here,
    // and the rule that exactly one of them is given is enforced by check_art, not by the schema.
    const Art defaults;
    return js::record({
        js::optional("asset", js::uint32()),
        js::optional("png", js::string()),
        js::defaulted("hd_png", js::nullable(js::string()), Null{}),
        js::required("logical_width", js::uint32()),
        js::required("logical_height", js::uint32()),
        js::defaulted("frames", js::uint32(), number(defaults.frames)),
        js::defaulted("nearest", js::boolean(), defaults.nearest),
    });
}

// Each name becomes an enum value with an empty description, in the order the names are listed.
std::vector<js::EnumValue> enum_values(const auto& names) {
    std::vector<js::EnumValue> values;
    for (const std::string_view name : names) values.push_back({std::string(name), {}});
    return values;
}

js::Schema build_target(js::Generator&) { return js::string_enum(enum_values(target_names)); }

js::Schema build_weapon_behavior(js::Generator&) {
    std::vector<js::EnumValue> values = enum_values(weapon_behavior_names);
    // Indexing by the enum's numeric value relies on weapon_behavior_names listing the names in
    // the enum's order, so Scripted's position in the list matches its value.
    values[static_cast<std::size_t>(WeaponBehavior::Scripted)].description =
        "Fire through on_fire only, without an automatic engine projectile.";
    return js::string_enum(values);
}

js::Schema build_weapon_def(js::Generator& generator) {
    // No defaults record is needed, because every defaulted field here defaults to null or an
    // empty list. The ranges for damage, speed and cooldown are checked by check_weapon, not here.
    return js::record({
        js::required("id", content_id()),
        js::required("name", js::string()),
        js::required("damage", js::int32()),
        js::required("speed", js::int32()),
        js::required("cooldown", js::uint32()),
        js::required("behavior", generator.reference(weapon_behavior_schema)),
        js::required("target", generator.reference(target_schema)),
        optional_art(generator, "art"),
        js::defaulted("offsets", js::array(point()), empty_list()),
        js::defaulted("script", js::nullable(js::string()), Null{}),
        js::defaulted("legacy", js::nullable(js::uint32()), Null{}),
    });
}

js::Schema build_item_def(js::Generator& generator) {
    // The weapon field is only an id string here; check_item later requires it to name a
    // registered weapon.
    const ItemDef defaults;
    return js::record({
        js::required("id", content_id()),
        js::required("name", js::string()),
        js::defaulted("description", js::string(), defaults.description)
            .describe("Optional shop information, up to 4096 UTF-8 bytes."),
        js::required("price", js::uint32()),
        js::defaulted("max_count", js::uint32(), number(defaults.max_count)),
        js::defaulted("initial_count", js::uint32(), number(defaults.initial_count)),
        js::defaulted("weapon", js::nullable(content_id()), Null{}),
        js::defaulted("shield", js::int32(), number(defaults.shield)),
        js::defaulted("credits", js::uint32(), number(defaults.credits)),
        js::defaulted("consumable", js::boolean(), defaults.consumable),
        js::defaulted("special", js::boolean(), defaults.special),
        optional_art(generator, "art"),
        js::defaulted("script", js::nullable(js::string()), Null{}),
        js::defaulted("legacy", js::nullable(js::uint32()), Null{}),
    });
}

js::Schema build_enemy_def(js::Generator& generator) {
    const EnemyDef defaults;
    return js::record({
        js::required("id", content_id()),
        js::required("name", js::string()),
        js::defaulted("health", js::int32(), number(defaults.health)),
        js::defaulted("speed", js::int32(), number(defaults.speed)),
        js::defaulted("reward", js::uint32(), number(defaults.reward)),
        js::defaulted("ground", js::boolean(), defaults.ground),
        js::defaulted("boss", js::boolean(), defaults.boss),
        js::defaulted("cooldown", js::uint32(), number(defaults.cooldown)),
        js::defaulted("path", js::array(point()), empty_list()),
        js::defaulted("repeat", js::boolean(), defaults.repeat),
        js::defaulted("weapon", js::nullable(content_id()), Null{}),
        js::defaulted("drop", js::nullable(content_id()), Null{}),
        optional_art(generator, "art"),
        js::defaulted("script", js::nullable(js::string()), Null{}),
    });
}

js::Schema build_spawn_def(js::Generator&) {
    const SpawnDef defaults;
    // The tick is unsigned 64-bit here, but check_spawns caps it at 1000000 and requires spawns in
    // non-decreasing tick order.
    return js::record({
        js::required("tick", js::uint64()),
        js::required("enemy", content_id()),
        js::required("x", js::int32()),
        js::required("y", js::int32()),
        js::defaulted("difficulty", js::uint32(), number(defaults.difficulty)),
    });
}

js::Schema build_tile_def(js::Generator& generator) {
    const TileDef defaults;
    // Unlike the other art fields, a tile's art is required and not nullable; only its destroyed
    // look may be left out.
    return js::record({
        js::required("art", generator.reference(art_schema)),
        js::defaulted("health", js::int32(), number(defaults.health)),
        js::defaulted("reward", js::uint32(), number(defaults.reward)),
        optional_art(generator, "destroyed"),
    });
}

js::Schema build_mission_def(js::Generator& generator) {
    // music and music_track are each nullable and may both appear in a document that passes the
    // schema; check_mission rejects a mission that sets both.
    const MissionDef defaults;
    return js::record({
        js::required("id", content_id()),
        js::required("name", js::string()),
        optional_art(generator, "art"),
        js::required("duration", js::uint64()),
        js::defaulted("auto_complete", js::boolean(), defaults.auto_complete),
        js::defaulted("spawns", js::array(generator.reference(spawn_def_schema)), empty_list()),
        js::defaulted("tiles", js::array(generator.reference(tile_def_schema)), empty_list()),
        js::defaulted("columns", js::uint32(), number(defaults.columns)),
        js::defaulted("layout", js::array(js::uint_word()), empty_list()),
        js::defaulted("next", js::nullable(content_id()), Null{}),
        js::defaulted("music", js::nullable(js::uint32()), Null{}),
        js::defaulted("music_track", js::nullable(content_id()), Null{})
            .describe("Package music registry ID. Mutually exclusive with legacy `music`."),
        js::defaulted("script", js::nullable(js::string()), Null{}),
        js::defaulted("legacy_map", js::nullable(js::uint32()), Null{}),
    });
}

js::Schema build_campaign_def(js::Generator& generator) {
    // missions is required and has no default, but an empty array still passes the schema;
    // check_campaign rejects it.
    return js::record({
        js::required("id", content_id()),
        js::required("name", js::string()),
        optional_art(generator, "art"),
        js::required("missions", js::array(content_id())),
    });
}

js::Schema build_sound_def(js::Generator&) {
    // The sound defaults 127, 127, 128 and 1 lie inside the ranges check_sound allows: volume 0 to
    // 127, and pan and pitch 0 to 255.
    const SoundDef defaults;
    return js::record({
        js::required("id", content_id()),
        js::required("name", js::string()),
        js::required("file", js::string()),
        js::defaulted("volume", js::int32(), number(defaults.volume)),
        js::defaulted("pan", js::int32(), number(defaults.pan)),
        js::defaulted("pitch", js::int32(), number(defaults.pitch)),
        js::defaulted("priority", js::uint32(), number(defaults.priority)),
    });
}

js::Schema build_music_def(js::Generator&) {
    // looping takes its default from MusicDef, where it is true, so a track loops unless its
    // record says otherwise.
    const MusicDef defaults;
    return js::record({
        js::required("id", content_id()),
        js::required("name", js::string()),
        js::required("file", js::string())
            .describe("Package-local checked MUS score, played through original GENMIDI FM."),
        js::defaulted("looping", js::boolean(), defaults.looping),
    });
}

// Every list in a pack is optional and defaults to empty, so a pack can carry only some kinds.
js::Field list_of(js::Generator& generator, const char* name, const js::Definition& definition) {
    return js::defaulted(name, js::array(generator.reference(definition)), empty_list());
}

js::Schema build_content_pack(js::Generator& generator) {
    // overrides names the ids this pack replaces. Registry::apply_inner requires each of them to
    // exist already and to be defined again in the same pack.
    return js::record({
        list_of(generator, "music", music_def_schema),
        list_of(generator, "sounds", sound_def_schema),
        list_of(generator, "weapons", weapon_def_schema),
        list_of(generator, "items", item_def_schema),
        list_of(generator, "enemies", enemy_def_schema),
        list_of(generator, "missions", mission_def_schema),
        list_of(generator, "campaigns", campaign_def_schema),
        js::defaulted("overrides", js::array(content_id()), empty_list()),
    });
}

}  // namespace

// Each definition pairs the name used in references with the builder that produces its schema.
const core::json_schema::Definition art_schema{"Art", &build_art};
const core::json_schema::Definition target_schema{"Target", &build_target};
const core::json_schema::Definition weapon_behavior_schema{"WeaponBehavior", &build_weapon_behavior};
const core::json_schema::Definition weapon_def_schema{"WeaponDef", &build_weapon_def};
const core::json_schema::Definition item_def_schema{"ItemDef", &build_item_def};
const core::json_schema::Definition enemy_def_schema{"EnemyDef", &build_enemy_def};
const core::json_schema::Definition spawn_def_schema{"SpawnDef", &build_spawn_def};
const core::json_schema::Definition tile_def_schema{"TileDef", &build_tile_def};
const core::json_schema::Definition mission_def_schema{"MissionDef", &build_mission_def};
const core::json_schema::Definition campaign_def_schema{"CampaignDef", &build_campaign_def};
const core::json_schema::Definition sound_def_schema{"SoundDef", &build_sound_def};
const core::json_schema::Definition music_def_schema{"MusicDef", &build_music_def};
const core::json_schema::Definition content_pack_schema{"ContentPack", &build_content_pack};

// Art, Target, WeaponBehavior, SpawnDef and TileDef have no entry here and so no file of their
// own; they appear inside the documents that refer to them.
const std::array<RootSchema, 8> root_schemas{{
    {"content-v1.json", &content_pack_schema},
    {"weapon-projectile-v1.json", &weapon_def_schema},
    {"item-v1.json", &item_def_schema},
    {"enemy-v1.json", &enemy_def_schema},
    {"mission-v1.json", &mission_def_schema},
    {"campaign-v1.json", &campaign_def_schema},
    {"sound-v1.json", &sound_def_schema},
    {"music-v1.json", &music_def_schema},
}};

std::string root_schema_text(const core::json_schema::Definition& definition) {
    return core::json_schema::to_pretty(core::json_schema::root_document(definition));
}

}  // namespace content
