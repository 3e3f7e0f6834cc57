/*
 * Lists each record saved from a mission as key and value pairs, handed one by one to a caller's
 * callback in a fixed order. The JSON writer calls visit recursively, so a field whose type has a
 * list of its own, such as LineMove inside Enemy or LegacyRng inside World, becomes a nested
 * object. The Record concept tells the writer which types have a list. The call order is the key
 * order of the compact text. Reordering, renaming, adding or dropping a call therefore changes
 * that text, and with it the World digest whenever the record is part of the World.
 */
#pragma once

#include "simulation/world.hpp"

// The field lists of the serialised records, in declaration order. Both JSON
// forms (the compact text and the value form) are written from these lists, so
// the two cannot drift apart.
namespace simulation::fields {

// Eleven fields, nested under "movement" in Enemy, LegacyProjectile and EnemyProjectile.
template <typename Field>
void visit(const LineMove& m, Field&& field) {
    field("x", m.x);
    field("y", m.y);
    field("tx", m.tx);
    field("ty", m.ty);
    field("dx", m.dx);
    field("dy", m.dy);
    field("ax", m.ax);
    field("ay", m.ay);
    field("error", m.error);
    field("remaining", m.remaining);
    field("done", m.done);
}

// The inventory is a map and goes out as an object keyed by content id text; selected writes null
// when nothing is chosen.
template <typename Field>
void visit(const Player& p, Field&& field) {
    field("x", p.x);
    field("y", p.y);
    field("px", p.px);
    field("py", p.py);
    field("bank", p.bank);
    field("shield", p.shield);
    field("super_shield", p.super_shield);
    field("super_shield_reserves", p.super_shield_reserves);
    field("credits", p.credits);
    field("inventory", p.inventory);
    field("selected", p.selected);
    field("vx", p.vx);
    field("vy", p.vy);
}

// Every Enemy member is listed, in declaration order; pinned_art_frame writes null when unset, and
// movement nests the LineMove list.
template <typename Field>
void visit(const Enemy& e, Field&& field) {
    field("entity", e.entity);
    field("definition", e.definition);
    field("x", e.x);
    field("y", e.y);
    field("px", e.px);
    field("py", e.py);
    field("sx", e.sx);
    field("sy", e.sy);
    field("width", e.width);
    field("height", e.height);
    field("health", e.health);
    field("age", e.age);
    field("cooldown", e.cooldown);
    field("path_index", e.path_index);
    field("reversed", e.reversed);
    field("movement", e.movement);
    field("frame", e.frame);
    field("art_frame", e.art_frame);
    field("pinned_art_frame", e.pinned_art_frame);
    field("animation_on", e.animation_on);
    field("animation_frames", e.animation_frames);
    field("multi", e.multi);
    field("frame_timer", e.frame_timer);
    field("countdown", e.countdown);
    field("shoot_on", e.shoot_on);
    field("shootagain", e.shootagain);
    field("shootcount", e.shootcount);
    field("shootflag", e.shootflag);
    field("energy_resistance", e.energy_resistance);
    field("shoot_disabled", e.shoot_disabled);
    field("kami", e.kami);
    field("vx", e.vx);
    field("vy", e.vy);
}

// start is a Point and goes out as the two-element array [x, y].
template <typename Field>
void visit(const LegacyProjectile& s, Field&& field) {
    field("movement", s.movement);
    field("speed", s.speed);
    field("frame", s.frame);
    field("art_frame", s.art_frame);
    field("delay", s.delay);
    field("hit", s.hit);
    field("start", s.start);
}

template <typename Field>
void visit(const EnemyProjectile& s, Field&& field) {
    field("movement", s.movement);
    field("kind", s.kind);
    field("asset", s.asset);
    field("frames", s.frames);
    field("frame", s.frame);
    field("art_frame", s.art_frame);
    field("speed", s.speed);
    field("maximum_speed", s.maximum_speed);
    field("damage", s.damage);
    field("position", s.position);
    field("enemy", s.enemy);
    field("gun", s.gun);
}

// legacy and legacy_enemy each write null when unset, else a nested object built from their own
// list.
template <typename Field>
void visit(const Projectile& p, Field&& field) {
    field("entity", p.entity);
    field("weapon", p.weapon);
    field("x", p.x);
    field("y", p.y);
    field("px", p.px);
    field("py", p.py);
    field("vx", p.vx);
    field("vy", p.vy);
    field("hostile", p.hostile);
    field("age", p.age);
    field("legacy", p.legacy);
    field("legacy_enemy", p.legacy_enemy);
}

// previous and cycle are not listed, so this drawing state never enters the compact text or the
// digest, although the defaulted == of LegacyPickup still compares them.
template <typename Field>
void visit(const LegacyPickup& p, Field&& field) {
    field("x", p.x);
    field("y", p.y);
    field("position", p.position);
    field("frame", p.frame);
    field("art_frame", p.art_frame);
    field("countdown", p.countdown);
}

template <typename Field>
void visit(const Pickup& p, Field&& field) {
    field("entity", p.entity);
    field("item", p.item);
    field("x", p.x);
    field("y", p.y);
    field("legacy", p.legacy);
}

// kind goes out as its variant name, for example "LargeAir", not as a number.
template <typename Field>
void visit(const Effect& e, Field&& field) {
    field("x", e.x);
    field("y", e.y);
    field("px", e.px);
    field("py", e.py);
    field("age", e.age);
    field("kind", e.kind);
    field("ground", e.ground);
}

template <typename Field>
void visit(const SoundEvent& s, Field&& field) {
    field("asset", s.asset);
    field("pan", s.pan);
    field("pitch", s.pitch);
    field("volume", s.volume);
    field("priority", s.priority);
}

template <typename Field>
void visit(const TerrainDelay& d, Field&& field) {
    field("position", d.position);
    field("frames", d.frames);
}

// The single key "seed" matches the codec record in rng_map.hpp, which reads that key.
template <typename Field>
void visit(const LegacyRng& r, Field&& field) {
    field("seed", r.seed);
}

// The World object's keys come out in this order, tick first; rng nests as {"seed": n} and outcome
// as its variant name.
template <typename Field>
void visit(const World& w, Field&& field) {
    field("tick", w.tick);
    field("mission", w.mission);
    field("player", w.player);
    field("enemies", w.enemies);
    field("projectiles", w.projectiles);
    field("pickups", w.pickups);
    field("effects", w.effects);
    field("terrain_health", w.terrain_health);
    field("terrain_dead", w.terrain_dead);
    field("terrain_settled", w.terrain_settled);
    field("terrain_delays", w.terrain_delays);
    field("rng", w.rng);
    field("difficulty", w.difficulty);
    field("outcome", w.outcome);
    field("end_timer", w.end_timer);
    field("legacy_transition", w.legacy_transition);
    field("draw_player", w.draw_player);
    field("control_paused", w.control_paused);
    field("departure_delta", w.departure_delta);
    field("scroll", w.scroll);
    field("objectives", w.objectives);
    field("sounds", w.sounds);
    field("sound_events", w.sound_events);
    field("mod_sounds", w.mod_sounds);
    field("cooldowns", w.cooldowns);
    field("next_entity", w.next_entity);
    field("spawn_cursor", w.spawn_cursor);
    field("cycle_held", w.cycle_held);
    field("bomb_held", w.bomb_held);
    field("palette_blue", w.palette_blue);
    field("special_held", w.special_held);
    field("player_flash", w.player_flash);
    field("previous_shield", w.previous_shield);
    field("shield_recharge_ticks", w.shield_recharge_ticks);
    // Left out while 0, key and value.
    if (w.energy_overflow != 0) field("energy_overflow", w.energy_overflow);
    // Example: with energy_overflow 0 and super_shield_overflow 5 the object ends
    // ...,"shield_recharge_ticks":n,"super_shield_overflow":5}; with both at 0 it ends at
    // shield_recharge_ticks.
    if (w.super_shield_overflow != 0) field("super_shield_overflow", w.super_shield_overflow);
}

// Takes any field. A named type rather than a lambda in the concept below:
// clang 14 judged that concept satisfied for types `visit` does not take.
struct AnyField {
    // Accepts any key and value and does nothing; it only has to be passable to visit in the
    // Record concept's check.
    template <typename Value>
    void operator()(const char*, const Value&) const {}
};

// Whether `visit` has a field list for T.
template <typename T>
concept Record = requires(const T& record, AnyField field) { visit(record, field); };

}  // namespace simulation::fields
