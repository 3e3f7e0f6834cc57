#pragma once

#include <string>
#include <vector>

#include "content/registry.hpp"
#include "modding/mod_pin.hpp"
#include "modding/script_runtime.hpp"

namespace assets {
class Catalog;
}

namespace modding {

struct Discovery;

// The applied mod set: the base content with every selected pack merged in
// load order, one pin per selected mod in load order, and every selected
// script compiled. Built whole or not at all; the holder replaces its set
// only with a new one that built.
struct ActiveMods {
    content::Registry registry;
    std::vector<ModPin> pins;
    ScriptRuntime scripts;

    // Activates `selected` over `base`, a copy of the caller's registry
    // unless the caller moves it in (a caller that keeps no use for it saves
    // the copy). Every package is loaded and hashed again before anything is
    // applied and once more at the end; a package that differs from the
    // scan, content or scripts that do not load, artwork, sounds or music
    // that do not decode, and a script a definition names that its owner's
    // manifest does not list are refused. `discovery` is only read.
    static ActiveMods build(content::Registry base, const Discovery& discovery,
                            const std::vector<std::string>& selected, const assets::Catalog& catalog);
};

}  // namespace modding
