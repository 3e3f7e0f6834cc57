// A mission of the base content of the synthetic game data flown by a pilot
// made from the input (any valid loadout, difficulty and selected special)
// under an arbitrary sequence of inputs: pointer targets anywhere, recorded
// banks, directions, fire, special, cycling and the mega bomb, each held for a
// few ticks, with enemies spawned now and then as a script would.
//
// Every step adds one tick while the mission plays and changes nothing once it
// is decided; a step that fails leaves the world as it was. A copy of the world
// taken at some tick and stepped alongside with the same inputs stays equal to
// it (same digest) to the end: a world is a plain value, and its steps depend
// on nothing else. The state's compact text is JSON, and the replay trace's
// state can be made at the end.
// fuzz-options: -max_len=4096
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "check.hpp"
#include "content/registry.hpp"
#include "core/error.hpp"
#include "core/json_reader.hpp"
#include "persistence/pilot.hpp"
#include "simulation/world.hpp"
#include "synthetic/game_data_set.hpp"

namespace {

// Ticks one run steps at most.
constexpr std::uint32_t max_ticks = 3000;

const content::Registry& base() {
    static const content::Registry registry = [] {
        const auto data = synthetic::GameDataSet::complete().write();
        return content::Registry::base(data.open());
    }();
    return registry;
}

template <typename Map>
const typename Map::key_type& any_key(FuzzedDataProvider& in, const Map& map) {
    auto it = map.begin();
    std::advance(it, in.ConsumeIntegralInRange<std::size_t>(0, map.size() - 1));
    return it->first;
}

persistence::Pilot pilot(FuzzedDataProvider& in, const content::Registry& registry) {
    persistence::Pilot flyer = in.ConsumeBool() ? persistence::Pilot::demo(in.ConsumeIntegralInRange(0u, 2u), registry)
                                                : persistence::Pilot::make_default();
    persistence::Pilot changed = flyer;
    changed.difficulty = in.ConsumeIntegralInRange(0u, 3u);
    for (int n = in.ConsumeIntegralInRange(0, 6); n > 0; --n) {
        const content::ContentId& item = any_key(in, registry.items);
        changed.inventory.insert_or_assign(item, in.ConsumeIntegralInRange(0u, registry.items.at(item).max_count));
    }
    if (in.ConsumeBool()) changed.selected = any_key(in, registry.items);
    try {
        changed.validate(registry, {});
        return changed;
    } catch (const core::Error&) {
        return flyer;
    }
}

simulation::Input input(FuzzedDataProvider& in) {
    simulation::Input next;
    const auto flags = in.ConsumeIntegral<std::uint8_t>();
    next.fire = (flags & 1) != 0;
    next.special = (flags & 2) != 0;
    next.cycle = (flags & 4) != 0;
    next.bomb = (flags & 8) != 0;
    if ((flags & 16) != 0) {
        const bool wild = in.ConsumeIntegralInRange(0, 7) == 0;
        next.pointer =
            simulation::Point{wild ? in.ConsumeIntegral<std::int32_t>() : in.ConsumeIntegralInRange(-64, 400),
                              wild ? in.ConsumeIntegral<std::int32_t>() : in.ConsumeIntegralInRange(-64, 300)};
    }
    if ((flags & 32) != 0) {
        next.bank = in.ConsumeBool() ? in.ConsumeIntegralInRange(0, 6) : in.ConsumeIntegral<std::int32_t>();
    }
    next.horizontal =
        in.ConsumeIntegralInRange(0, 7) == 0 ? in.ConsumeIntegral<std::int32_t>() : in.ConsumeIntegralInRange(-1, 1);
    next.vertical = in.ConsumeIntegralInRange(-1, 1);
    return next;
}

// One step with its properties; false when it failed. The state's digest
// costs more than a step, so it is taken only at sampled ticks (and once a
// mission is decided), and a failure is compared with the state before it
// only there.
bool step(simulation::World& world, const simulation::Input& input, const content::Registry& registry, bool sampled) {
    const std::uint64_t tick = world.tick;
    const bool playing = world.outcome == simulation::Outcome::Playing;
    const std::string before = sampled || !playing ? world.digest() : std::string();
    try {
        world.step(input, registry);
    } catch (const core::Error&) {
        check(world.tick == tick);
        if (!before.empty()) check(world.digest() == before);  // put back whole
        return false;
    }
    check(world.tick == (playing ? tick + 1 : tick));
    if (!playing) check(world.digest() == before);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const content::Registry& registry = base();
    FuzzedDataProvider in(data, size);
    const persistence::Pilot flyer = pilot(in, registry);
    const content::ContentId& mission = any_key(in, registry.missions);
    simulation::World world = simulation::World::create(mission, flyer, registry);
    const std::uint32_t copy_at = in.ConsumeIntegralInRange<std::uint32_t>(0, max_ticks);
    std::optional<simulation::World> copy;

    std::uint32_t ticks = 0;
    std::uint32_t after_end = 0;
    while (ticks < max_ticks && after_end <= 8 && in.remaining_bytes() > 0) {
        if (in.ConsumeIntegralInRange(0, 15) == 0) {
            const content::ContentId& enemy = any_key(in, registry.enemies);
            const std::int32_t x = in.ConsumeIntegralInRange(-64, 400), y = in.ConsumeIntegralInRange(-64, 300);
            const auto spawn = [&](simulation::World& into) -> std::optional<simulation::EntityId> {
                try {
                    return into.spawn(enemy, x, y, registry);
                } catch (const core::Error&) {
                    return std::nullopt;
                }
            };
            const auto spawned = spawn(world);
            if (copy) check(spawn(*copy) == spawned);
        }
        const simulation::Input next = input(in);
        for (std::uint32_t n = in.ConsumeIntegralInRange(1u, 64u); n > 0 && ticks < max_ticks; --n, ++ticks) {
            // A decided mission is stepped a few times more, to see it stay as it is.
            if (world.outcome != simulation::Outcome::Playing && ++after_end > 8) break;
            if (ticks == copy_at) copy = world;
            const bool sampled = ticks % 64 == 0;
            const bool stepped = step(world, next, registry, sampled);
            if (copy) check(step(*copy, next, registry, false) == stepped);
            if (copy && sampled) check(copy->digest() == world.digest());
        }
    }
    if (copy) check(copy->digest() == world.digest());
    core::json::parse(world.compact_json());
    (void)world.reference_state(registry);
    return 0;
}
