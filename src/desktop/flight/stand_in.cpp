// Stands in for the flight view until it is built: the scene draws a plain
// sketch (enemies, shots and the ship as boxes, and a note saying so), every
// other verb says it is not built yet. The flight view replaces this file.
#include <algorithm>
#include <cmath>

#include "desktop/host/host.hpp"
#include "desktop/host/not_built.hpp"

namespace desktop {

namespace {

constexpr std::uint16_t enemy_colour = 40;
constexpr std::uint16_t shot_colour = 64;
constexpr std::uint16_t ship_colour = 15;
constexpr std::uint16_t note_colour = 8;

}  // namespace

void Host::scene(render::Canvas& canvas) {
    if (!world) return;
    for (const auto& enemy : world->enemies) canvas.rect(enemy.x, enemy.y, enemy.width, enemy.height, enemy_colour);
    for (const auto& shot : world->projectiles) canvas.rect(shot.x, shot.y, 2, 4, shot_colour);
    canvas.rect(world->player.x, world->player.y, 32, 32, ship_colour);
    font.text(canvas, 4, 4, "FLIGHT VIEW NOT BUILT YET", note_colour);
}

void Host::hud(render::Canvas&, const simulation::World&) { not_built("hud"); }
void Host::hud_asset(render::Canvas&, std::uint32_t, std::int32_t, std::int32_t) { not_built("hud_asset"); }
assets::Sprite Host::raw(std::uint32_t) { not_built("raw"); }
void Host::native_blit(render::Canvas&, std::uint32_t, float, float) { not_built("native_blit"); }
void Host::art(render::Canvas&, const content::Art&, std::string_view, std::uint32_t, float, float) {
    not_built("art");
}
void Host::projectiles(render::Canvas&, const simulation::World&, bool, float) { not_built("projectiles"); }
void Host::effects(render::Canvas&, const std::vector<simulation::Effect>&, bool, float) { not_built("effects"); }
void Host::secondary_effects(render::Canvas&, const std::vector<simulation::VisualEffect>&, std::uint8_t, float) {
    not_built("secondary_effects");
}
void Host::player(render::Canvas&, const simulation::World&, float) { not_built("player"); }
void Host::terrain_layer(render::Canvas&, const simulation::World&, float) { not_built("terrain_layer"); }

void tracer_line(render::Canvas&, FloatPoint, IntPoint, std::uint16_t) { not_built("tracer_line"); }
void append_terrain_palette_policy_key(std::string&, hd::HdAssets&, const std::vector<std::uint32_t>&) {
    not_built("append_terrain_palette_policy_key");
}

}  // namespace desktop
