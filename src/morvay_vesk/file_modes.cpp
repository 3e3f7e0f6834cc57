/*
 * Implements the schema-writing and legacy-import modes. The import canonicalizes both paths, so a
 * save reached through another spelling or a link is not overwritten by its own import.
 */
#include <system_error>

#include <fmt/format.h>

#include "core/error.hpp"
#include "core/file_context.hpp"
#include "modding/schemas.hpp"
#include "morvay_vesk/modes.hpp"
#include "persistence/pilot.hpp"

namespace morvay_vesk {

void schemas_mode(std::string_view directory, std::ostream& out) {
    modding::write_schemas(std::filesystem::path(directory));
    out << fmt::format("Wrote API v1 schemas to {}\n", directory);
}

void import_legacy_mode(std::string_view save, std::optional<std::string_view> output, const content::Registry& base,
                        std::ostream& out) {
    if (!output) throw core::Error("--import-legacy requires --output");
    std::error_code error;
    const auto original = std::filesystem::canonical(save, error);
    // canonical fails for a save that does not exist, so a missing save is reported with its path
    // before any import work.
    if (error) throw core::Error(error.message()).context(core::path_text(std::filesystem::path(save)));
    // An output that does not exist yet cannot be the save itself.
    const auto target = std::filesystem::canonical(*output, error);
    // The error is reused here: when the output cannot be canonicalized, the comparison is skipped
    // and the import goes ahead.
    if (!error && target == original) throw core::Error("legacy import output must be separate from the original save");

    const persistence::Pilot pilot = persistence::Pilot::import_legacy(save, base);
    pilot.save(*output);
    out << fmt::format("Imported pilot to {}\n", *output);
}

}  // namespace morvay_vesk
