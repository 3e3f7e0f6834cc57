// A script body as every hook of a small scripted mission: the script's
// answers go through result and command reading and command application,
// and a refusal must roll the tick back cleanly.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "content/registry.hpp"
#include "core/error.hpp"
#include "modding/script_runtime.hpp"
#include "persistence/pilot.hpp"
#include "simulation/world.hpp"

namespace {

using content::ContentId;

content::Registry registry() {
    content::Registry registry;
    content::MissionDef mission;
    mission.id = ContentId("fuzz:mission");
    mission.name = "Fuzz";
    mission.duration = 100;
    mission.script = "hooks.rhai";
    registry.missions.emplace(mission.id, mission);
    registry.owners.emplace(mission.id, "fuzz");

    content::EnemyDef drone;
    drone.id = ContentId("fuzz:drone");
    drone.name = "Drone";
    drone.health = 10;
    drone.speed = 1;
    drone.path = {{0, 1}};
    drone.script = "hooks.rhai";
    registry.enemies.emplace(drone.id, drone);
    registry.owners.emplace(drone.id, "fuzz");

    content::WeaponDef gun;
    gun.id = ContentId("fuzz:gun");
    gun.name = "Gun";
    registry.weapons.emplace(gun.id, gun);
    registry.owners.emplace(gun.id, "fuzz");

    content::ItemDef energy;
    energy.id = ContentId("base:energy");
    energy.name = "Energy";
    energy.legacy = 16;
    energy.max_count = 100;
    registry.items.emplace(energy.id, energy);
    registry.owners.emplace(energy.id, "base");
    return registry;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const content::Registry content = registry();
    std::string source = fmt::format("fn hook(event, state, random) {{\n{}\n}}\n",
                                     std::string_view(reinterpret_cast<const char*>(data), size));
    for (const std::string_view name : modding::hook_names) {
        source += fmt::format("fn {}(event, state, random) {{ hook(event, state, random) }}\n", name);
    }
    modding::ScriptRuntime runtime;
    try {
        runtime.add("fuzz", "hooks.rhai", source);
    } catch (const core::Error&) {
        return 0;
    }
    persistence::Pilot pilot;
    pilot.inventory.emplace(ContentId("base:energy"), 100);
    simulation::World world = simulation::World::create(ContentId("fuzz:mission"), pilot, content);
    for (int i = 0; i < 3; ++i) world.spawn(ContentId("fuzz:drone"), 40 * i, 30, content);
    for (int tick = 0; tick < 2; ++tick) {
        const std::string before = world.digest();
        try {
            world.step({}, content, runtime);
        } catch (const core::Error&) {
            // A failed tick leaves the world as it was.
            if (world.digest() != before) __builtin_trap();
        }
    }
    return 0;
}
