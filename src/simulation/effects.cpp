#include "simulation/effects.hpp"

#include <algorithm>
#include <cstdlib>

#include "legacy_tables/legacy_tables.hpp"
#include "simulation/arithmetic.hpp"
#include "simulation/world.hpp"

namespace simulation {

namespace {

constexpr std::int32_t arc_bound = 32768;

// Anchor point plus offset, saturating, then kept inside the world bounds.
std::int32_t arc_end(std::int32_t anchor, std::int32_t offset) {
    return std::clamp(saturating_add(anchor, offset), -arc_bound, arc_bound);
}

}  // namespace

void original_effect(std::size_t visual_effect_count, std::vector<Effect>& effects, const Effect& effect) {
    if (visual_effect_count + effects.size() < effect_cap) effects.push_back(effect);
}

void play_legacy_sound(LegacyRng& rng, std::vector<std::uint32_t>& sounds, std::vector<SoundEvent>& sound_events,
                       std::string_view name) {
    const auto& rows = legacy_tables::sound_rows;
    const auto row = std::find_if(rows.begin(), rows.end(), [name](const auto& r) { return r.name == name; });
    if (row == rows.end()) return;
    std::int32_t variation = 0;
    if (row->vary) variation = rng.next() % 40 - 20;
    sounds.push_back(row->asset);
    sound_events.push_back(SoundEvent{row->asset, 127, core::wrapping_add(row->pitch, variation), row->volume,
                                      row->priority});
}

void World::play_sound(std::string_view name) { play_legacy_sound(rng, sounds, sound_events, name); }

void position_sound(std::vector<SoundEvent>& sound_events, std::int32_t source_x, std::int32_t source_y,
                    std::int32_t listener_x, std::int32_t listener_y) {
    if (sound_events.empty()) return;
    SoundEvent& sound = sound_events.back();
    const std::int32_t dx = core::wrapping_sub(source_x, listener_x);
    const std::int32_t dy = core::wrapping_sub(source_y, listener_y);
    // Widened: far-apart points must not overflow the distance sum.
    const std::int64_t ax = std::llabs(dx);
    const std::int64_t ay = std::llabs(dy);
    sound.pan = static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{dx} + 127, 1, 255));
    const std::int64_t distance = ax + ay - std::min(ax, ay) / 2;
    std::int32_t scale = 0;
    if (distance < 40) {
        scale = 127;
    } else if (distance > 500) {
        scale = 1;
    } else {
        // Deliberate: exactly 500 gives 0 and silences the sound, while 501
        // takes the far branch and plays at 1/127.
        scale = static_cast<std::int32_t>(127 - (127 * (distance - 40)) / 460);
    }
    sound.volume = core::wrapping_mul(scale, sound.volume) / 127;
}

void World::add_visual_effect(const VisualEffect& effect) {
    if (effect_room()) visual_effects.push_back(effect);
}

const Enemy* World::find_enemy(EntityId entity) const {
    // Enemies join the list with ever larger ids and leave it without
    // reordering it, so it is sorted by id; a list put together otherwise is
    // walked when the search misses.
    const auto at = std::lower_bound(enemies.begin(), enemies.end(), entity,
                                     [](const Enemy& enemy, EntityId id) { return enemy.entity < id; });
    if (at != enemies.end() && at->entity == entity) return &*at;
    for (const Enemy& enemy : enemies) {
        if (enemy.entity == entity) return &enemy;
    }
    return nullptr;
}

Enemy* World::find_enemy(EntityId entity) {
    return const_cast<Enemy*>(std::as_const(*this).find_enemy(entity));
}

void World::age_effects(bool scroll_moved) {
    for (Effect& effect : effects) {
        effect.px = effect.x;
        effect.py = effect.y;
        ++effect.age;
        if (effect.age >= 2 && effect.ground && scroll_moved) effect.y = core::wrapping_add(effect.y, 1);
    }
    std::erase_if(effects, [](const Effect& e) { return e.age > effect_lifetime(e.kind); });

    for (VisualEffect& effect : visual_effects) {
        effect.previous = effect.position;
        if (!effect.anchor) {
            effect.position = effect.offset;
        } else if (*effect.anchor == player_entity) {
            effect.position = {core::wrapping_add(core::wrapping_add(player.x, effect.offset.x), 16),
                               core::wrapping_add(core::wrapping_add(player.y, effect.offset.y), 16)};
        } else if (const Enemy* enemy = find_enemy(*effect.anchor)) {
            effect.position = {core::wrapping_add(enemy->movement.x, effect.offset.x),
                               core::wrapping_add(enemy->movement.y, effect.offset.y)};
        }
        // An effect whose enemy is gone stays where it was drawn last.
        if (effect.age == 0) effect.previous = effect.position;
        ++effect.age;
        const Drift drift = effect.kind < visual_kind_count ? visual_kinds[effect.kind].drift : Drift::None;
        std::int32_t dy = 0;
        switch (drift) {
            case Drift::None: break;
            case Drift::WithScroll: dy = scroll_moved ? 1 : 0; break;
            case Drift::Down2: dy = 2; break;
            case Drift::Up2: dy = -2; break;
        }
        effect.offset.y = core::wrapping_add(effect.offset.y, dy);
    }
    std::erase_if(visual_effects, [](const VisualEffect& e) {
        // Kinds outside the table cannot be made; such a record would go at once.
        return e.kind >= visual_kind_count || e.age > visual_kinds[e.kind].lifetime;
    });

    for (LightningArc& arc : lightning_arcs) ++arc.age;
    std::erase_if(lightning_arcs, [](const LightningArc& arc) { return arc.age >= arc.lifetime; });
}

void World::update_lightning_arcs() {
    // Resolves one end; an end whose enemy is gone loses its anchor for good
    // and keeps its last point.
    const auto follow = [this](std::optional<EntityId>& anchor, const Point& offset, std::int32_t& x,
                               std::int32_t& y) {
        if (!anchor) return;
        Point at;
        if (*anchor == player_entity) {
            at = {player.x, player.y};
        } else if (const Enemy* enemy = find_enemy(*anchor)) {
            at = {enemy->x, enemy->y};
        } else {
            anchor.reset();
            return;
        }
        x = arc_end(at.x, offset.x);
        y = arc_end(at.y, offset.y);
    };
    for (LightningArc& arc : lightning_arcs) {
        follow(arc.anchor, arc.offset, arc.x, arc.y);
        follow(arc.to_anchor, arc.to_offset, arc.to_x, arc.to_y);
    }
}

}  // namespace simulation
