#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/content_id.hpp"
#include "core/json_value.hpp"
#include "simulation/records.hpp"
#include "simulation/rng.hpp"

namespace content {
struct MissionDef;
struct Registry;
}
namespace persistence {
struct Pilot;
}

namespace simulation {

class Scripts;
struct World;

// Where a world keeps the copy a step rolls back to, reused from step to step
// so the copy mostly lands in storage it already has. Copying or moving a
// world leaves the store behind: a world stays a plain value.
class RollbackStore {
public:
    RollbackStore();
    ~RollbackStore();
    RollbackStore(const RollbackStore&) : RollbackStore() {}
    RollbackStore& operator=(const RollbackStore&) { return *this; }

    // The stored world, made equal to `world`.
    World& copy_of(const World& world);

private:
    std::unique_ptr<World> world_;
};

// Limits of one world.
inline constexpr std::size_t max_enemies = 4096;
inline constexpr std::size_t max_projectiles = 8192;
// The tick's rules add an effect or a visual effect only while both together
// number fewer than this.
inline constexpr std::size_t effect_cap = 100;
inline constexpr std::size_t max_lightning_arcs = 256;

// The deterministic world of one mission. A plain value: it is copied whole to
// roll a tick back, so it holds ids and flat lists, never pointers.
struct World {
    // Serialised fields, in the order of the state's compact JSON.
    std::uint64_t tick = 0;
    content::ContentId mission;
    Player player;
    std::vector<Enemy> enemies;
    std::vector<Projectile> projectiles;
    std::vector<Pickup> pickups;
    std::vector<Effect> effects;
    std::vector<std::int32_t> terrain_health;  // one entry per layout cell
    std::vector<bool> terrain_dead;
    std::vector<bool> terrain_settled;
    std::vector<TerrainDelay> terrain_delays;
    LegacyRng rng;
    std::uint32_t difficulty = 0;
    Outcome outcome = Outcome::Playing;
    std::optional<std::uint32_t> end_timer;
    bool legacy_transition = false;  // the mission has a game level file
    bool draw_player = true;
    bool control_paused = false;
    Point departure_delta;
    std::int32_t scroll = 0;
    std::map<std::string, std::int32_t> objectives;
    std::vector<std::uint32_t> sounds;
    std::vector<SoundEvent> sound_events;
    std::vector<content::ContentId> mod_sounds;
    std::map<content::ContentId, std::uint32_t> cooldowns;
    std::uint64_t next_entity = 1;
    std::uint64_t spawn_cursor = 0;
    bool cycle_held = false;
    bool bomb_held = false;
    bool palette_blue = false;
    bool special_held = false;
    bool player_flash = false;
    std::int32_t previous_shield = -1;
    std::uint32_t shield_recharge_ticks = 0;
    std::uint32_t energy_overflow = 0;  // left out of the JSON while 0
    std::uint32_t super_shield_overflow = 0;

    // Not serialised, but copied and rolled back with the rest.
    std::vector<VisualEffect> visual_effects;
    std::vector<LightningArc> lightning_arcs;
    std::vector<HookEvent> hook_events;
    std::uint32_t settle_count_a = 0;
    std::uint32_t settle_count_b = 0;
    RollbackStore rollback;

    // ---- set-up and hand-back (world_setup.cpp)

    // The world of `mission` flown by `pilot`; throws "unknown mission".
    static World create(const content::ContentId& mission, const persistence::Pilot& pilot,
                        const content::Registry& registry);

    // Creates an enemy, queues its "on_spawn" and returns its id. Throws
    // "unknown enemy" or "enemy capacity exceeded" and then changes nothing.
    EntityId spawn(const content::ContentId& enemy, std::int32_t x, std::int32_t y,
                   const content::Registry& registry);

    // Creates a projectile without looking the weapon up. Throws "projectile
    // capacity exceeded" and then changes nothing.
    void projectile(const content::ContentId& weapon, std::int32_t x, std::int32_t y, std::int32_t vx,
                    std::int32_t vy, bool hostile);

    // Queues an "on_use" event.
    void event(content::ContentId source, Payload payload);

    // Queues any hook event.
    void queue(content::ContentId source, Payload payload, Hook hook);

    // `start` with what the flight changed.
    persistence::Pilot pilot(const persistence::Pilot& start) const;

    // The catalog picture a projectile is drawn with, if any.
    static std::optional<std::uint32_t> projectile_asset(const Projectile& projectile,
                                                         const content::Registry& registry);

    // ---- one step (step.cpp)

    // Advances the world one tick as a transaction: the tick's rules, then the
    // queued hook events in waves (at most 8192 in all) to the scripts of
    // their owners; an event whose owner has no script is dropped. Does
    // nothing once the outcome is decided. On any error the world and the
    // scripts' states are put back as they were and the error is thrown.
    void step(const Input& input, const content::Registry& registry, Scripts& scripts);
    // The same with no script loaded: an event whose owner has a script
    // fails the step as a script that is not loaded.
    void step(const Input& input, const content::Registry& registry);

    // The event a script receives: the payload with the world around it.
    core::json::Value hook_context(const HookEvent& event, const content::Registry& registry) const;

    // ---- the tick's rules (tick.cpp and the phase files)

    // Applies one tick of the rules for `input`. Queues hook events but runs no
    // script. Throws the first error of a phase; the world is then left as far
    // as the tick got, and the caller restores it.
    void advance(const Input& input, const content::Registry& registry);

    // Fires `weapon` once when it is not cooling down: game weapons by their
    // firing pattern, content weapons from their offsets, scripted ones only
    // through "on_fire". Throws only "projectile capacity exceeded".
    void fire(const content::ContentId& weapon, const content::Registry& registry);

    // ---- terrain (terrain.cpp)

    // Damages one cell. A content mission's tile is destroyed once its health
    // falls to 0 (tiles without health never are); a game level's waits for
    // the next destruction pass.
    void damage_terrain(std::uint64_t cell, std::int32_t amount, const content::Registry& registry);
    void damage_terrain(std::uint64_t cell, std::int32_t amount, const content::MissionDef& mission);

    // The cell under a screen point when a shot can hit it.
    std::optional<std::uint64_t> legacy_tile_hit(std::int32_t x, std::int32_t y,
                                                 const content::Registry& registry) const;
    std::optional<std::uint64_t> legacy_tile_hit(std::int32_t x, std::int32_t y,
                                                 const content::MissionDef& mission) const;

    // Damages the hittable cells left of, above and right of a cell.
    void terrain_damage_neighbors(std::uint64_t cell, std::int32_t amount, const content::Registry& registry);
    void terrain_damage_neighbors(std::uint64_t cell, std::int32_t amount, const content::MissionDef& mission);

    // ---- effects and arcs (effects.cpp)

    // Whether the tick's rules may add one more effect or visual effect.
    bool effect_room() const { return effects.size() + visual_effects.size() < effect_cap; }
    void add_visual_effect(const VisualEffect& effect);

    // Queues the game sound of this name (a row of the game's sound table,
    // named through assets::names) into the tick's sounds.
    void play_sound(std::string_view name);

    // Ages effects, visual effects and arcs; drops those past their lifetime.
    void age_effects(bool scroll_moved);

    // Moves the anchored ends of every arc.
    void update_lightning_arcs();

    // The enemy with this entity id, if it is on the field.
    const Enemy* find_enemy(EntityId entity) const;
    Enemy* find_enemy(EntityId entity);

    // ---- state forms (state_json.cpp)

    // The compact JSON text hashed by the digest.
    std::string compact_json() const;
    // SHA-256 of the compact text: 64 lowercase hexadecimal digits.
    std::string digest() const;
    // The per-tick trace object of a replay.
    core::json::Value reference_state(const content::Registry& registry) const;

private:
    EntityId take_entity_id() { return next_entity++; }
};

// The generator seed of a mission: (N - 1) * 1024 for an id whose text after
// the last "_" is the signed 32-bit number N, else 0.
std::int32_t mission_seed(std::string_view mission_id);

}  // namespace simulation
