#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "assets/catalog_names.hpp"
#include "content/registry.hpp"
#include "desktop/host/host.hpp"
#include "menus_fixture.hpp"
#include "walk_content.hpp"

// The walk's world: the synthetic desktop data without the landing and
// death movies, and its base content with the walk's additions.
namespace menus_rows_test {

using namespace walk_content;

struct World {
    synthetic::GameData data;
    content::Registry registry;
};

inline const World& world() {
    static const World once = [] {
        synthetic::GameDataSet set = desktop_test::Fixture::desktop_set();
        set.missing_movies = {std::string(assets::names::clip_landing), std::string(assets::names::clip_death_falling)};
        synthetic::GameData data = set.write();
        content::Registry registry = content::Registry::base(assets::Catalog::open(data.root()));
        walk_content::add(registry);
        return World{std::move(data), std::move(registry)};
    }();
    return once;
}

// A host of the walk's world on a temporary profile.
inline desktop::Host host(const menus_test::Profile& profile, bool preview = false) {
    return desktop::Host::create(desktop::StartArguments{assets::Catalog::open(world().data.root()), world().registry,
                                                         profile.paths, profile.mods(), preview});
}

}  // namespace menus_rows_test
