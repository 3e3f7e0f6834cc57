/*
 * Specialises the core JSON traits for content types: Codec for the leaf values ids and points,
 * KeyCodec for ids as member names, Enum for the two enumerations, and Record for every record and
 * the pack. The core codec templates pick these up by type. Each field list pairs a key with a
 * member pointer, and its order sets the array layout.
 */
#pragma once

// How the content records read and write JSON: each record's keys in
// declaration order, which must be present, and (through the member's type)
// which take null. Reading in object and array form, compact and pretty
// text and the free-form value all follow these lists through the core JSON
// codecs. Kept apart from the plain record headers so that code which only
// holds records does not see the JSON layer's generic read and write.
#include "content/art.hpp"
#include "content/campaign.hpp"
#include "content/content_id.hpp"
#include "content/content_pack.hpp"
#include "content/enemy.hpp"
#include "content/item.hpp"
#include "content/mission.hpp"
#include "content/sound.hpp"
#include "content/weapon.hpp"
#include "core/json_codec.hpp"

// Read unchecked as a JSON string or a member name; written as its text.
// With these, an id, an optional id, a list of ids and a map from ids to
// counts read and write through core::json::read / write / write_entry in
// every layout.
template <>
struct core::json::Codec<content::ContentId> {
    // Takes any JSON string verbatim, so "Bad Id" or "nocolon" reads without error and only fails
    // when someone calls validate().
    static void read(Reader& reader, content::ContentId& out) {
        std::string text;
        reader.read_string(text);
        out = content::ContentId(std::move(text));
    }
    // Writes the stored text unchanged, so reading an id and writing it back gives the same
    // string.
    static void write(Writer& writer, const content::ContentId& id) { writer.string(id.str()); }
};

template <>
struct core::json::KeyCodec<content::ContentId> {
    // Member names become ids unchecked, just as string values do in the Codec above.
    static void from_key(std::string&& text, content::ContentId& out) { out = content::ContentId(std::move(text)); }
    // Returns a view into the key's own text, so the view is only usable while that id lives.
    static std::string_view to_key(const content::ContentId& key) { return key.str(); }
};

template <>
struct core::json::Record<content::Art> {
    using Art = content::Art;
    static constexpr std::string_view name = "Art";
    // Only the logical size must appear; an object such as {"logical_width": 32, "logical_height":
    // 32} is a complete Art.
    static constexpr auto fields = std::tuple{
        defaulted("asset", &Art::asset),
        defaulted("png", &Art::png),
        defaulted("hd_png", &Art::hd_png),
        required("logical_width", &Art::logical_width),
        required("logical_height", &Art::logical_height),
        defaulted("frames", &Art::frames),
        defaulted("nearest", &Art::nearest),
    };
};

template <>
struct core::json::Enum<content::Target> {
    // Target values are read and written as the names in content::target_names rather than as
    // numbers.
    static constexpr auto names = content::target_names;
};

template <>
struct core::json::Enum<content::WeaponBehavior> {
    // Weapon behaviours follow the same scheme, through content::weapon_behavior_names.
    static constexpr auto names = content::weapon_behavior_names;
};

// A point is the pair [x, y]: exactly two signed 32-bit integers.
template <>
struct core::json::Codec<content::Point> {
    // Reads through the pair codec for two int32 values and copies them into x and y.
    static void read(Reader& reader, content::Point& out) {
        std::pair<std::int32_t, std::int32_t> pair;
        Codec<std::pair<std::int32_t, std::int32_t>>::read(reader, pair);
        out = content::Point{pair.first, pair.second};
    }
    // Writes the same two-element array by hand, so Point{3, -4} comes out as the array [3, -4]
    // and reads back equal.
    static void write(Writer& writer, const content::Point& point) {
        writer.begin_array();
        writer.integer(point.x);
        writer.integer(point.y);
        writer.end_array();
    }
};

template <>
struct core::json::Record<content::WeaponDef> {
    using R = content::WeaponDef;
    static constexpr std::string_view name = "WeaponDef";
    // The first seven keys must be present. In array form a weapon is its values in this order,
    // from id through legacy, so reordering entries changes which position means which field.
    static constexpr auto fields = std::tuple{
        required("id", &R::id),
        required("name", &R::name),
        required("damage", &R::damage),
        required("speed", &R::speed),
        required("cooldown", &R::cooldown),
        required("behavior", &R::behavior),
        required("target", &R::target),
        defaulted("art", &R::art),
        defaulted("offsets", &R::offsets),
        defaulted("script", &R::script),
        defaulted("legacy", &R::legacy),
    };
};

template <>
struct core::json::Record<content::ItemDef> {
    using R = content::ItemDef;
    static constexpr std::string_view name = "ItemDef";
    // Only id, name and price are required; an item with just those takes max_count 1 and
    // initial_count 1 from the struct's initialisers.
    static constexpr auto fields = std::tuple{
        required("id", &R::id),
        required("name", &R::name),
        defaulted("description", &R::description),
        required("price", &R::price),
        defaulted("max_count", &R::max_count),
        defaulted("initial_count", &R::initial_count),
        defaulted("weapon", &R::weapon),
        defaulted("shield", &R::shield),
        defaulted("credits", &R::credits),
        defaulted("consumable", &R::consumable),
        defaulted("special", &R::special),
        defaulted("art", &R::art),
        defaulted("script", &R::script),
        defaulted("legacy", &R::legacy),
    };
};

// The game record an enemy may carry is not part of its JSON form, so a key
// "legacy" is unknown like any other.
template <>
struct core::json::Record<content::EnemyDef> {
    using R = content::EnemyDef;
    static constexpr std::string_view name = "EnemyDef";
    // Only id and name are required, so an enemy given as {"id": "a:b", "name": "B"} gets health
    // 100, speed 2 and cooldown 10 from the struct.
    static constexpr auto fields = std::tuple{
        required("id", &R::id),
        required("name", &R::name),
        defaulted("health", &R::health),
        defaulted("speed", &R::speed),
        defaulted("reward", &R::reward),
        defaulted("ground", &R::ground),
        defaulted("boss", &R::boss),
        defaulted("cooldown", &R::cooldown),
        defaulted("path", &R::path),
        defaulted("repeat", &R::repeat),
        defaulted("weapon", &R::weapon),
        defaulted("drop", &R::drop),
        defaulted("art", &R::art),
        defaulted("script", &R::script),
    };
};

template <>
struct core::json::Record<content::SpawnDef> {
    using R = content::SpawnDef;
    static constexpr std::string_view name = "SpawnDef";
    // In array form a spawn's values follow this order: tick, enemy, x, y, difficulty.
    static constexpr auto fields = std::tuple{
        required("tick", &R::tick),
        required("enemy", &R::enemy),
        required("x", &R::x),
        required("y", &R::y),
        defaulted("difficulty", &R::difficulty),
    };
};

template <>
struct core::json::Record<content::TileDef> {
    using R = content::TileDef;
    static constexpr std::string_view name = "TileDef";
    // Art is the one key a tile must have; otherwise health and reward stay 0 and destroyed stays
    // empty.
    static constexpr auto fields = std::tuple{
        required("art", &R::art),
        defaulted("health", &R::health),
        defaulted("reward", &R::reward),
        defaulted("destroyed", &R::destroyed),
    };
};

template <>
struct core::json::Record<content::MissionDef> {
    using R = content::MissionDef;
    static constexpr std::string_view name = "MissionDef";
    // Besides id and name, only duration must appear. tiles, columns and layout are all defaulted,
    // so a mission without terrain reads with an empty grid and columns 0.
    static constexpr auto fields = std::tuple{
        required("id", &R::id),
        required("name", &R::name),
        defaulted("art", &R::art),
        required("duration", &R::duration),
        defaulted("auto_complete", &R::auto_complete),
        defaulted("spawns", &R::spawns),
        defaulted("tiles", &R::tiles),
        defaulted("columns", &R::columns),
        defaulted("layout", &R::layout),
        defaulted("next", &R::next),
        defaulted("music", &R::music),
        defaulted("music_track", &R::music_track),
        defaulted("script", &R::script),
        defaulted("legacy_map", &R::legacy_map),
    };
};

template <>
struct core::json::Record<content::CampaignDef> {
    using R = content::CampaignDef;
    static constexpr std::string_view name = "CampaignDef";
    // The missions key must be present even when the campaign has none, as in "missions": [].
    static constexpr auto fields = std::tuple{
        required("id", &R::id),
        required("name", &R::name),
        defaulted("art", &R::art),
        required("missions", &R::missions),
    };
};

template <>
struct core::json::Record<content::SoundDef> {
    using R = content::SoundDef;
    static constexpr std::string_view name = "SoundDef";
    // A sound needs id, name and file; volume, pan, pitch and priority may be left out.
    static constexpr auto fields = std::tuple{
        required("id", &R::id),
        required("name", &R::name),
        required("file", &R::file),
        defaulted("volume", &R::volume),
        defaulted("pan", &R::pan),
        defaulted("pitch", &R::pitch),
        defaulted("priority", &R::priority),
    };
};

template <>
struct core::json::Record<content::MusicDef> {
    using R = content::MusicDef;
    static constexpr std::string_view name = "MusicDef";
    // Music needs id, name and file; only looping may be left out.
    static constexpr auto fields = std::tuple{
        required("id", &R::id),
        required("name", &R::name),
        required("file", &R::file),
        defaulted("looping", &R::looping),
    };
};

template <>
struct core::json::Record<content::ContentPack> {
    using R = content::ContentPack;
    static constexpr std::string_view name = "ContentPack";
    // Every list is defaulted, so {} reads as an empty pack and a file may hold just the sections
    // it uses.
    static constexpr auto fields = std::tuple{
        defaulted("music", &R::music),
        defaulted("sounds", &R::sounds),
        defaulted("weapons", &R::weapons),
        defaulted("items", &R::items),
        defaulted("enemies", &R::enemies),
        defaulted("missions", &R::missions),
        defaulted("campaigns", &R::campaigns),
        defaulted("overrides", &R::overrides),
    };
};
