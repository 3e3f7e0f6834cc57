#pragma once

#include <cstdint>
#include <vector>

#include "simulation/tick.hpp"

// What the two player-shot phases share: the enemies' ground flags, read once
// per phase, and the pair of "on_hit" events a hit raises.
namespace simulation {

// Per enemy, in list order: its definition is a ground unit. Looked up once
// per phase, and only when a shot needs them.
class GroundFlags {
public:
    GroundFlags(const World& world, const content::Registry& registry) : world_(world), registry_(registry) {}

    bool operator[](std::size_t enemy);

private:
    const World& world_;
    const content::Registry& registry_;
    std::vector<bool> flags_;
    bool known_ = false;
};

// The "on_hit" events of a shot that dealt `damage` to `enemy`: first to the
// enemy's definition, then to the shot's weapon.
void on_hit_events(std::vector<HookEvent>& events, const Enemy& enemy, const Projectile& shot, std::int32_t damage);

}  // namespace simulation
