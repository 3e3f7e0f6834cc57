#include "synthetic/demo_campaign.hpp"

#include <array>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "assets/enemy_library.hpp"
#include "synthetic/demo_terrain.hpp"
#include "synthetic/demo_tiles.hpp"

namespace synthetic {

namespace {

namespace value = assets::enemy_value;
namespace gun_table = assets::enemy_gun;

// Values the simulation's energy grab and the flight view read.
constexpr std::size_t grab_susceptible_value = 5;
constexpr std::size_t shadow_value = 11;

// The game's shop objects that enemies drop.
constexpr std::int32_t no_drop = -1;
constexpr std::int32_t energy_object = 16;
constexpr std::int32_t small_salvage_object = 23;  // 50 credits

// Shot kinds of the game's enemy guns.
constexpr std::int16_t aimed_shot = 0;
constexpr std::int16_t falling_shot = 1;
constexpr std::int16_t left_shot = 2;
constexpr std::int16_t right_shot = 3;
constexpr std::int16_t missile_shot = 4;

// Explosions by the game's numbers.
constexpr std::int32_t large_blast = 1;
constexpr std::int32_t large_blast_with_debris = 2;
constexpr std::int32_t ground_blast_with_sparks = 4;
constexpr std::int32_t ground_blast_with_debris = 5;
constexpr std::int32_t large_blast_with_flares = 6;

// Movement kinds.
constexpr std::int32_t repeat_path = 0;
constexpr std::int32_t leave_after_path = 1;
constexpr std::int32_t dive_after_path = 2;
constexpr std::int32_t on_ground = 3;
constexpr std::int32_t ground_driving_left = 4;
constexpr std::int32_t ground_driving_right = 5;

// A countdown that has run out before the enemy appears: it may fire as
// soon as a gun is over the screen (shots of guns off the screen are dropped).
constexpr std::int32_t fires_at_once = -1000;

struct Gun {
    std::int16_t shot = aimed_shot;
    std::int16_t x = 0;  // from the enemy's top-left corner
    std::int16_t y = 0;
};

// How one kind flies and fights.
struct Design {
    EnemyKind kind = EnemyKind::scout;
    std::int32_t width = 24;
    std::int32_t height = 24;
    std::int32_t frames = 1;
    std::int32_t health = 1;
    std::int32_t speed = 1;
    std::int32_t reward = 0;
    std::int32_t drop = no_drop;
    std::int32_t explosion = large_blast;
    std::int32_t movement = leave_after_path;
    std::vector<std::pair<std::int16_t, std::int16_t>> path;
    std::int32_t turn_back_at = 0;  // the first point a repeated path returns to
    std::vector<Gun> guns;
    std::int32_t volley_interval = 0;  // ticks between volleys, less one
    std::int32_t volleys = 0;          // per burst
    std::int32_t burst_gap = 0;        // ticks between bursts
    bool boss = false;
};

Design shape(EnemyKind kind, std::int32_t width, std::int32_t height, std::int32_t frames) {
    Design d;
    d.kind = kind;
    d.width = width;
    d.height = height;
    d.frames = frames;
    return d;
}

EnemyRecord record(const std::string& name, const Design& d) {
    EnemyRecord r;
    r.name = name;
    auto& v = r.values;
    v[demo_value::kind] = static_cast<std::int32_t>(d.kind);
    v[demo_value::width] = d.width;
    v[demo_value::height] = d.height;
    v[value::drop] = d.drop;
    v[value::explosion] = d.explosion;
    v[value::burst_interval] = d.volley_interval;
    v[grab_susceptible_value] = d.boss ? 0 : 1;  // the energy grab can silence its guns
    v[value::animation_timer] = 2;          // an animated kind changes frame every third tick
    v[value::frames] = d.frames;
    v[value::countdown_base] = fires_at_once;
    v[value::alternate_frames] = d.frames;  // the animation loops back to its first frame
    v[value::animation_mode] = 0;
    v[shadow_value] = 1;                    // casts a shadow
    v[value::boss] = d.boss ? 1 : 0;
    v[value::hit_points] = d.health;
    v[value::reward] = d.reward;
    v[value::shot_timer] = d.volley_interval;
    v[value::shots_per_burst] = d.volleys;
    v[value::burst_gap] = d.burst_gap;
    v[value::speed] = d.speed;
    v[value::path_points] = static_cast<std::int32_t>(d.path.size());
    v[value::path_turn] = d.turn_back_at;
    v[value::movement] = d.movement;
    v[value::guns] = static_cast<std::int32_t>(d.guns.size());
    for (std::size_t g = 0; g < d.guns.size(); ++g) {
        r.guns[gun_table::shot_type][g] = d.guns[g].shot;
        r.guns[gun_table::x_offset][g] = d.guns[g].x;
        r.guns[gun_table::y_offset][g] = d.guns[g].y;
    }
    for (std::size_t k = 0; k < d.path.size(); ++k) {
        r.path_x[k] = d.path[k].first;
        r.path_y[k] = d.path[k].second;
    }
    return r;
}

// Scales a sector-1 figure for sector grade g (0 to 2): half again per grade.
std::int32_t graded(std::int32_t base, std::size_t g) {
    return base + base * static_cast<std::int32_t>(g) / 2;
}

std::vector<std::pair<std::int16_t, std::int16_t>> mirrored(std::vector<std::pair<std::int16_t, std::int16_t>> path) {
    for (auto& point : path) point.first = static_cast<std::int16_t>(-point.first);
    return path;
}

// The kinds of the sector of grade g (0 to 2): the same shapes, tougher,
// faster to fire and better paid from sector to sector.
std::vector<EnemyRecord> sector_library(std::size_t g) {
    const std::size_t n = g + 1;
    const auto gi = static_cast<std::int32_t>(g);
    std::vector<EnemyRecord> records(roster_size);
    const auto put = [&](Roster at, const char* stem, const Design& d) {
        records[static_cast<std::size_t>(at)] = record(fmt::format("E{}_{}.PIC", n, stem), d);
    };

    Design scout = shape(EnemyKind::scout, 24, 20, 2);
    scout.health = graded(4, g);
    scout.speed = 4;
    scout.reward = graded(1200, g);
    scout.explosion = large_blast;
    scout.path = {{0, 180}};
    if (g > 0) {
        // From the second sector on, scouts drop bombs on whatever is below.
        scout.guns = {{falling_shot, 12, 20}};
        scout.volley_interval = 12;
        scout.volleys = 1;
        scout.burst_gap = 40 - 8 * gi;
    }
    put(Roster::scout_dive, "SCOUT", scout);
    Design sweep = scout;
    sweep.path = {{0, -40}, {48, 0}, {120, 40}, {260, 60}};
    put(Roster::scout_sweep_right, "SWPR", sweep);
    sweep.path = mirrored(sweep.path);
    put(Roster::scout_sweep_left, "SWPL", sweep);

    Design fighter = shape(EnemyKind::fighter, 28, 24, 2);
    fighter.health = graded(8, g);
    fighter.speed = 3;
    fighter.reward = graded(2500, g);
    fighter.explosion = large_blast_with_debris;
    fighter.path = {{0, -50}, {-40, -20}, {40, 10}, {-40, 40}, {0, 170}};
    fighter.guns = {{aimed_shot, 14, 24}};
    if (g > 1) fighter.guns = {{aimed_shot, 4, 22}, {aimed_shot, 24, 22}};
    fighter.volley_interval = 6;
    fighter.volleys = 2 + gi / 2;
    fighter.burst_gap = 44 - 8 * gi;
    put(Roster::fighter, "FIGHT", fighter);

    Design diver = shape(EnemyKind::diver, 26, 26, 2);
    diver.health = graded(6, g);
    diver.speed = 3 + gi / 2;
    diver.reward = graded(2200, g);
    diver.explosion = large_blast;
    diver.movement = dive_after_path;
    diver.path = {{0, -60}, {-20, -52}, {20, -44}, {0, -40}};
    put(Roster::diver, "DIVER", diver);

    Design bomber = shape(EnemyKind::bomber, 48, 36, 1);
    bomber.health = graded(24, g);
    bomber.speed = 2;
    bomber.reward = graded(6000, g);
    bomber.drop = energy_object;
    bomber.explosion = large_blast_with_flares;
    bomber.path = {{0, 200}};
    const std::int16_t bomb = g > 1 ? missile_shot : falling_shot;
    bomber.guns = {{bomb, 10, 30}, {bomb, 38, 30}};
    bomber.volley_interval = 10;
    bomber.volleys = 3;
    bomber.burst_gap = 36 - 6 * gi;
    put(Roster::bomber, "BOMBR", bomber);

    Design tank = shape(EnemyKind::tank, 28, 28, 2);
    tank.health = graded(10, g);
    tank.speed = 2;
    tank.reward = graded(3000, g);
    tank.drop = small_salvage_object;
    tank.explosion = ground_blast_with_debris;
    tank.movement = ground_driving_right;
    tank.guns = {{aimed_shot, 14, 8}};
    tank.volley_interval = 8;
    tank.volleys = 1 + gi;
    tank.burst_gap = 50 - 10 * gi;
    put(Roster::tank_right, "TANKR", tank);
    tank.movement = ground_driving_left;
    put(Roster::tank_left, "TANKL", tank);

    Design turret = shape(EnemyKind::turret, 28, 28, 1);
    turret.health = graded(12, g);
    turret.speed = 0;
    turret.reward = graded(2500, g);
    turret.explosion = ground_blast_with_sparks;
    turret.movement = on_ground;
    turret.guns = {{left_shot, 14, 14}, {falling_shot, 14, 14}, {right_shot, 14, 14}};
    turret.volley_interval = 4;
    turret.volleys = 1 + gi;
    turret.burst_gap = 60 - 10 * gi;
    put(Roster::turret, "TURRT", turret);
    return records;
}

// The bosses of the three sectors.
std::vector<EnemyRecord> bosses() {
    std::vector<EnemyRecord> records;
    for (std::size_t g = 0; g < 3; ++g) {
        const auto gi = static_cast<std::int16_t>(g);
        Design boss = shape(EnemyKind::boss, 80, 56, 2);
        boss.boss = true;
        boss.health = graded(240, g);
        boss.speed = 2;
        boss.reward = graded(20000, g);
        // Each drops salvage worth more than the last: 35200, 55700, 93800 credits.
        constexpr std::array<std::int32_t, 3> salvage = {21, 20, 18};
        boss.drop = salvage[g];
        boss.explosion = large_blast_with_flares;
        boss.movement = repeat_path;
        // Down to the top of the screen, then sweeping from side to side.
        boss.path = {{0, -64}, {-90, -60}, {0, -36}, {90, -60}};
        boss.turn_back_at = 1;
        boss.guns = {{aimed_shot, 20, 50}, {aimed_shot, 60, 50}, {left_shot, 40, 54}, {right_shot, 40, 54}};
        if (g > 0) boss.guns.push_back({falling_shot, 40, 56});
        if (g > 1) boss.guns.push_back({missile_shot, 8, 40}), boss.guns.push_back({missile_shot, 72, 40});
        boss.volley_interval = 6;
        boss.volleys = 3;
        boss.burst_gap = 40 - 5 * gi;
        records.push_back(record(fmt::format("E4_BOSS{}.PIC", g + 1), boss));
    }
    return records;
}

}  // namespace

std::optional<EnemyKind> enemy_kind(const EnemyRecord& record) {
    const std::int32_t kind = record.values[demo_value::kind];
    if (kind < static_cast<std::int32_t>(EnemyKind::scout) || kind > static_cast<std::int32_t>(EnemyKind::boss)) {
        return std::nullopt;
    }
    return static_cast<EnemyKind>(kind);
}

EnemyLibraries demo_libraries() {
    EnemyLibraries libraries;
    for (std::size_t g = 0; g < 3; ++g) libraries[g] = sector_library(g);
    libraries[boss_library - 1] = bosses();
    return libraries;
}

std::vector<TileRecord> demo_tile_records(std::size_t tileset) {
    // One record per tile the terrain draws. Ground, pads and ruins name
    // themselves: they cannot be destroyed.
    std::vector<TileRecord> records(tileset_size(tileset));
    for (std::size_t k = 0; k < records.size(); ++k) records[k].destroyed = static_cast<std::int32_t>(k);
    if (tileset != tiles::installations_tileset) return records;
    // The bases' structures fall once hits take them below 0 and pay for
    // their ruin, the larger the better.
    struct Build {
        tiles::Installation structure;
        std::int16_t health;
        std::int16_t reward;
    };
    for (const Build& b : {Build{tiles::Installation::bunker, 8, 500}, Build{tiles::Installation::tanks, 3, 800},
                           Build{tiles::Installation::gun_pit, 12, 1200}, Build{tiles::Installation::hangar, 24, 2500}}) {
        const auto k = static_cast<std::size_t>(b.structure);
        TileRecord& tile = records[k];
        tile.destroyed = static_cast<std::int32_t>(destroyed_tile(tileset, k).value_or(k));
        tile.health = b.health;
        tile.reward = b.reward;
    }
    return records;
}

}  // namespace synthetic
