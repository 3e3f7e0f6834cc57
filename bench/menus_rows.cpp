// The rows of every menu screen, rebuilt as the frame loop rebuilds them
// several times a frame (drawing, the selection step, a click). The heavy
// pages are set up large: Diagnostics over 40 mods with long descriptions,
// the equipment details of a weapon, a pending load with 40 differences, a
// load list of 200 slots and a mods list of 40.
#include <benchmark/benchmark.h>

#include "desktop/menus_rows_fixture.hpp"
#include "synthetic/legacy_save.hpp"
#include "support/mod_discovery.hpp"

namespace {

using desktop::Screen;

constexpr std::size_t mod_count = 40;
constexpr std::uint32_t slot_rows = 200;
constexpr std::uint32_t game_saves = 10;

std::string mod_id(std::size_t n) { return fmt::format("mod_{:02}", n); }

// Forty installed mods, each needing the one before it, with a description
// that the diagnostics cut into three rows; all requested and active.
void install_mods(desktop::Host& host) {
    std::vector<test_support::ModSpec> specs;
    for (std::size_t n = 0; n < mod_count; ++n) {
        test_support::ModSpec spec{mod_id(n)};
        if (n > 0) spec.dependencies[mod_id(n - 1)] = "^1.0";
        if (n % 3 == 0) spec.conflicts = {"rival_a", "rival_b"};
        specs.push_back(std::move(spec));
    }
    host.discovery = test_support::installed_mods(specs);
    for (auto& [id, installed] : host.discovery.installed) {
        installed.manifest.name = "Mod " + id;
        installed.manifest.description = fmt::format(
            "{} adds a handful of weapons, two enemies and a mission; it needs the mod before it in the list.", id);
        host.mod_order.push_back(id);
        host.active_mods.pins.push_back(modding::ModPin{id, "1.0.0", std::string(64, '0')});
    }
    host.discovery.problems = {"mods/broken: mod.toml: missing field `version`"};
}

struct Scene {
    menus_test::Profile profile;
    desktop::Host host = menus_rows_test::host(profile, true);

    Scene() {
        host.create_pilot("Ann Example", "ACE!", 0);
        host.pilot.inventory[content::ContentId("base:dumb_missile")] = 1;
        host.pilot.inventory[content::ContentId("gone:item")] = 2;
        install_mods(host);
        for (std::uint32_t n = 0; n < slot_rows; ++n) {
            host.slot_list.emplace_back(n, fmt::format("{:04}: P{} / Pilot number {}", n, n, n));
        }
        const synthetic::Bytes save = synthetic::LegacySave{}.bytes();
        for (std::uint32_t n = 0; n < game_saves; ++n) {
            menus_test::write_text(host.paths.legacy / fmt::format("CHAR{:04}.FIL", n),
                                   std::string(save.begin(), save.end()));
        }
        host.disable_plan = mod_selection::DisablePlan{{}, host.mod_order};
        persistence::PilotLoad load{host.pilot, {}};
        for (std::size_t n = 0; n < mod_count; ++n) {
            load.compatibility.mismatches.push_back(
                persistence::SaveMismatch{persistence::SaveMismatch::MissingMod{host.active_mods.pins[n]}});
        }
        host.pending_load = desktop::PendingPilotLoad{std::move(load), 7, Screen::Title};
        host.shop_detail_item = content::ContentId("base:dumb_missile");
        host.diagnostics_mod = mod_id(mod_count - 1);
        host.begin_pilot_form(true);
        host.status = "Mods applied; review pilot differences before loading";
    }
};

void rows(benchmark::State& state) {
    static Scene scene;
    desktop::Host& host = scene.host;
    const auto screen = static_cast<Screen>(state.range(0));
    host.shop_sell = state.range(1) != 0;
    host.screen = screen;
    std::size_t count = 0;
    for (auto _ : state) {
        std::vector<std::string> rows = host.rows();
        count = rows.size();
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetLabel(fmt::format("{}{} ({} rows)", desktop::screen_name(screen), host.shop_sell ? " SELL" : "", count));
}

void every_screen(benchmark::internal::Benchmark* bench) {
    for (std::size_t screen = 0; screen < desktop::screen_count; ++screen) {
        bench->Args({static_cast<std::int64_t>(screen), 0});
        if (static_cast<Screen>(screen) == Screen::Shop) bench->Args({static_cast<std::int64_t>(screen), 1});
    }
}
BENCHMARK(rows)->Apply(every_screen)->ArgNames({"screen", "sell"})->Unit(benchmark::kMicrosecond);

}  // namespace
