/*
 * Plain data for the commands a script hook returns, and the text names the reader matches them
 * by. Each command kind is one alternative of the Command variant, and its op name sits at the
 * same index in command_op_names, so op_name and the reader in command_reader.cpp go between
 * variant index and name by position. Effect kinds map to their names by numeric value through
 * script_effect_kind_names in the same way. Every field is a plain integer, flag, optional or
 * text.
 */
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "simulation/records.hpp"

// The instructions a hook hands back to the simulation. Plain data only: the
// simulation applies them and includes this header without linking the
// script runtime, which sits above it.
namespace modding {

// Effects a script may ask for: the simulation's effect kinds themselves.
using ScriptEffectKind = simulation::EffectKind;

// Indexed by the numeric value of each effect kind, so the order here has to follow the
// enumerators of simulation::EffectKind; name_of and read_effect_kind both convert by position.
inline constexpr std::array<std::string_view, simulation::effect_kind_count> script_effect_kind_names{
    "ground_blast", "small_ground", "large_air", "medium_air", "small_air", "air_blast",
    "energy",       "person",       "platoon",   "flare",      "sparkle",
};

// Indexes without a bounds check, so kind must lie below effect_kind_count.
constexpr std::string_view name_of(ScriptEffectKind kind) {
    return script_effect_kind_names[static_cast<std::size_t>(kind)];
}

// Content ids stay plain text until a command is applied; entity 0 is the player.
namespace command {

struct Spawn {
    std::string enemy;
    std::int32_t x = 0;
    std::int32_t y = 0;
    // Defaulted equality compares the commands member by member.
    friend bool operator==(const Spawn&, const Spawn&) = default;
};
struct Projectile {
    std::string weapon;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t vx = 0;
    std::int32_t vy = 0;
    // The reader lets a script leave hostile out, which keeps it false.
    bool hostile = false;
    friend bool operator==(const Projectile&, const Projectile&) = default;
};
struct Damage {
    std::uint64_t entity = 0;
    std::int32_t amount = 0;
    friend bool operator==(const Damage&, const Damage&) = default;
};
struct Despawn {
    std::uint64_t entity = 0;
    friend bool operator==(const Despawn&, const Despawn&) = default;
};
struct Move {
    std::uint64_t entity = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const Move&, const Move&) = default;
};
struct Velocity {
    std::uint64_t entity = 0;
    std::int32_t vx = 0;
    std::int32_t vy = 0;
    friend bool operator==(const Velocity&, const Velocity&) = default;
};
struct Animation {
    std::uint64_t entity = 0;
    std::optional<std::uint32_t> frame;  // none resumes automatic animation
    friend bool operator==(const Animation&, const Animation&) = default;
};
struct GiveItem {
    std::string item;
    std::uint32_t count = 0;
    friend bool operator==(const GiveItem&, const GiveItem&) = default;
};
struct ConsumeItem {
    std::string item;
    std::uint32_t count = 0;
    friend bool operator==(const ConsumeItem&, const ConsumeItem&) = default;
};
struct Credits {
    std::int32_t amount = 0;
    friend bool operator==(const Credits&, const Credits&) = default;
};
struct Shield {
    std::int32_t amount = 0;
    friend bool operator==(const Shield&, const Shield&) = default;
};
struct Effect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    // When a script leaves kind out, the reader keeps this default.
    ScriptEffectKind kind = ScriptEffectKind::AirBlast;
    friend bool operator==(const Effect&, const Effect&) = default;
};
struct Arc {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t to_x = 0;
    std::int32_t to_y = 0;
    // The reader lets ticks and both anchors be left out: ticks then stays 3 and the anchors stay
    // none.
    std::uint32_t ticks = 3;
    std::optional<std::uint64_t> anchor;
    std::optional<std::uint64_t> to_anchor;
    friend bool operator==(const Arc&, const Arc&) = default;
};
struct Sound {
    // Sound carries a numeric asset number, while PlaySound carries a name as text.
    std::uint32_t asset = 0;
    friend bool operator==(const Sound&, const Sound&) = default;
};
struct PlaySound {
    std::string sound;
    friend bool operator==(const PlaySound&, const PlaySound&) = default;
};
struct Objective {
    std::string key;
    std::int32_t value = 0;
    friend bool operator==(const Objective&, const Objective&) = default;
};
// Complete and Fail carry no fields; the reader builds them from the op name alone.
struct Complete {
    friend bool operator==(const Complete&, const Complete&) = default;
};
struct Fail {
    friend bool operator==(const Fail&, const Fail&) = default;
};

}  // namespace command

// One world-changing instruction; the alternatives' order is the order of the
// op names below.
using Command = std::variant<command::Spawn, command::Projectile, command::Damage, command::Despawn,
                             command::Move, command::Velocity, command::Animation, command::GiveItem,
                             command::ConsumeItem, command::Credits, command::Shield, command::Effect,
                             command::Arc, command::Sound, command::PlaySound, command::Objective,
                             command::Complete, command::Fail>;

// Op names, each at the index of its alternative in Command; the reader finds a variant by exact
// match against this list.
inline constexpr std::array<std::string_view, 18> command_op_names{
    "spawn",        "projectile", "damage", "despawn", "move",   "velocity", "animation", "give_item", "consume_item",
    "credits",      "shield",     "effect", "arc",     "sound",  "play_sound", "objective", "complete", "fail",
};
// Adding an alternative without its name, or a name without an alternative, stops the build here.
static_assert(command_op_names.size() == std::variant_size_v<Command>);

// Names the alternative a command holds by looking up its variant index.
inline std::string_view op_name(const Command& command) { return command_op_names[command.index()]; }

}  // namespace modding
