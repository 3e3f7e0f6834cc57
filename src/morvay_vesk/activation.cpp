#include "morvay_vesk/activation.hpp"

#include "core/error.hpp"

namespace morvay_vesk {

Activation activate(const content::Registry& base, const modding::Discovery&, const std::vector<std::string>& enabled,
                    const assets::Catalog&) {
    // Until packages can be activated, only the base content flies; naming a
    // mod fails rather than quietly flying without it.
    if (!enabled.empty()) throw core::Error("mod activation is not built yet");
    return Activation{.registry = base, .scripts = {}, .mods = 0};
}

}  // namespace morvay_vesk
