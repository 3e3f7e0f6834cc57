#pragma once

#include <string>
#include <vector>

#include "assets/catalog.hpp"
#include "content/registry.hpp"
#include "modding/discovery.hpp"
#include "modding/script_runtime.hpp"

namespace morvay_vesk {

// The content and scripts a flight runs with: the base content with every
// enabled mod applied in order, and their scripts.
struct Activation {
    content::Registry registry;
    modding::ScriptRuntime scripts;
    std::size_t mods = 0;  // packages applied
};

// Applies the listed mods, in order, to a copy of `base`.
Activation activate(const content::Registry& base, const modding::Discovery& discovery,
                    const std::vector<std::string>& enabled, const assets::Catalog& catalog);

}  // namespace morvay_vesk
