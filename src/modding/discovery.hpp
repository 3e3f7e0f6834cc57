#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "modding/package.hpp"

// One scan of the mods directory: the packages that load, by id, and a line
// for the user about everything else.
namespace modding {

struct Discovery {
    // One finished line per problem, in the order found.
    std::vector<std::string> problems;
    // The directory scanned: canonical, or as given when that fails.
    std::optional<std::filesystem::path> root;
    // Every package that loaded and whose id no other folder shares.
    std::map<std::string, InstalledMod> installed;
};

// Loads every folder directly inside `directory` as a package. Never fails:
// a directory that does not exist holds no mods; links, folders that fail to
// load and ids found twice become problems; plain files are ignored.
Discovery discover(const std::filesystem::path& directory);

}  // namespace modding
