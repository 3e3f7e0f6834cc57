/*
 * Turns mission records into JSON with one recursive write that picks a branch per type at compile
 * time: integers, content ids, variant names, points as pairs, records through their field lists,
 * maps as objects and anything else as a list. compact and value_form run the same write against a
 * text Writer or a value Writer, so the public to_compact_json and to_value overloads differ only
 * in their target. The World digest hashes the compact text, while reference_state builds a
 * separate fixed-position summary.
 */
#include "simulation/state_json.hpp"

#include <concepts>

#include "content/registry.hpp"
#include "core/json_writer.hpp"
#include "core/sha256.hpp"
#include "simulation/state_fields.hpp"
#include "simulation/world.hpp"

namespace simulation {

namespace {

using core::json::Writer;

// One writer serves both forms: a text writer gives the compact text in
// declaration order, a value writer the value form with its keys sorted.
template <typename T>
void write(Writer& out, const T& v);

// An absent optional keeps its key, written as null.
template <typename T>
void write(Writer& out, const std::optional<T>& v) {
    if (v) {
        write(out, *v);
    } else {
        out.null();
    }
}

// The cast makes write deduce the vector's declared element type T.
template <typename T>
void write_list(Writer& out, const std::vector<T>& list) {
    out.begin_array();
    for (const auto& element : list) write(out, static_cast<const T&>(element));
    out.end_array();
}

// Map keys become object keys through these two overloads only: a content id by its text, a string
// as it stands.
std::string_view key_text(const content::ContentId& id) { return id.str(); }
std::string_view key_text(const std::string& text) { return text; }

// Branches are tried top down, so bool, being std::integral, takes the integer branch, and a type
// with a field list is written as an object before the map test is reached.
template <typename T>
void write(Writer& out, const T& v) {
    if constexpr (std::integral<T>) {
        out.integer(v);
    } else if constexpr (std::same_as<T, content::ContentId>) {
        out.string(v.str());
    } else if constexpr (std::same_as<T, EffectKind> || std::same_as<T, Outcome>) {
        out.string(variant_name(v));
    } else if constexpr (std::same_as<T, Point>) {
        out.begin_array();
        out.integer(v.x);
        out.integer(v.y);
        out.end_array();
    } else if constexpr (fields::Record<T>) {
        out.begin_object();
        fields::visit(v, [&out](const char* key, const auto& field) {
            out.key(key);
            write(out, field);
        });
        out.end_object();
    } else if constexpr (requires { v.begin()->second; }) {
        // Entries follow the map's own key order.
        out.begin_object();
        for (const auto& [key, value] : v) {
            out.key(key_text(key));
            write(out, value);
        }
        out.end_object();
    } else {
        // A type that reaches this branch must be a std::vector, since write_list takes nothing
        // else.
        write_list(out, v);
    }
}

template <typename T>
std::string compact(const T& record) {
    std::string text;
    Writer out(text);
    write(out, record);
    return text;
}

template <typename T>
core::json::Value value_form(const T& record) {
    core::json::Value value;
    Writer out(value);
    write(out, record);
    return value;
}

}  // namespace

std::string to_compact_json(const Player& player) { return compact(player); }
std::string to_compact_json(const Enemy& enemy) { return compact(enemy); }
std::string to_compact_json(const Projectile& projectile) { return compact(projectile); }
std::string to_compact_json(const Pickup& pickup) { return compact(pickup); }
std::string to_compact_json(const Effect& effect) { return compact(effect); }
std::string to_compact_json(const SoundEvent& sound) { return compact(sound); }
std::string to_compact_json(const TerrainDelay& delay) { return compact(delay); }
std::string to_compact_json(const LegacyRng& rng) { return compact(rng); }

core::json::Value to_value(const Player& player) { return value_form(player); }
core::json::Value to_value(const Enemy& enemy) { return value_form(enemy); }
core::json::Value to_value(const Projectile& projectile) { return value_form(projectile); }
core::json::Value to_value(const Pickup& pickup) { return value_form(pickup); }
core::json::Value to_value(const std::vector<Enemy>& enemies) { return value_form(enemies); }
core::json::Value to_value(const std::vector<Projectile>& projectiles) { return value_form(projectiles); }
core::json::Value to_value(const std::vector<Pickup>& pickups) { return value_form(pickups); }

std::string World::compact_json() const { return compact(*this); }

// SHA-256 over the compact text, so worlds whose visited fields write the same text share a
// digest.
std::string World::digest() const { return core::sha256_hex(compact_json()); }

core::json::Value World::reference_state(const content::Registry& registry) const {
    using core::json::Array;
    using core::json::Value;
    Array enemy_rows;
    enemy_rows.reserve(enemies.size());
    for (const Enemy& enemy : enemies) {
        // 0 stands for an enemy whose definition is unknown, has no art, or whose art carries no
        // asset.
        std::uint32_t art = 0;
        if (const auto definition = registry.enemies.find(enemy.definition);
            definition != registry.enemies.end() && definition->second.art) {
            art = definition->second.art->asset.value_or(0);
        }
        // Each row is [art, x, y, health, frame, movement x, movement y].
        enemy_rows.push_back(Array{Value(std::uint64_t{art}), Value(enemy.x), Value(enemy.y), Value(enemy.health),
                                   Value(std::uint64_t{enemy.frame}), Value(enemy.movement.x),
                                   Value(enemy.movement.y)});
    }
    // Hostile shots first, then the player's, each in list order.
    Array projectile_rows;
    projectile_rows.reserve(projectiles.size());
    // Two passes over one list: for shots [player A, hostile B, player C] the rows come out B, A,
    // C.
    for (const bool hostile : {true, false}) {
        for (const Projectile& shot : projectiles) {
            if (shot.hostile != hostile) continue;
            const auto asset = projectile_asset(shot, registry);
            // -1 marks a shot for which projectile_asset finds no picture.
            const Value picture = asset ? Value(std::uint64_t{*asset}) : Value(std::int64_t{-1});
            projectile_rows.push_back(Array{picture, Value(shot.x), Value(shot.y), Value(hostile ? 1 : 0)});
        }
    }
    // The player row is [x, y, bank, shield, super_shield, credits]; rng is the bare seed, not the
    // {"seed": n} object of the compact text.
    return Value(core::json::Object{
        {"tick", Value(tick)},
        {"rng", Value(rng.seed)},
        {"player", Value(Array{Value(player.x), Value(player.y), Value(player.bank), Value(player.shield),
                               Value(player.super_shield), Value(std::uint64_t{player.credits})})},
        {"enemies", Value(std::move(enemy_rows))},
        {"projectiles", Value(std::move(projectile_rows))},
    });
}

}  // namespace simulation
