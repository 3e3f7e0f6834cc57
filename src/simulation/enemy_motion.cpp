#include <algorithm>

#include "simulation/enemies.hpp"

// How enemies move and animate: ground enemies scroll with the terrain, air
// enemies walk their path segment by segment (back and forth when it repeats,
// or into a dive at the player), and game enemies run the game's frame timer
// and countdown, which decide when they start to fire.
namespace simulation {

namespace {

namespace value = assets::enemy_value;

// The dive leaves the field below this line.
constexpr std::int32_t dive_floor = 201;

// Sets up the segment after the one that just ended; false when the enemy
// does not re-target (no path, or already diving).
bool retarget(EnemyTurn& turn) {
    Enemy& enemy = turn.enemy;
    const auto& path = turn.definition.path;
    if (path.empty()) return false;
    const std::uint64_t last = path.size() - 1;
    const bool dives = turn.movement_type() == movement_dive;
    if (dives) {
        if (enemy.kami == 2) return false;
        if (enemy.kami == 1) enemy.kami = 2;
    } else if (enemy.path_index > last) {
        if (turn.definition.repeat) {
            enemy.reversed = true;
            enemy.path_index = last;
        } else {
            // It has left its path; it still heads for the last point.
            turn.remove();
        }
    }

    Point target;
    if (enemy.kami == 2) {
        const Player& player = turn.world.player;
        target = {core::wrapping_add(player.x, 16), core::wrapping_add(player.y, 16)};
    } else {
        const Point& point = path[std::min(enemy.path_index, last)];
        target = {core::wrapping_add(point.x, enemy.sx), core::wrapping_add(point.y, enemy.sy)};
    }
    LineMove& line = enemy.movement;
    line = LineMove::between(line.tx, line.ty, target.x, target.y);
    // Deliberate: game enemies step at once, even on a zero-length segment.
    if (turn.record != nullptr) line.step();

    if (dives) {
        if (enemy.path_index < last) {
            ++enemy.path_index;
        } else if (enemy.kami == 0) {
            enemy.kami = 1;
        }
    } else if (enemy.reversed) {
        if (enemy.path_index > 0) --enemy.path_index;
        const std::int32_t loop_back = turn.record ? std::max(turn.value(value::path_turn), 0) : 0;
        if (enemy.path_index <= static_cast<std::uint64_t>(loop_back)) enemy.reversed = false;
    } else {
        ++enemy.path_index;
    }
    return true;
}

// Walks `speed` step slots along the path, taking at most one new segment.
void walk_path(EnemyTurn& turn) {
    Enemy& enemy = turn.enemy;
    LineMove& line = enemy.movement;
    const std::int32_t speed = turn.definition.speed;
    const bool dives = turn.movement_type() == movement_dive;

    if (dives && enemy.kami == 2 && line.done) {
        // Past the player's old position the dive goes on in a straight line.
        run_line(line, speed);
    } else {
        std::int32_t slots = std::max(speed, 0);
        bool ended = line.done;
        bool retargeted = false;
        while (true) {
            if (ended) {
                // A second segment end in one tick waits for the next tick.
                if (retargeted || !retarget(turn)) break;
                retargeted = true;
                ended = false;
                if (line.dx == 0 && line.dy == 0) break;
                continue;
            }
            if (slots == 0) break;
            --slots;
            if (line.remaining == 1) {
                line.remaining = 0;
                line.done = true;
                ended = true;
            } else {
                line.step();
            }
        }
    }

    if (dives && enemy.kami == 2) {
        // Deliberate: the width serves both tests, y as well as x.
        const std::int32_t width = enemy.width;
        if (line.y > dive_floor || line.x > core::wrapping_add(320, width / 2) ||
            core::wrapping_add(line.x, width) < 0 || core::wrapping_add(line.y, width) < 0) {
            turn.remove();
        }
    }
}

}  // namespace

void move_enemy(EnemyTurn& turn) {
    Enemy& enemy = turn.enemy;
    const content::EnemyDef& definition = turn.definition;
    if (enemy.vx != 0 || enemy.vy != 0) {
        // A script's velocity replaces every other movement.
        enemy.x = core::wrapping_add(enemy.x, enemy.vx);
        enemy.y = core::wrapping_add(enemy.y, enemy.vy);
    } else if (definition.ground) {
        enemy.y = core::wrapping_add(enemy.y, 1);
        if (enemy.y >= 0) {
            if (turn.movement_type() == movement_ground_left) enemy.x = core::wrapping_sub(enemy.x, definition.speed);
            if (turn.movement_type() == movement_ground_right) enemy.x = core::wrapping_add(enemy.x, definition.speed);
        }
    } else {
        // Air enemies show the point their segment stood on before this
        // tick's steps.
        enemy.x = enemy.movement.x;
        enemy.y = enemy.movement.y;
        walk_path(turn);
        if (definition.path.empty()) enemy.y = core::wrapping_add(enemy.y, definition.speed);
    }
}

void animate_enemy(EnemyTurn& turn) {
    Enemy& enemy = turn.enemy;
    if (turn.record == nullptr) {
        enemy.frame = enemy.age / 3;
        enemy.art_frame = enemy.frame;
        enemy.shoot_on = true;
        return;
    }
    enemy.art_frame = enemy.frame;
    const std::int32_t step = turn.value(value::speed);
    if (turn.value(value::frames) < 2) {
        if (enemy.countdown < 1) {
            enemy.countdown = -1;
            enemy.shoot_on = true;
        } else {
            enemy.countdown = core::wrapping_sub(enemy.countdown, step);
        }
        return;
    }

    const std::int32_t mode = turn.value(value::animation_mode);
    if (enemy.frame_timer > 0) {
        --enemy.frame_timer;
    } else {
        enemy.frame_timer = turn.value(value::animation_timer);
        if (enemy.animation_on) {
            ++enemy.frame;
            if (enemy.frame >= enemy.animation_frames) {
                const auto rewind = static_cast<std::uint32_t>(std::max(turn.value(value::alternate_frames), 0));
                enemy.frame = enemy.frame > rewind ? enemy.frame - rewind : 0;
                if (mode == 1) {
                    enemy.animation_on = false;
                    enemy.shoot_on = true;
                } else if (mode == 2) {
                    // Two stages: the opening frames, then the full loop, which
                    // arms the guns when it first completes.
                    if (enemy.multi == 1) {
                        enemy.animation_frames = static_cast<std::uint32_t>(turn.value(value::frames));
                        enemy.multi = 2;
                    } else if (enemy.multi == 2) {
                        enemy.shoot_on = true;
                    }
                }
            }
        }
    }
    if (enemy.countdown < 1) {
        if (mode == 0) enemy.shoot_on = true;
        if (mode == 1) enemy.animation_on = true;
        if (mode == 2 && enemy.multi == 0) enemy.multi = 1;
    } else {
        enemy.countdown = core::wrapping_sub(enemy.countdown, step);
    }
}

}  // namespace simulation
