/*
 * Shots and blasts lower per-cell health in the World's terrain_health, terrain_dead and
 * terrain_settled arrays, which are indexed by layout cell, and the outcome splits on
 * legacy_transition. Without it, damage_terrain kills a cell as soon as its health reaches zero
 * and pays its reward on the spot. With it, damage only lowers health: destroy_tiles, run each
 * tick right after scroll_terrain, kills the window's cells below zero and queues a TerrainDelay,
 * and terrain_delays, run next, counts each one down and then blasts the cell's neighbours, which
 * feeds later destroy_tiles passes. TerrainGrid and VisibleWindow are rebuilt from the mission and
 * scroll on every call and never stored.
 */
#include "simulation/terrain.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "assets/catalog_names.hpp"
#include "core/error.hpp"
#include "simulation/arithmetic.hpp"
#include "simulation/effects.hpp"
#include "simulation/tick.hpp"

// The terrain in flight: the scroll, the destruction of a game level's tiles,
// the delayed blasts that follow it, and the damage that shots and blasts deal
// to cells.
namespace simulation {

namespace {

using core::wrapping_add;
using core::wrapping_mul;
using core::wrapping_sub;

// The window starts to climb the level once the scroll passes this.
constexpr std::int32_t window_start_scroll = 57;
// The screen y of the window's first row, above the scroll.
constexpr std::int32_t window_lead = 56;

// A game level's destroyed tile blasts this many ticks later (11, counting
// the tick the count reaches below zero).
constexpr std::int32_t blast_delay = 10;
constexpr std::int32_t destruction_damage = 5;
constexpr std::int32_t blast_damage = 20;
// Every third blast adds a spark, every fifth a cloud.
constexpr std::uint32_t spark_every = 3;
constexpr std::uint32_t cloud_every = 5;
constexpr std::uint8_t spark_kind = 5;
constexpr std::uint8_t cloud_kind = 6;

// Every Registry overload below resolves the mission through this, so each one throws when the
// world's mission is missing from the registry.
const content::MissionDef& mission_of(const World& world, const content::Registry& registry) {
    const auto found = registry.missions.find(world.mission);
    if (found == registry.missions.end()) throw core::Error("unknown mission");
    return found->second;
}

// Layout entries are indices into the mission's tiles; in a game level only cells whose tile has
// destroyed art can be hit or damaged by neighbours.
bool has_destroyed_art(const content::MissionDef& mission, std::size_t cell) {
    return mission.tiles[mission.layout[cell]].destroyed.has_value();
}

const content::TileDef& tile_of(const content::MissionDef& mission, std::size_t cell) {
    return mission.tiles[mission.layout[cell]];
}

}  // namespace

// Rows truncate: 10 cells in 3 columns give 3 rows while cells stays 10, so the partial last row
// lies outside rows but inside cells.
TerrainGrid::TerrainGrid(const content::MissionDef& mission)
    : columns(static_cast<std::int32_t>(std::max<std::uint32_t>(mission.columns, 1))),
      rows(static_cast<std::int32_t>(mission.layout.size() / std::max<std::uint32_t>(mission.columns, 1))),
      cells(mission.layout.size()) {}

// For 20 rows: (20 - 8) * 32 + 56 = 440; a grid of 8 rows or fewer gives 56.
std::int32_t TerrainGrid::scroll_limit() const {
    return wrapping_add(wrapping_mul(std::max(rows - window_rows, 0), tile_size), window_lead);
}

// The window climbs one row per 32 scroll: scroll 56 gives advance 0, 57 through 88 give 1, 89
// gives 2. With 20 rows and scroll 57, first_row is 12 - 1 = 11 and top is 57 - 32 - 56 = -31. end
// is clamped to the layout length.
VisibleWindow::VisibleWindow(const TerrainGrid& grid, std::int32_t scroll) {
    advance = scroll < window_start_scroll ? 0 : (wrapping_sub(scroll, window_start_scroll) >> 5) + 1;
    first_row = std::max(std::max(grid.rows - window_rows, 0) - advance, 0);
    begin = static_cast<std::size_t>(first_row) * grid.columns_u();
    end = std::min(static_cast<std::size_t>(first_row + window_rows) * grid.columns_u(), grid.cells);
    top = wrapping_sub(wrapping_sub(scroll, wrapping_mul(advance, tile_size)), window_lead);
}

std::int32_t VisibleWindow::row_top(std::int32_t k) const { return wrapping_add(top, wrapping_mul(k, tile_size)); }

std::int32_t VisibleWindow::row_of(const TerrainGrid& grid, std::size_t cell) const {
    // Signed and truncating: a cell just before the window counts as row 0.
    const std::int64_t from_first = static_cast<std::int64_t>(cell) - static_cast<std::int64_t>(begin);
    return static_cast<std::int32_t>(from_first / grid.columns);
}

void World::damage_terrain(std::uint64_t cell, std::int32_t amount, const content::Registry& registry) {
    damage_terrain(cell, amount, mission_of(*this, registry));
}

// Health of exactly zero is not below zero, so in a game level destroy_tiles leaves such a cell
// standing.
void World::damage_terrain(std::uint64_t cell, std::int32_t amount, const content::MissionDef& definition) {
    // A dead cell takes no more damage, so its reward is paid once.
    if (terrain_dead[cell]) return;
    // Content tiles that start without health cannot be destroyed.
    if (!legacy_transition && terrain_health[cell] <= 0) return;
    terrain_health[cell] = wrapping_sub(terrain_health[cell], amount);
    // A game level's tile waits for the destruction pass of the next tick.
    if (legacy_transition || terrain_health[cell] > 0) return;

    terrain_dead[cell] = true;
    terrain_settled[cell] = true;
    player.credits = saturating_add(player.credits, tile_of(definition, cell).reward);
    const TerrainGrid grid(definition);
    // The y places the effect 16 below the cell's top edge: with 20 rows, scroll 0 and row 19, 0 +
    // 608 - 640 + 216 = 184.
    const std::int32_t x = wrapping_add(wrapping_mul(grid.column_of(cell), tile_size), 2 * grid_left);
    const std::int32_t y = wrapping_add(
        wrapping_sub(wrapping_add(scroll, wrapping_mul(grid.row_of(cell), tile_size)), wrapping_mul(grid.rows, tile_size)),
        216);
    original_effect(visual_effects.size(), effects, Effect::at(x, y, EffectKind::GroundBlast, true));
    play_sound(assets::names::sound_ground_explosion);
    position_sound(sound_events, wrapping_sub(x, grid_left), y, player.x, wrapping_add(player.y, 16));
}

std::optional<std::uint64_t> World::legacy_tile_hit(std::int32_t x, std::int32_t y,
                                                    const content::Registry& registry) const {
    return legacy_tile_hit(x, y, mission_of(*this, registry));
}

// Maps a screen point to a live cell, or nothing. The column uses an arithmetic shift, so x = 15
// gives -1 and is rejected.
std::optional<std::uint64_t> World::legacy_tile_hit(std::int32_t x, std::int32_t y,
                                                    const content::MissionDef& definition) const {
    const TerrainGrid grid(definition);
    const std::int32_t column = wrapping_sub(x, grid_left) >> 5;
    if (column < 0 || column >= grid.columns) return std::nullopt;
    std::size_t cell = 0;
    if (!legacy_transition) {
        // The inverse of damage_terrain's placement: the row whose top edge, scroll + row * 32 -
        // rows * 32 + 200, is at or above y.
        const std::int32_t row =
            wrapping_sub(wrapping_add(wrapping_sub(y, scroll), wrapping_mul(grid.rows, tile_size)), 200) >> 5;
        if (row < 0 || row >= grid.rows) return std::nullopt;
        cell = static_cast<std::size_t>(row) * grid.columns_u() + static_cast<std::size_t>(column);
        // Only cells with health left can be hit here, which matches damage_terrain's rule for
        // content tiles.
        if (terrain_health[cell] <= 0) return std::nullopt;
    } else {
        const VisibleWindow window(grid, scroll);
        // This is (y - window.top) >> 5, the window row that y falls in.
        const std::int32_t k =
            wrapping_add(wrapping_add(wrapping_sub(y, scroll), wrapping_mul(window.advance, tile_size)), window_lead) >> 5;
        if (k < 0 || k >= window_rows) return std::nullopt;
        const std::size_t i = static_cast<std::size_t>(k) * grid.columns_u() + static_cast<std::size_t>(column);
        // Deliberate: the window's bottom-right cell is never tested.
        if (i >= window_rows * grid.columns_u() - 1) return std::nullopt;
        cell = i + window.begin;
        // A window row may run past a short layout, and tiles without destroyed art are not
        // targets in a game level.
        if (cell >= grid.cells || !has_destroyed_art(definition, cell)) return std::nullopt;
    }
    if (terrain_dead[cell]) return std::nullopt;
    return cell;
}

void World::terrain_damage_neighbors(std::uint64_t cell, std::int32_t amount, const content::Registry& registry) {
    terrain_damage_neighbors(cell, amount, mission_of(*this, registry));
}

// "Up" is the cell one row nearer row 0. The bounds check drops a right neighbour that would fall
// past a partial last row.
void World::terrain_damage_neighbors(std::uint64_t cell, std::int32_t amount, const content::MissionDef& definition) {
    const TerrainGrid grid(definition);
    const std::size_t columns = grid.columns_u();
    const std::size_t column = cell % columns;
    // Left, up, right; never the cell below.
    std::array<std::optional<std::size_t>, 3> candidates{};
    if (column != 0) candidates[0] = cell - 1;
    if (cell >= columns) candidates[1] = cell - columns;
    if (column + 1 < columns) candidates[2] = cell + 1;
    for (const auto& candidate : candidates) {
        if (!candidate || *candidate >= grid.cells || terrain_dead[*candidate]) continue;
        if (legacy_transition && !has_destroyed_art(definition, *candidate)) continue;
        // In a game level this only lowers the neighbour's health; the next destroy_tiles pass
        // that reaches it does the killing.
        damage_terrain(*candidate, amount, definition);
    }
}

namespace phase {

// The scroll grows by one each tick; only a game level stops at scroll_limit, and other missions
// keep wrapping upward.
void scroll_terrain(World& world, TickContext& tick) {
    world.scroll = wrapping_add(world.scroll, 1);
    if (world.legacy_transition) world.scroll = std::min(world.scroll, TerrainGrid(tick.mission).scroll_limit());
}

void destroy_tiles(World& world, TickContext& tick) {
    const content::MissionDef& mission = tick.mission;
    if (!world.legacy_transition || mission.layout.empty()) return;
    const TerrainGrid grid(mission);
    const VisibleWindow window(grid, world.scroll);
    // Health is read as each cell's turn comes, so a neighbour pushed below
    // zero further along the window goes in the same pass.
    for (std::size_t cell = window.begin; cell < window.end; ++cell) {
        // Only cells inside the current window are examined, so a cell left below zero outside it
        // waits until the window reaches it.
        if (world.terrain_health[cell] >= 0 || world.terrain_dead[cell]) continue;
        const std::int32_t x = wrapping_mul(grid.column_of(cell), tile_size);
        const std::int32_t top = window.row_top(window.row_of(grid, cell));
        world.play_sound(assets::names::sound_ground_explosion);
        position_sound(world.sound_events, wrapping_add(x, grid_left), top, world.player.x, world.player.y);
        world.terrain_damage_neighbors(cell, destruction_damage, mission);
        world.player.credits = saturating_add(world.player.credits, tile_of(mission, cell).reward);
        world.terrain_delays.push_back(TerrainDelay{cell, blast_delay});
        original_effect(world.visual_effects.size(), world.effects,
                        Effect::at(wrapping_add(x, 2 * grid_left), wrapping_add(top, 16), EffectKind::GroundBlast, true));
        world.terrain_dead[cell] = true;
    }
}

// The queue is moved out and rebuilt, so a delay pushed by a blast's neighbour damage cannot come
// back within the same pass.
void terrain_delays(World& world, TickContext& tick) {
    const content::MissionDef& mission = tick.mission;
    if (!world.legacy_transition || mission.layout.empty()) return;
    const TerrainGrid grid(mission);
    const VisibleWindow window(grid, world.scroll);
    // The window moves toward lower cells as the scroll grows; a position equal to keep_until is
    // still kept.
    const std::size_t keep_until = window.begin + window_rows * grid.columns_u();
    std::vector<TerrainDelay> pending = std::move(world.terrain_delays);
    world.terrain_delays.clear();
    for (const TerrainDelay& delay : pending) {
        // Cells scrolled far below the window are forgotten unfired.
        if (delay.position > keep_until) continue;
        // A delay of 10 pushed this tick drops to 9 at once, reaches -1 on its tenth tick after
        // that, and fires on the next.
        if (delay.frames >= 0) {
            world.terrain_delays.push_back(TerrainDelay{delay.position, delay.frames - 1});
            continue;
        }
        const std::size_t cell = delay.position;
        // One draw per fired blast, whether or not an effect is added, so the number of blasts
        // shifts the world generator's sequence.
        const std::int32_t r = world.rng.next();
        // x is the cell's left edge plus 24 plus r % 8; y is the window row's pixel offset plus
        // scroll less advance * 32 + 30.
        const Point at{wrapping_add(wrapping_mul(grid.column_of(cell), tile_size), 24 + r % 8),
                       wrapping_sub(wrapping_add(wrapping_mul(window.row_of(grid, cell), tile_size), world.scroll),
                                    wrapping_add(wrapping_mul(window.advance, tile_size), 30))};
        // Both counts live in the World, so the every-third and every-fifth cadence runs on across
        // ticks and missions' blasts.
        ++world.settle_count_a;
        ++world.settle_count_b;
        // The counts restart even when the cap refuses the effect.
        if (world.settle_count_a >= spark_every) {
            world.add_visual_effect(VisualEffect::at(at, spark_kind));
            world.settle_count_a = 0;
        }
        if (world.settle_count_b >= cloud_every) {
            world.add_visual_effect(VisualEffect::at(at, cloud_kind));
            world.settle_count_b = 0;
        }
        // Blast damage of 20 to still-live neighbours can push them below zero for the next
        // destroy_tiles, which makes the destruction spread.
        world.terrain_damage_neighbors(cell, blast_damage, mission);
        world.terrain_settled[cell] = true;
    }
}

}  // namespace phase

}  // namespace simulation
