// One menu frame as the frame loop makes it at scale 4: the host draws its
// canvas and composes the RGBA frame. The main menu, the hangar, the supply
// room with an item in the equipment box, and the mission list with its
// briefing picture already held (the first frame builds it).
#include <benchmark/benchmark.h>

#include "desktop/menus_rows_fixture.hpp"

namespace {

using desktop::Screen;

struct Scene {
    menus_test::Profile profile;
    desktop::Host host = menus_rows_test::host(profile, true);

    explicit Scene(Screen screen, std::size_t selection) {
        host.config.scale = 4;
        host.create_pilot("Anna Example", "straße", 1);
        host.screen = screen;
        host.selection = selection;
        frame();  // caches: the briefing picture, decoded pictures, resized artwork
    }

    std::size_t frame() {
        const render::Canvas canvas = host.draw();
        return host.present_rgba(canvas).size();
    }
};

void menu_frame(benchmark::State& state, Screen screen, std::size_t selection) {
    Scene scene(screen, selection);
    for (auto _ : state) benchmark::DoNotOptimize(scene.frame());
}

BENCHMARK_CAPTURE(menu_frame, title, Screen::Title, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(menu_frame, hangar, Screen::Hangar, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(menu_frame, shop, Screen::Shop, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(menu_frame, mission_select, Screen::MissionSelect, 0)->Unit(benchmark::kMillisecond);

}  // namespace
