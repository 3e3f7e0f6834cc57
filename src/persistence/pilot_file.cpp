/*
 * Reads a pilot file and pairs the parsed pilot with a report of how it differs from the active
 * content and mods. inspect_load reads the bytes within the size cap, and inspect_text parses
 * them, runs the tolerant checks and builds the report. load refuses any pilot with a non-empty
 * report, so a caller that lets the player accept differences uses inspect_load and then
 * confirm_load.
 */
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/file_context.hpp"
#include "core/read_file.hpp"
#include "persistence/pilot.hpp"
#include "persistence/pilot_load.hpp"

namespace persistence {

namespace {

// Far above any pilot the engine writes (script data is capped at 4 MiB a map).
constexpr std::uint64_t max_pilot_file_bytes = 64 * 1024 * 1024;

}  // namespace

PilotLoad Pilot::inspect_text(std::string_view text, const content::Registry& registry, const ModPins& active) {
    Pilot pilot = from_json(text);
    pilot.validate_tolerant();
    SaveCompatibility compatibility = pilot.compatibility_report(registry, active);
    return PilotLoad{std::move(pilot), std::move(compatibility)};
}

PilotLoad Pilot::inspect_load(const std::filesystem::path& path, const content::Registry& registry,
                              const ModPins& active) {
    const auto bytes = core::with_path(
        path, [&] { return core::read_bounded(path, max_pilot_file_bytes, "pilot file exceeds 64 MiB"); });
    // The view points into bytes, which lives until inspect_text returns, so the text is never
    // copied.
    return inspect_text(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), registry,
                        active);
}

Pilot Pilot::load(const std::filesystem::path& path, const content::Registry& registry, const ModPins& active) {
    PilotLoad loaded = inspect_load(path, registry, active);
    // All mismatch messages go into the one error, joined by "; ".
    if (!loaded.compatibility.empty()) throw core::Error(loaded.compatibility.joined());
    return std::move(loaded).confirm_load();
}

}  // namespace persistence
