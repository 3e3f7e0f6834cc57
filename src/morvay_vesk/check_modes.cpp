/*
 * Implements the three checking modes. The HD check loads the pack lazily and counts its frames.
 * The asset check validates the artwork and then reads the whole catalog. The mods check builds
 * the active mod set and reports discovery problems. The HD and mods checks flush the report
 * before writing to err, so the report comes first when both streams share a terminal.
 */
#include <fmt/format.h>

#include "core/error.hpp"
#include "hd/hd_assets.hpp"
#include "hd/manifest.hpp"
#include "modding/artwork.hpp"
#include "modding/active_mods.hpp"
#include "morvay_vesk/directories.hpp"
#include "morvay_vesk/modes.hpp"

namespace morvay_vesk {

void validate_hd_mode(const assets::Catalog& catalog, std::ostream& out, std::ostream& err) {
    const std::filesystem::path pack = catalog.root() / hd::pack_folder_name;
    // The manifest must be a plain file: a missing one, a directory or a link under that name all
    // count as no pack.
    if (!is_plain_file(pack / hd::manifest_file_name)) throw core::Error::format("no HD pack at {}", pack.string());
    // No disk cache: a check must not leave derived frames behind.
    hd::HdAssets assets = hd::HdAssets::load_lazy(pack, catalog, std::nullopt);
    const hd::ValidationCounts counts = assets.validate_all();
    out << fmt::format("HD pack: {} registered, {} validated, {} rejected supplied frames\n", counts.registered,
                       counts.validated, counts.rejected);
    out.flush();
    for (const std::string& warning : assets.warnings) err << "HD: " << warning << '\n';
    // An empty pack fails too. For example, 0 registered, 0 validated and 0 rejected would pass
    // the other two tests. Warnings are already written to err when this throws.
    if (counts.registered == 0 || counts.validated != counts.registered || counts.rejected != 0) {
        throw core::Error("HD pack validation failed");
    }
}

void verify_assets_mode(const content::Registry& base, const assets::Catalog& catalog, std::ostream& out) {
    modding::validate_artwork(base, catalog);
    const std::uint64_t entries = catalog.verify();
    out << fmt::format("Verified {} assets; {} missions, {} enemies, {} weapons, {} items\n", entries,
                       base.missions.size(), base.enemies.size(), base.weapons.size(), base.items.size());
}

void validate_mods_mode(const std::vector<std::string>& ids, const content::Registry& base,
                        const modding::Discovery& discovery, const assets::Catalog& catalog, std::ostream& out,
                        std::ostream& err) {
    const modding::ActiveMods active = modding::ActiveMods::build(base, discovery, ids, catalog);
    out << fmt::format("Validated {} mods; {} override(s)\n", active.pins.size(), active.registry.overrides.size());
    out.flush();
    // Discovery problems are listed only after a successful build; when build throws, none are
    // written.
    for (const std::string& problem : discovery.problems) err << "Discovery: " << problem << '\n';
}

}  // namespace morvay_vesk
