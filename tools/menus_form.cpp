// Pictures of the pilot form as the menus draw it, from synthetic data and a
// temporary profile: menus_form OUTPUT_DIR writes form-name.png (the name
// typed), form-callsign.png (the callsign typed, the umlaut dropped) and
// form-done.png (the hangar after the pilot is registered).
#include <fstream>
#include <stdexcept>

#include "assets/png.hpp"
#include "desktop/menus_fixture.hpp"
#include "tool_main.hpp"

namespace {

// The frame of the host's current screen, as the window would show it.
void save(desktop::Host& host, const std::filesystem::path& path) {
    const render::Canvas canvas = host.draw();
    core::RgbaImage image{static_cast<std::uint32_t>(canvas.width()), static_cast<std::uint32_t>(canvas.height()),
                          host.present_rgba(canvas)};
    const auto bytes = assets::encode_png(image);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
    return tool_main(argc, argv, "OUTPUT_DIR", [](const std::filesystem::path& output) {
        std::filesystem::create_directories(output);
        const menus_test::Profile profile;
        desktop::Host host = profile.host(true);
        host.begin_pilot_form(true);
        host.type_pilot_text("Ann Example");
        save(host, output / "form-name.png");
        host.pilot_field_key(desktop::KeyCode::Return);
        host.type_pilot_text("ACE!\xC3\xBC");
        save(host, output / "form-callsign.png");
        host.pilot_field_key(desktop::KeyCode::Tab);
        host.commit_pilot_form();
        save(host, output / "form-done.png");
    });
}
