// A script body as every hook of a small scripted mission: the script's
// answers go through result and command reading and command application,
// and a refusal must roll the tick back cleanly. The slowest units, cascades
// of spawns up to the enemy limit and events that each carry a large state,
// take up to 7 s on a busy machine (0.1 s in a release build), and a fuzzer
// niced there has stalled for 10 s on units of milliseconds; the timeout
// allows for both several times over. Script bodies that spend the allowance
// in functions walking values of the largest sizes time out, as in the
// script target.
// fuzz-options: -max_len=8192 -timeout=90
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "../tests/simulation/tick_fixture.hpp"
#include "core/error.hpp"
#include "modding/script_runtime.hpp"

namespace {

// The flight tests' registry with the mission, an enemy and the player's
// weapon scripted.
content::Registry scripted_registry() {
    content::Registry registry = tick_test::registry();
    registry.missions.at(tick_test::content_mission).script = "hooks.rhai";
    registry.enemies.at(tick_test::id("test:drone")).script = "hooks.rhai";
    registry.weapons.at(tick_test::id("test:blaster")).script = "hooks.rhai";
    return registry;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const content::Registry content = scripted_registry();
    std::string source = fmt::format("fn hook(event, state, random) {{\n{}\n}}\n",
                                     std::string_view(reinterpret_cast<const char*>(data), size));
    for (const std::string_view name : modding::hook_names) {
        source += fmt::format("fn {}(event, state, random) {{ hook(event, state, random) }}\n", name);
    }
    modding::ScriptRuntime runtime;
    try {
        runtime.add("test", "hooks.rhai", source);
        runtime.add("base", "hooks.rhai", source);  // the blaster's namespace
    } catch (const core::Error&) {
        return 0;
    }
    persistence::Pilot pilot = tick_test::pilot();
    pilot.inventory.emplace(tick_test::id("test:blaster"), 1);
    simulation::World world = simulation::World::create(tick_test::content_mission, pilot, content);
    for (int i = 0; i < 3; ++i) world.spawn(tick_test::id("test:drone"), 40 * i, 30, content);
    simulation::Input fire;
    fire.fire = true;
    for (int tick = 0; tick < 2; ++tick) {
        const std::string before = world.digest();
        try {
            world.step(fire, content, runtime);
        } catch (const core::Error&) {
            // A failed tick leaves the world as it was.
            if (world.digest() != before) __builtin_trap();
        }
    }
    return 0;
}
