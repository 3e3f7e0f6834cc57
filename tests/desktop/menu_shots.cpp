// Writes every screen's frame as the player sees it, composed, for a look:
//   desktop_menu_shots DIR SCALE
// Each of the 22 screens over the menu artwork and again over a paused
// flight, on the walk's synthetic data, for a pilot whose long name wraps and
// whose callsign "straße" shows as "STRASSE" on the cards and who has flown
// the first mission. Files are named NN-SCREEN.png and NN-SCREEN-flight.png,
// and long-list-end.png shows the load list of 4,000 rows at its end.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "assets/png.hpp"
#include "core/error.hpp"
#include "core/parse_int.hpp"
#include "menu_screens.hpp"
#include "menus_rows_fixture.hpp"

namespace {

void write_frame(desktop::Host& host, const std::filesystem::path& path) {
    const render::Canvas canvas = host.draw();
    const std::vector<std::uint8_t> png = assets::encode_png(core::RgbaImage{
        static_cast<std::uint32_t>(canvas.width()), static_cast<std::uint32_t>(canvas.height()),
        host.present_rgba(canvas)});
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    if (!out) throw core::Error::format("could not write {}", path.string());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: desktop_menu_shots DIR SCALE\n");
        return 2;
    }
    try {
        const std::filesystem::path dir = argv[1];
        std::filesystem::create_directories(dir);
        menus_test::Profile profile;
        desktop::Host host = menus_rows_test::host(profile, true);
        host.config.scale = core::parse_int<std::uint32_t>(argv[2], 10);
        host.create_pilot("Anna Straße-Example of the Northern Wing", "straße", 1);
        // One mission flown, so the mission list shows its mark.
        host.pilot.completed.push_back(host.missions().front());
        for (const bool flying : {false, true}) {
            if (flying) host.start(host.pilot.mission);
            for (std::size_t n = 0; n < desktop::screen_count; ++n) {
                const auto screen = static_cast<desktop::Screen>(n);
                menu_screens::show(host, screen);
                write_frame(host, dir / fmt::format("{:02}-{}{}.png", n, desktop::screen_name(screen),
                                                    flying ? "-flight" : ""));
            }
        }
        // A list of 4,000 rows at its end, where the scroll thumb meets the
        // end of its track.
        host.world.reset();
        menu_screens::show(host, desktop::Screen::LoadPilot);
        for (std::uint32_t slot = 1; host.rows().size() < 4000; ++slot) {
            host.slot_list.emplace_back(slot, fmt::format("{:04}: ACE / Ann", slot));
        }
        host.selection = 3990;
        write_frame(host, dir / "long-list-end.png");
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "desktop_menu_shots: %s\n", error.what());
        return 1;
    }
}
