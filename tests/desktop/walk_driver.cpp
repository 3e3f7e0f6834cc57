// The walk driver: runs the real frame loop on SDL's dummy drivers with a
// fixed clock, pushes scripted events and saves screenshots at named frames.
// Also writes the synthetic data set and reads PNG facts for the scripts.
//   desktop_walk data DIR
//   desktop_walk png FILE [X Y]
//   desktop_walk walk DATA PROFILE SHOTS
//   desktop_walk pilot DATA PROFILE SHOTS
#include <cstdio>
#include <string>

#include <SDL.h>

#include "assets/png.hpp"
#include "desktop/platform/session.hpp"
#include "support/game_data_set.hpp"

namespace {

constexpr std::uint64_t frame_ns = 16666667;

void push_key(SDL_Keycode key, SDL_Scancode scancode, Uint16 mod) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = scancode;
    event.key.keysym.mod = mod;
    SDL_PushEvent(&event);
}

void push_quit() {
    SDL_Event event{};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
}

int walk(const std::filesystem::path& data, const std::filesystem::path& profile, const std::filesystem::path& shots) {
    assets::Catalog catalog = assets::Catalog::open(data);
    content::Registry base = content::Registry::base(catalog);
    desktop::platform::RunArguments arguments{
        desktop::StartArguments{std::move(catalog), std::move(base), persistence::Paths::under_profile_root(profile),
                                profile / "mods", false},
        std::nullopt, std::nullopt, std::nullopt, std::nullopt, false};
    desktop::platform::WalkHooks hooks;
    hooks.frame_ns = frame_ns;
    hooks.max_frames = 600;
    hooks.screenshots = {{2, shots / "walk-intro.png"}, {5, shots / "walk-title.png"},
                         {9, shots / "walk-fullscreen.png"}};
    hooks.before_frame = [](std::uint32_t frame, desktop::Host&) {
        if (frame == 3) push_key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_NONE);  // skip the logos
        if (frame == 4) push_key(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE);  // skip the introduction
        if (frame == 6) push_key(SDLK_DOWN, SDL_SCANCODE_DOWN, KMOD_NONE);
        if (frame == 7) push_key(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT);  // fullscreen
        if (frame == 10) push_quit();
    };
    bool ok = true;
    hooks.after_loop = [&](desktop::Host& host) {
        const auto check = [&](bool condition, const char* what) {
            if (!condition) std::fprintf(stderr, "walk: %s\n", what);
            ok = ok && condition;
        };
        check(host.screen == desktop::Screen::Title, "the walk should end on the main menu");
        check(!host.cinematic, "no movie should be left playing");
        check(host.selection == 1, "down should have moved to row 1");
        check(host.config.fullscreen, "Alt+Return should have turned fullscreen on");
    };
    desktop::platform::run_session(std::move(arguments), hooks);
    std::printf("walk: %s\n", ok ? "ok" : "failed");
    return ok ? 0 : 1;
}

void push_text(const char* text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    std::snprintf(event.text.text, sizeof event.text.text, "%s", text);
    SDL_PushEvent(&event);
}

// The pilot form through real events: N opens it, the name and callsign
// arrive as text events (the umlaut is dropped), Return and Tab move on, and
// Escape leaves it with nothing registered.
int pilot_walk(const std::filesystem::path& data, const std::filesystem::path& profile,
               const std::filesystem::path& shots) {
    assets::Catalog catalog = assets::Catalog::open(data);
    content::Registry base = content::Registry::base(catalog);
    const persistence::Paths paths = persistence::Paths::under_profile_root(profile);
    desktop::platform::RunArguments arguments{
        desktop::StartArguments{std::move(catalog), std::move(base), paths, profile / "mods", false},
        std::nullopt, std::nullopt, std::nullopt, std::nullopt, false};
    bool ok = true;
    const auto check = [&](bool condition, const char* what) {
        if (!condition) std::fprintf(stderr, "pilot walk: %s\n", what);
        ok = ok && condition;
    };
    desktop::platform::WalkHooks hooks;
    hooks.frame_ns = frame_ns;
    hooks.max_frames = 600;
    hooks.screenshots = {{10, shots / "walk-pilot-form.png"}, {14, shots / "walk-pilot-cancelled.png"}};
    hooks.before_frame = [&](std::uint32_t frame, desktop::Host& host) {
        if (frame == 3) push_key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_NONE);  // skip the logos
        if (frame == 4) push_key(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE);  // skip the introduction
        if (frame == 6) push_key(SDLK_n, SDL_SCANCODE_N, KMOD_NONE);
        if (frame == 7) {
            check(host.screen == desktop::Screen::PilotEditor && host.pilot_form && host.pilot_form->creating,
                  "N should open the form for a new pilot");
            push_text("Ann Example");
        }
        if (frame == 8) push_key(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE);
        if (frame == 9) push_text("ACE!\xC3\xBC");
        if (frame == 11) push_key(SDLK_TAB, SDL_SCANCODE_TAB, KMOD_NONE);
        if (frame == 12) {
            check(host.pilot_form && host.pilot_form->name == "Ann Example", "the name should be typed");
            check(host.pilot_form && host.pilot_form->callsign == "ACE!", "the callsign should drop the umlaut");
            check(host.pilot_form && !host.pilot_form->active_field, "Tab should end the typing");
            check(host.selection == 4, "Tab should move to the Create row");
            push_key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_NONE);
        }
        if (frame == 15) push_quit();
    };
    hooks.after_loop = [&](desktop::Host& host) {
        check(host.screen == desktop::Screen::Title, "Escape should return to the main menu");
        check(!host.pilot_form, "the form should be closed");
        check(host.status == "Pilot ID unchanged", "the status should say the pilot is unchanged");
        check(!std::filesystem::exists(paths.save_path(0)), "no pilot should be written");
    };
    desktop::platform::run_session(std::move(arguments), hooks);
    std::printf("pilot walk: %s\n", ok ? "ok" : "failed");
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::string mode = argc > 1 ? argv[1] : "";
        if (mode == "data" && argc == 3) {
            test_support::GameDataSet set = test_support::GameDataSet::complete();
            set.briefings = true;
            set.desktop = true;
            set.write(std::filesystem::path(argv[2]));
            return 0;
        }
        if (mode == "png" && (argc == 3 || argc == 5)) {
            const core::RgbaImage image = assets::checked_png(argv[2]);
            if (argc == 3) {
                std::printf("%u %u\n", image.width, image.height);
            } else {
                const std::size_t at = 4 * (std::stoul(argv[4]) * image.width + std::stoul(argv[3]));
                std::printf("%u %u %u %u\n", image.pixels[at], image.pixels[at + 1], image.pixels[at + 2],
                            image.pixels[at + 3]);
            }
            return 0;
        }
        if (mode == "walk" && argc == 5) return walk(argv[2], argv[3], argv[4]);
        if (mode == "pilot" && argc == 5) return pilot_walk(argv[2], argv[3], argv[4]);
        std::fprintf(stderr, "usage: desktop_walk data DIR | png FILE [X Y] | walk|pilot DATA PROFILE SHOTS\n");
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "desktop_walk: %s\n", error.what());
        return 1;
    }
}
