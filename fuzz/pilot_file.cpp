// Any byte string either inspects as a pilot file, with its report against
// the game's content and one active mod, or fails with core::Error. A pilot
// that reads writes back to a text that reads as the same pilot and writes
// the same bytes again; the strict check fails exactly when the report
// holds a difference.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "../tests/persistence/pilot_fixture.hpp"
#include "core/error.hpp"
#include "persistence/pilot.hpp"
#include "persistence/pilot_load.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const content::Registry registry = pilot_test::game_registry();
    static const persistence::ModPins active{pilot_test::pin("extra")};
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    persistence::Pilot pilot;
    try {
        pilot = persistence::Pilot::from_json(text);
    } catch (const core::Error&) {
        return 0;
    }
    const std::string written = pilot.to_json();
    const persistence::Pilot back = persistence::Pilot::from_json(written);
    if (!(back == pilot) || back.to_json() != written) std::abort();

    try {
        const persistence::PilotLoad load = persistence::Pilot::inspect_text(text, registry, active);
        if (load.compatibility.messages().size() != load.compatibility.mismatches.size()) std::abort();
        bool strict_ok = true;
        try {
            load.pilot.validate(registry, active);
        } catch (const core::Error&) {
            strict_ok = false;
        }
        if (strict_ok != load.compatibility.empty()) std::abort();
    } catch (const core::Error&) {
    }
    return 0;
}
