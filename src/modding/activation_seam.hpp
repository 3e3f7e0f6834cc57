#pragma once

#include <functional>

#include "modding/active_mods.hpp"

// For tests only: activation with a call between the passes that apply the
// packages and the final hash pass, where a test changes a package.
namespace modding::detail {

ActiveMods build_active_mods(content::Registry base, const Discovery& discovery,
                             const std::vector<std::string>& selected, const assets::Catalog& catalog,
                             const std::function<void()>& before_final_pass);

}  // namespace modding::detail
