#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "assets/catalog.hpp"
#include "content/registry.hpp"
#include "modding/discovery.hpp"
#include "morvay_vesk/arguments.hpp"
#include "morvay_vesk/process.hpp"
#include "persistence/paths.hpp"

// The window-less tool modes. Each writes its report to `out`, its per-item
// problems to `err`, and throws what fails.
namespace morvay_vesk {

// "Wrote API v1 schemas to {}": the mod API's schema files written into
// `directory`, created with its parents.
void schemas_mode(std::string_view directory, std::ostream& out);

// Derives every frame of the game data's HD pack and reports the counts;
// fails unless every registered frame (at least one) validated.
void validate_hd_mode(const assets::Catalog& catalog, std::ostream& out, std::ostream& err);

// Checks the base content's artwork, reads every catalog entry and reports
// the counts.
void verify_assets_mode(const content::Registry& base, const assets::Catalog& catalog, std::ostream& out);

// Activates the listed mods in order over the base content and reports the
// mods and overrides, then the discovery's problems.
void validate_mods_mode(const std::vector<std::string>& ids, const content::Registry& base,
                        const modding::Discovery& discovery, const assets::Catalog& catalog, std::ostream& out,
                        std::ostream& err);

// Converts one of the game's saves into a pilot file at `output`.
void import_legacy_mode(std::string_view save, std::optional<std::string_view> output, const content::Registry& base,
                        std::ostream& out);

// The mods of "--enabled" and what else a flight reads of the run. The base
// registry is not among them: a flight mode owns it, reads what it needs of
// it first and then hands it over to mod activation.
struct Flight {
    const Arguments& arguments;
    const std::vector<std::string>& enabled;
    const modding::Discovery& discovery;
    const assets::Catalog& catalog;
};

// Flies `mission` with the default pilot, fire held, for "--ticks" ticks
// (default 500) or until the mission ends, and reports the world.
void headless_mode(std::string_view mission, content::Registry base, const Flight& flight, std::ostream& out);

// Feeds the demo recording `asset` to a world, tracing every frame's state
// into the "--trace" file when one is given, and reports the last tick.
void replay_mode(std::string_view asset, content::Registry base, const Flight& flight, std::ostream& out);

// Reads the preview, smoke, screenshot and benchmark options and hands the
// catalog, the base content, the per-user paths and the mods directory to
// the process's desktop.
void desktop_mode(const Arguments& arguments, const Process& process, assets::Catalog catalog,
                  content::Registry base, persistence::Paths paths, std::filesystem::path mods_directory);

}  // namespace morvay_vesk
