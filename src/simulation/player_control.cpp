#include <algorithm>
#include <cstdlib>

#include "simulation/tick.hpp"

// The opening phases: the tick's outputs are cleared, the input moves and
// banks the craft, and a game-level mission's end timer counts down.
namespace simulation {

namespace {

// The box the craft is held in while it is under control.
constexpr std::int32_t box_left = 5;
constexpr std::int32_t box_right = 282;
constexpr std::int32_t box_top = 0;
constexpr std::int32_t box_bottom = 160;

// A direction press from rest starts at 2 and grows by 1 per tick.
constexpr std::int32_t horizontal_limit = 10;
constexpr std::int32_t vertical_limit = 8;

constexpr std::int32_t bank_level = 3;
constexpr std::int32_t bank_max = 6;
constexpr std::int32_t bank_lean_max = 3;

// The new speed for a held direction of sign `sign`; a release halves it.
std::int32_t accelerate(std::int32_t speed, std::int32_t sign, std::int32_t limit) {
    if (sign > 0) return std::min(core::wrapping_add(std::max(speed, 1), 1), limit);
    if (sign < 0) return std::max(core::wrapping_sub(std::min(speed, -1), 1), -limit);
    return speed / 2;
}

std::int32_t sign_of(std::int32_t value) { return (value > 0) - (value < 0); }

}  // namespace

std::int32_t follow_bank(std::int32_t bank, std::int32_t dx) {
    const std::int64_t distance = std::llabs(dx);
    const auto lean = static_cast<std::int32_t>(std::min<std::int64_t>(distance >> 2, bank_lean_max));
    if (dx < 0) return bank < bank_level + lean ? bank + 1 : bank;
    if (dx > 0) return bank > bank_level - lean ? bank - 1 : bank;
    if (bank < bank_level) return bank + 1;
    if (bank > bank_level) return bank - 1;
    return bank;
}

namespace phase {

void reset_outputs(World& world, TickContext&) {
    world.sounds.clear();
    world.sound_events.clear();
    world.mod_sounds.clear();
    world.player_flash = false;
    world.player.px = world.player.x;
    world.player.py = world.player.y;
}

void move_player(World& world, TickContext& tick) {
    Player& player = world.player;
    const Input& input = tick.input;
    const std::int32_t x0 = player.x;
    tick.exit_flight = world.legacy_transition && world.end_timer.has_value();

    // A departing craft flies out on its own; only a replayed recording keeps
    // control.
    const bool ignored = world.control_paused && world.legacy_transition && !input.bank;
    if (ignored) {
        player.x = core::wrapping_add(player.x, world.departure_delta.x);
        player.y = core::wrapping_add(player.y, world.departure_delta.y);
    } else {
        tick.fire = input.fire;
        tick.special = input.special;
        tick.cycle = input.cycle;
        tick.bomb = input.bomb;
        tick.recorded_bank = input.bank.has_value();
        bool confine = !tick.exit_flight;
        if (input.pointer) {
            player.x = input.pointer->x;
            player.y = input.pointer->y;
            confine = confine && !input.bank;
        } else {
            player.vx = accelerate(player.vx, sign_of(input.horizontal), horizontal_limit);
            player.vy = accelerate(player.vy, sign_of(input.vertical), vertical_limit);
            player.x = core::wrapping_add(player.x, player.vx);
            player.y = core::wrapping_add(player.y, player.vy);
        }
        if (confine) {
            player.x = std::clamp(player.x, box_left, box_right);
            player.y = std::clamp(player.y, box_top, box_bottom);
        }
    }

    if (tick.recorded_bank) {
        player.bank = std::clamp(*input.bank, 0, bank_max);
    } else {
        player.bank = follow_bank(player.bank, core::wrapping_sub(player.x, x0));
    }
}

void count_down_end_timer(World& world, TickContext& tick) {
    if (!world.legacy_transition || !world.end_timer) return;
    if (*world.end_timer == 0) {
        tick.end_timer_expired = true;
        world.end_timer.reset();
    } else {
        --*world.end_timer;
    }
}

}  // namespace phase

}  // namespace simulation
