#include "modding/discovery.hpp"

#include <algorithm>
#include <set>
#include <system_error>

#include "core/error.hpp"
#include "modding/package_fs.hpp"

namespace modding {

namespace {

// Adds a loaded package, or takes its id out of play when another folder
// already had it: duplicates leave no winner.
void install(Discovery& discovery, std::set<std::string>& duplicated, InstalledMod mod) {
    const std::string id = mod.manifest.id;
    if (duplicated.contains(id) || discovery.installed.contains(id)) {
        discovery.problems.push_back(fmt::format("duplicate installed mod {}", id));
        duplicated.insert(id);
        discovery.installed.erase(id);
        return;
    }
    discovery.installed.emplace(id, std::move(mod));
}

}  // namespace

Discovery discover(const std::filesystem::path& directory) {
    Discovery discovery;
    std::error_code error;
    auto canonical = std::filesystem::canonical(directory, error);
    discovery.root = error ? directory : std::move(canonical);
    if (!fs::metadata_readable(directory)) return discovery;

    fs::Listing listing;
    try {
        listing = fs::list_directory(directory);
    } catch (const core::Error& failure) {
        discovery.problems.push_back(failure.what());
        return discovery;
    }
    // A listing error comes before the entries; entries in byte order of
    // their names, so the lines do not depend on the file system's order.
    if (listing.error) discovery.problems.push_back(fmt::format("{}: {}", directory.string(), *listing.error));
    std::sort(listing.names.begin(), listing.names.end());

    std::set<std::string> duplicated;
    for (const auto& name : listing.names) {
        const auto entry = directory / name;
        try {
            switch (fs::metadata_no_follow(entry).kind) {
                case fs::Kind::Link:
                    discovery.problems.push_back(fmt::format("{}: mod folders may not be symlinks", entry.string()));
                    break;
                case fs::Kind::Directory: install(discovery, duplicated, load_package(entry)); break;
                case fs::Kind::Regular:
                case fs::Kind::Other: break;  // archives, notes: not packages
            }
        } catch (const core::Error& failure) {
            discovery.problems.push_back(fmt::format("{}: {}", entry.string(), failure.what()));
        }
    }
    return discovery;
}

}  // namespace modding
