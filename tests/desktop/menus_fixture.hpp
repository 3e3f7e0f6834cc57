#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "content/registry.hpp"
#include "desktop/host_fixture.hpp"
#include "desktop/host/host.hpp"
#include "support/failure.hpp"
#include "synthetic/game_data.hpp"
#include "synthetic/game_data_set.hpp"

// A host on the synthetic desktop data set with its per-user folders below a
// temporary profile root; nothing touches the real per-user folders. The
// data set and its base content are made once per test program.
namespace menus_test {

struct Shared {
    synthetic::GameData data;
    content::Registry base;
};

inline const Shared& shared() {
    static const Shared once = [] {
        synthetic::GameData data = desktop_test::Fixture::desktop_set().write();
        content::Registry base = content::Registry::base(assets::Catalog::open(data.root()));
        return Shared{std::move(data), std::move(base)};
    }();
    return once;
}

struct Profile {
    synthetic::TempDir root;
    persistence::Paths paths = persistence::Paths::under_profile_root(root.path());

    std::filesystem::path mods() const { return root.path() / "mods"; }

    desktop::Host host(bool preview = false) const {
        return desktop::Host::create(desktop::StartArguments{assets::Catalog::open(shared().data.root()),
                                                             shared().base, paths, mods(), preview});
    }

    // Every file the program may write below the profile root, by path
    // relative to it; mods are the test's own, and the sprite cache that
    // drawing a flight fills holds no player's data.
    std::vector<std::string> files() const {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root.path())) {
            const std::string relative = entry.path().lexically_relative(root.path()).string();
            if (entry.is_regular_file() && !relative.starts_with("mods/") && !relative.starts_with("cache/")) {
                found.push_back(relative);
            }
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    std::filesystem::path slot_file(std::uint32_t slot) const { return paths.save_path(slot); }
};

// Writes a text file, creating its folders.
inline void write_text(const std::filesystem::path& path, std::string_view text) {
    synthetic::write_file(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

inline std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace menus_test
