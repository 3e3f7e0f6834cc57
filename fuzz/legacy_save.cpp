// Any byte string either imports as a game save or fails with core::Error.
// An imported pilot passes the strict check it was imported under and
// survives its own file form unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "../tests/persistence/pilot_fixture.hpp"
#include "core/error.hpp"
#include "persistence/legacy_save.hpp"
#include "persistence/pilot.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const content::Registry registry = pilot_test::game_registry();
    const std::span<const std::uint8_t> bytes(data, size);
    if (persistence::decrypt(bytes).size() != size) std::abort();

    persistence::Pilot pilot;
    try {
        pilot = persistence::Pilot::import_legacy_bytes(bytes, registry);
    } catch (const core::Error&) {
        return 0;
    }
    pilot.validate(registry, {});  // throws (and so crashes the run) on a fault
    if (!(persistence::Pilot::from_json(pilot.to_json()) == pilot)) std::abort();
    return 0;
}
