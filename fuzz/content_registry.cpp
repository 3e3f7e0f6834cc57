// Any text as a mod's content pack over the base content of the synthetic
// game data, under a namespace chosen by the first byte: a refused merge
// leaves the registry exactly as it was; a merge takes every definition
// under its id, owned by the namespace; validation never changes the
// registry, and gives the same answer twice.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "check.hpp"
#include "content/registry.hpp"
#include "core/error.hpp"
#include "synthetic/game_data_set.hpp"

namespace {

constexpr std::array<std::string_view, 3> namespaces{"mod", "base", "a.b"};

const content::Registry& base() {
    static const content::Registry registry = [] {
        const auto data = synthetic::GameDataSet::complete().write();
        return content::Registry::base(data.open());
    }();
    return registry;
}

std::optional<std::string> validation(const content::Registry& registry) {
    try {
        registry.validate();
        return std::nullopt;
    } catch (const core::Error& error) {
        return std::string(error.what());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view name = namespaces[data[0] % namespaces.size()];
    content::ContentPack pack;
    try {
        pack = content::ContentPack::from_json(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    } catch (const core::Error&) {
        return 0;
    }
    content::Registry registry = base();
    try {
        registry.apply(pack, name);
    } catch (const core::Error&) {
        check(registry == base());
        return 0;
    }
    auto owned = [&](const auto& kind, const auto& definitions) {
        for (const auto& def : definitions) check(kind.at(def.id) == def && registry.owners.at(def.id) == name);
    };
    owned(registry.music, pack.music);
    owned(registry.sounds, pack.sounds);
    owned(registry.weapons, pack.weapons);
    owned(registry.items, pack.items);
    owned(registry.enemies, pack.enemies);
    owned(registry.missions, pack.missions);
    owned(registry.campaigns, pack.campaigns);

    const content::Registry merged = registry;
    const auto first = validation(registry);
    check(registry == merged);
    check(validation(registry) == first);
    return 0;
}
