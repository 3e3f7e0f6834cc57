#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "content/art.hpp"
#include "content/content_id.hpp"
#include "core/json_value.hpp"
#include "simulation/line_move.hpp"
#include "simulation/payload.hpp"

// The records of one mission in flight. They hold ids and flat lists only, so
// the World copies cheaply: it is copied on every tick for rollback.
namespace simulation {

// An entity id: 0 is the player, 1 and up name enemies, projectiles and
// pickups, handed out from one sequence.
using EntityId = std::uint64_t;
inline constexpr EntityId player_entity = 0;

// A pair of signed 32-bit values, written as [x, y].
using Point = content::Point;

using Inventory = std::map<content::ContentId, std::uint32_t>;

struct Player {
    std::int32_t x = 0;  // top-left corner of the 32 x 32 craft
    std::int32_t y = 0;
    std::int32_t px = 0;  // position at the start of the tick
    std::int32_t py = 0;
    std::int32_t bank = 3;  // 0..6, 3 level
    std::int32_t shield = 0;
    std::int32_t super_shield = 0;
    std::vector<std::uint32_t> super_shield_reserves;
    std::uint32_t credits = 0;
    Inventory inventory;
    std::optional<content::ContentId> selected;
    std::int32_t vx = 0;
    std::int32_t vy = 0;

    friend bool operator==(const Player&, const Player&) = default;
};

struct Enemy {
    EntityId entity = 0;
    content::ContentId definition;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t px = 0;
    std::int32_t py = 0;
    std::int32_t sx = 0;  // origin of the path
    std::int32_t sy = 0;
    std::int32_t width = 32;
    std::int32_t height = 32;
    std::int32_t health = 0;
    std::uint32_t age = 0;
    std::uint32_t cooldown = 0;
    std::uint64_t path_index = 1;
    bool reversed = false;
    LineMove movement;
    std::uint32_t frame = 0;
    std::uint32_t art_frame = 0;
    std::optional<std::uint32_t> pinned_art_frame;
    bool animation_on = true;
    std::uint32_t animation_frames = 1;
    std::uint32_t multi = 0;
    std::int32_t frame_timer = 0;
    std::int32_t countdown = 0;
    bool shoot_on = false;
    std::int32_t shootagain = -1;
    std::int32_t shootcount = 1;
    std::int32_t shootflag = 0;
    std::int32_t energy_resistance = 0;
    bool shoot_disabled = false;
    std::uint32_t kami = 0;
    std::int32_t vx = 0;
    std::int32_t vy = 0;

    friend bool operator==(const Enemy&, const Enemy&) = default;
};

// State of a player shot of a game weapon.
struct LegacyProjectile {
    LineMove movement;
    std::int32_t speed = 0;
    std::uint32_t frame = 0;
    std::uint32_t art_frame = 0;
    bool delay = false;
    bool hit = false;
    Point start;

    friend bool operator==(const LegacyProjectile&, const LegacyProjectile&) = default;
};

// State of a shot of a game enemy.
struct EnemyProjectile {
    LineMove movement;
    std::int16_t kind = 0;
    std::uint32_t asset = 0;
    std::uint32_t frames = 0;
    std::uint32_t frame = 0;
    std::uint32_t art_frame = 0;
    std::int32_t speed = 0;
    std::int32_t maximum_speed = 0;
    std::int32_t damage = 0;
    std::uint64_t position = 0;
    EntityId enemy = 0;
    std::uint64_t gun = 0;

    friend bool operator==(const EnemyProjectile&, const EnemyProjectile&) = default;
};

struct Projectile {
    EntityId entity = 0;
    content::ContentId weapon;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t px = 0;
    std::int32_t py = 0;
    std::int32_t vx = 0;
    std::int32_t vy = 0;
    bool hostile = false;
    std::uint32_t age = 0;
    std::optional<LegacyProjectile> legacy;
    std::optional<EnemyProjectile> legacy_enemy;

    friend bool operator==(const Projectile&, const Projectile&) = default;
};

// The game's circling pickup motion.
struct LegacyPickup {
    std::int32_t x = 0;  // centre of the circle
    std::int32_t y = 0;
    std::uint64_t position = 0;  // step of the 16-step circle
    std::uint32_t frame = 0;
    std::uint32_t art_frame = 0;
    std::optional<std::uint32_t> countdown;
    // Kept for drawing only, outside the JSON forms: the drawn position of
    // the previous tick and a counter running 0, 1, 2, 3, 0, ...
    std::optional<Point> previous;
    std::uint8_t cycle = 0;

    friend bool operator==(const LegacyPickup&, const LegacyPickup&) = default;
};

struct Pickup {
    EntityId entity = 0;
    content::ContentId item;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::optional<LegacyPickup> legacy;

    friend bool operator==(const Pickup&, const Pickup&) = default;
};

// Explosion kinds; the numbering is the script effect kinds' as well.
enum class EffectKind : std::uint8_t {
    GroundBlast,
    SmallGround,
    LargeAir,
    MediumAir,
    SmallAir,
    AirBlast,
    Energy,
    Person,
    Platoon,
    Flare,
    Sparkle,
};
inline constexpr std::size_t effect_kind_count = 11;

struct Effect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t px = 0;  // position before this tick's move
    std::int32_t py = 0;
    std::uint32_t age = 0;
    EffectKind kind = EffectKind::GroundBlast;
    bool ground = false;  // moves down with the terrain scroll

    // A new effect standing at (x, y).
    static Effect at(std::int32_t x, std::int32_t y, EffectKind kind, bool ground) {
        return Effect{x, y, x, y, 0, kind, ground};
    }

    friend bool operator==(const Effect&, const Effect&) = default;
};

enum class Outcome : std::uint8_t { Playing, Complete, Failed };

struct SoundEvent {
    std::uint32_t asset = 0;
    std::int32_t pan = 127;  // 1..255, 127 centre
    std::int32_t pitch = 128;
    std::int32_t volume = 127;  // 0..127
    std::int32_t priority = 0;

    friend bool operator==(const SoundEvent&, const SoundEvent&) = default;
};

// A terrain blast still pending.
struct TerrainDelay {
    std::uint64_t position = 0;  // layout cell
    std::int32_t frames = 0;

    friend bool operator==(const TerrainDelay&, const TerrainDelay&) = default;
};

// A short-lived decoration, drawn but never hashed.
struct VisualEffect {
    std::optional<EntityId> anchor;  // 0 the player
    Point offset;                    // the position, or the offset from the anchor
    Point position;                  // drawn point of this tick
    Point previous;                  // drawn point of the previous tick
    std::uint32_t age = 0;
    std::uint8_t kind = 0;  // 0..14

    static VisualEffect at(Point point, std::uint8_t kind, std::optional<EntityId> anchor = std::nullopt) {
        return VisualEffect{anchor, point, point, point, 0, kind};
    }

    friend bool operator==(const VisualEffect&, const VisualEffect&) = default;
};

struct LightningArc {
    std::optional<EntityId> anchor;
    Point offset;
    std::optional<EntityId> to_anchor;
    Point to_offset;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t to_x = 0;
    std::int32_t to_y = 0;
    std::uint32_t lifetime = 1;  // 1..12 ticks
    std::uint32_t age = 0;
    std::uint32_t seed = 0;  // read by the arc drawing

    friend bool operator==(const LightningArc&, const LightningArc&) = default;
};

enum class Hook : std::uint8_t {
    OnMissionStart,
    OnSpawn,
    OnFire,
    OnHit,
    OnDeath,
    OnPickup,
    OnUse,
    OnTick,
    OnMissionEnd,
};

// The script function name of a hook: "on_mission_start" ... "on_mission_end".
std::string_view hook_name(Hook hook);
std::optional<Hook> hook_from_name(std::string_view name);

// A hook event waiting for dispatch to the script of `source`.
struct HookEvent {
    content::ContentId source;
    Payload payload;
    Hook hook = Hook::OnUse;
};

// The control record of one tick.
struct Input {
    std::optional<Point> pointer;   // absolute target of the craft's top-left corner
    std::optional<std::int32_t> bank;  // a recorded banking frame (replays)
    std::int32_t horizontal = 0;    // only the sign counts
    std::int32_t vertical = 0;
    bool fire = false;
    bool special = false;
    bool cycle = false;  // acts on its rising edge
    bool bomb = false;   // acts on its rising edge

    friend bool operator==(const Input&, const Input&) = default;
};

// Variant names: "GroundBlast" ... "Sparkle"; "Playing", "Complete", "Failed".
std::string_view variant_name(EffectKind kind);
std::string_view variant_name(Outcome outcome);

}  // namespace simulation

// Reports print an outcome by its variant name.
template <>
struct fmt::formatter<simulation::Outcome> : fmt::formatter<fmt::string_view> {
    template <typename FormatContext>
    auto format(simulation::Outcome outcome, FormatContext& ctx) const {
        return fmt::formatter<fmt::string_view>::format(simulation::variant_name(outcome), ctx);
    }
};
