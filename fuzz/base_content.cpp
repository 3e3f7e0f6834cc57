// The base content over damaged game data: the complete synthetic data set with
// a few entries damaged (see damaged_data.hpp). Building it succeeds or fails
// with core::Error; when it succeeds it gives the same registry twice, and
// every kind of definition whose sources were left alone is exactly as built
// from the undamaged data: items and weapons without their table pictures
// touched, a library's enemies without its file or their pictures touched, a
// level's mission (and then the campaigns) without its level file, its score's
// entry, the tile records or any enemy changed.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "assets/catalog_names.hpp"
#include "check.hpp"
#include "content/registry.hpp"
#include "core/error.hpp"
#include "damaged_data.hpp"
#include "legacy_tables/legacy_tables.hpp"
#include "synthetic/game_data_set.hpp"

namespace {

namespace names = assets::names;
using synthetic::GameDataSet;

struct Fixture {
    synthetic::GameData written = GameDataSet::complete().write();
    DamagedData data{written};
    content::Registry pristine = content::Registry::base(assets::Catalog::open(data.root()));
    std::set<std::uint32_t> table_pictures;
    std::set<std::uint32_t> tile_records;

    Fixture() {
        for (const auto& row : legacy_tables::objects()) table_pictures.insert(row.art);
        for (const auto& row : legacy_tables::weapons()) table_pictures.insert(row.art);
        for (std::size_t t = 1; t <= names::tileset_count; ++t) tile_records.insert(GameDataSet::tile_records_id(t));
    }
};

bool disjoint(const std::set<std::uint32_t>& a, const std::set<std::uint32_t>& b) {
    for (const std::uint32_t id : a) {
        if (b.contains(id)) return false;
    }
    return true;
}

// The enemies of library n (1 to 4), which the id's first number names.
std::map<content::ContentId, content::EnemyDef> library_enemies(const content::Registry& registry, std::size_t n) {
    const std::string prefix = fmt::format("base:enemy_{}_", n - 1);
    std::map<content::ContentId, content::EnemyDef> out;
    for (const auto& [id, def] : registry.enemies) {
        if (id.str().starts_with(prefix)) out.emplace(id, def);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fixture fixture;
    FuzzedDataProvider in(data, size);
    const std::set<std::uint32_t> touched = fixture.data.damage(in, 4);

    std::optional<content::Registry> built;
    try {
        const assets::Catalog catalog = assets::Catalog::open(fixture.data.root());
        built = content::Registry::base(catalog);
        check(content::Registry::base(catalog) == *built);
    } catch (const core::Error&) {
        return 0;
    }
    const content::Registry& pristine = fixture.pristine;

    if (disjoint(touched, fixture.table_pictures)) {
        check(built->items == pristine.items && built->weapons == pristine.weapons);
    }
    bool enemies_kept = true;
    for (std::size_t n = 1; n <= names::enemy_library_count; ++n) {
        std::set<std::uint32_t> sources{GameDataSet::library_id(n)};
        const auto before = library_enemies(pristine, n);
        for (const auto& [id, def] : before) {
            if (def.art && def.art->asset) sources.insert(*def.art->asset);
        }
        if (disjoint(touched, sources)) {
            check(library_enemies(*built, n) == before);
        } else {
            enemies_kept = false;
        }
    }
    if (!enemies_kept || !disjoint(touched, fixture.tile_records)) return 0;
    bool missions_kept = true;
    for (std::size_t s = 1; s <= names::sector_count; ++s) {
        for (std::size_t w = 1; w <= names::wave_count; ++w) {
            const content::ContentId id(fmt::format("base:sector_{}_wave_{}", s, w));
            const auto found = pristine.missions.find(id);
            if (found == pristine.missions.end() || touched.contains(GameDataSet::level_id(s, w)) ||
                (found->second.music && touched.contains(*found->second.music))) {
                missions_kept = false;
                continue;
            }
            check(built->missions.contains(id) && built->missions.at(id) == found->second);
        }
    }
    if (missions_kept) check(built->campaigns == pristine.campaigns);
    return 0;
}
