#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "modding/discovery.hpp"

// Scans made up in memory, for the rules that read a scan and no files: load
// order and enable and disable planning.
namespace test_support {

struct ModSpec {
    std::string id;
    std::map<std::string, std::string> dependencies = {};  // id -> requirement
    std::vector<std::string> conflicts = {};
    std::string version = "1.0.0";
    std::uint32_t api_version = 1;
};

inline modding::Discovery installed_mods(const std::vector<ModSpec>& mods) {
    modding::Discovery discovery;
    for (const ModSpec& spec : mods) {
        modding::InstalledMod& mod = discovery.installed[spec.id];
        mod.root = "/mods/" + spec.id;
        mod.manifest.id = spec.id;
        mod.manifest.name = spec.id;
        mod.manifest.version = spec.version;
        mod.manifest.api_version = spec.api_version;
        mod.manifest.dependencies = spec.dependencies;
        mod.manifest.conflicts = spec.conflicts;
        mod.hash = std::string(64, '0');
    }
    return discovery;
}

// m00000, m00001, ...: each depending on the next, the last on nothing.
inline std::vector<ModSpec> dependency_chain(std::size_t length) {
    std::vector<ModSpec> chain;
    const auto name = [](std::size_t i) {
        std::string digits = std::to_string(i);
        return "m" + std::string(5 - std::min<std::size_t>(5, digits.size()), '0') + digits;
    };
    for (std::size_t i = 0; i < length; ++i) {
        ModSpec spec{name(i)};
        if (i + 1 < length) spec.dependencies[name(i + 1)] = "^1";
        chain.push_back(std::move(spec));
    }
    return chain;
}

}  // namespace test_support
