#pragma once

#include <filesystem>
#include <memory>

#include "content/registry.hpp"
#include "desktop/host/shell.hpp"
#include "synthetic/game_data.hpp"
#include "synthetic/game_data_set.hpp"

// A host on the synthetic desktop data set, with its per-user folders in a
// temporary profile root; nothing touches the real per-user folders.
namespace desktop_test {

struct Fixture {
    synthetic::TempDir profile;
    synthetic::GameData data;
    persistence::Paths paths = persistence::Paths::under_profile_root(profile.path());

    explicit Fixture(synthetic::GameDataSet set = desktop_set()) : data(set.write()) {}

    static synthetic::GameDataSet desktop_set() {
        synthetic::GameDataSet set = synthetic::GameDataSet::complete();
        set.desktop = true;
        set.briefings = true;  // the base content's artwork must be there
        return set;
    }

    desktop::Host host(bool smoke = true) const {
        assets::Catalog catalog = assets::Catalog::open(data.root());
        content::Registry base = content::Registry::base(catalog);
        return desktop::Host::create(
            desktop::StartArguments{std::move(catalog), std::move(base), paths, profile.path() / "mods", smoke});
    }

    // Files under the profile root.
    std::size_t profile_files() const {
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(profile.path())) {
            count += entry.is_regular_file() ? 1 : 0;
        }
        return count;
    }
};

// A host with a device that mixes on demand, as the audio thread would.
inline desktop::LocalAudioDevice& attach_local_audio(desktop::Host& host, const synthetic::GameData& data) {
    auto bank = assets::Catalog::open(data.root()).named(assets::names::instrument_bank);
    auto device = std::make_unique<desktop::LocalAudioDevice>(std::make_unique<audio::Mixer>(44100, bank));
    desktop::LocalAudioDevice& local = *device;
    desktop::connect_audio(host, std::move(device), std::nullopt);
    return local;
}

}  // namespace desktop_test
