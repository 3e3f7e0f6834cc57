// The walk driver: runs the real frame loop on SDL's dummy drivers with a
// fixed clock, pushes scripted events and saves screenshots at named frames.
// Also writes the synthetic data set and reads PNG facts for the scripts.
//   desktop_walk data DIR
//   desktop_walk png FILE [X Y]
//   desktop_walk walk DATA PROFILE SHOTS
//   desktop_walk pilot DATA PROFILE SHOTS
//   desktop_walk menus DATA PROFILE SHOTS
//   desktop_walk screens DATA PROFILE SHOTS [SCALE]
//   desktop_walk win DATA PROFILE SHOTS
//   desktop_walk video-driver  (the driver SDL's video starts on here, or "none")
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include <SDL.h>

#include <fmt/ranges.h>

#include "assets/png.hpp"
#include "desktop/platform/session.hpp"
#include "persistence/atomic_write.hpp"
#include "sound/sound_bank.hpp"
#include "synthetic/game_data_set.hpp"
#include "synthetic/mod_package.hpp"
#include "walk_content.hpp"

namespace {

constexpr std::uint64_t frame_ns = 16666667;

// A run of the desktop on the data's base content, with the per-user
// folders at `paths` and the mods folder under `profile`.
desktop::platform::RunArguments run_arguments(assets::Catalog catalog, content::Registry base,
                                              const persistence::Paths& paths, const std::filesystem::path& profile) {
    return desktop::platform::RunArguments{
        desktop::StartArguments{std::move(catalog), std::move(base), paths, profile / "mods", false},
        std::nullopt, std::nullopt, std::nullopt, std::nullopt, false};
}

// A check that the host shows `screen`.
std::function<bool(const desktop::Host&)> on(desktop::Screen screen) {
    return [screen](const desktop::Host& host) { return host.screen == screen; };
}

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
    desktop::platform::RunArguments arguments =
        run_arguments(std::move(catalog), std::move(base), persistence::Paths::under_profile_root(profile), profile);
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

// A letter key as the keyboard gives it: the key, and its text when SDL's
// text input is on (SDL itself sends the text only then).
void press_letter(SDL_Keycode key, SDL_Scancode scancode, const char* text) {
    push_key(key, scancode, KMOD_NONE);
    if (SDL_IsTextInputActive()) push_text(text);
}

// The pilot form through real events: N opens it, the name and callsign
// arrive as text events (the umlaut is dropped), Return and Tab move on, and
// Escape leaves it with nothing registered. Text input is off but while a
// field of the form takes text, so the N types nothing into it.
int pilot_walk(const std::filesystem::path& data, const std::filesystem::path& profile,
               const std::filesystem::path& shots) {
    assets::Catalog catalog = assets::Catalog::open(data);
    content::Registry base = content::Registry::base(catalog);
    const persistence::Paths paths = persistence::Paths::under_profile_root(profile);
    desktop::platform::RunArguments arguments = run_arguments(std::move(catalog), std::move(base), paths, profile);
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
        if (frame == 6) {
            check(host.screen == desktop::Screen::Title, "the walk should reach the main menu");
            check(!SDL_IsTextInputActive(), "text input should be off on the main menu");
            press_letter(SDLK_n, SDL_SCANCODE_N, "n");
        }
        if (frame == 7) {
            check(host.screen == desktop::Screen::PilotEditor && host.pilot_form && host.pilot_form->creating,
                  "N should open the form for a new pilot");
            check(SDL_IsTextInputActive(), "text input should be on while the name takes text");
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
            check(!SDL_IsTextInputActive(), "text input should be off once no field takes text");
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

// Frames of the capture so far; none when no capture runs.
std::optional<std::size_t> captured_frames(desktop::Host& host) {
    if (!host.audio) return std::nullopt;
    return host.audio->with_mixer([](audio::Mixer& mixer) -> std::optional<std::size_t> {
        if (!mixer.capture) return std::nullopt;
        return mixer.capture->samples.size() / 2;
    });
}

// Waits until no sound plays and the device has mixed a buffer of silence
// since, so that a slow machine's audio thread has caught up with earlier keys.
void wait_for_silence(desktop::Host& host) {
    if (!host.audio) return;
    const auto playing = [&] {
        return host.audio->with_mixer([](audio::Mixer& mixer) {
            return std::any_of(mixer.sample_voices.begin(), mixer.sample_voices.end(), [](const auto& v) { return v; });
        });
    };
    for (int tries = 0; tries < 1000 && playing(); ++tries) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::size_t silent_from = captured_frames(host).value_or(0);
    constexpr std::size_t one_buffer = 4096;
    for (int tries = 0; tries < 1000 && captured_frames(host).value_or(0) < silent_from + one_buffer; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Sounds started together by one key: where the capture stood before the key
// and after the frame that handled it, so the sounds begin in between.
struct Listening {
    std::vector<std::string_view> sounds;
    std::size_t from = 0;
    std::size_t to = 0;
};

// A script of one step a frame from frame `first` on: keys, text and checks
// of what the previous frame left, with screenshots named at the frames
// whose output they keep.
class Script {
public:
    Script(std::uint32_t first, std::uint64_t frame_ns) : frame_(first - 1), frame_ns_(frame_ns) {}

    void key(SDL_Keycode key, SDL_Scancode scancode, int times = 1) {
        for (int i = 0; i < times; ++i) step([=](desktop::Host&) { push_key(key, scancode, KMOD_NONE); });
    }
    // A key whose sounds the capture should hold alone: the key waits, in
    // real time, until the sounds of earlier keys have played out, and the
    // next frame waits until the device has played the key's own.
    void key_heard(SDL_Keycode key, SDL_Scancode scancode, std::vector<std::string_view> sounds) {
        const std::size_t index = listened_.size();
        listened_.push_back(Listening{std::move(sounds)});
        step([=, this](desktop::Host& host) {
            wait_for_silence(host);
            listened_[index].from = captured_frames(host).value_or(0);
            push_key(key, scancode, KMOD_NONE);
        });
        step([=, this](desktop::Host& host) {
            const std::optional<std::size_t> now = captured_frames(host);
            if (!now) return;
            listened_[index].to = *now;
            constexpr std::size_t played_out = 44100;  // longer than any interface sound
            for (int tries = 0; tries < 1000 && captured_frames(host).value_or(0) < *now + played_out; ++tries) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    // A key pressed only while `screen` shows (a movie that may be over).
    void key_on(desktop::Screen screen, SDL_Keycode key, SDL_Scancode scancode) {
        step([=](desktop::Host& host) {
            if (host.screen == screen) push_key(key, scancode, KMOD_NONE);
        });
    }
    void text(std::string typed) {
        step([typed](desktop::Host&) { push_text(typed.c_str()); });
    }
    void quit() {
        step([](desktop::Host&) { push_quit(); });
    }
    void wait(std::uint32_t frames) { frame_ += frames; }
    // The output of the last step's frame, which shows what it did.
    void shot(std::filesystem::path path) { shots_[frame_] = std::move(path); }
    void expect(std::function<bool(const desktop::Host&)> holds, std::string what) {
        step([this, holds = std::move(holds), what = std::move(what)](desktop::Host& host) {
            if (!holds(host)) {
                const std::string_view screen = desktop::screen_name(host.screen);
                fail(fmt::format("{} (screen {}, status \"{}\")", what, screen, host.status));
            }
        });
    }
    void fail(const std::string& what) {
        std::fprintf(stderr, "menus walk: %s\n", what.c_str());
        ok_ = false;
    }

    desktop::platform::WalkHooks hooks() {
        desktop::platform::WalkHooks hooks;
        hooks.frame_ns = frame_ns_;
        hooks.max_frames = frame_ + 50;  // a quit that never arrives still ends the run
        hooks.screenshots = shots_;
        hooks.before_frame = [this](std::uint32_t frame, desktop::Host& host) {
            if (const auto found = steps_.find(frame); found != steps_.end()) found->second(host);
        };
        return hooks;
    }
    const std::vector<Listening>& listened() const { return listened_; }
    bool ok() const { return ok_; }

private:
    void step(std::function<void(desktop::Host&)> action) { steps_[++frame_] = std::move(action); }

    std::uint32_t frame_;
    std::uint64_t frame_ns_;
    std::map<std::uint32_t, std::function<void(desktop::Host&)>> steps_;
    std::map<std::uint32_t, std::filesystem::path> shots_;
    std::vector<Listening> listened_;
    bool ok_ = true;
};

// Interface sounds started together on a fresh mixer with the host's effect
// settings, as the left channel of what it plays.
std::vector<double> rendered(const desktop::Host& host, const std::vector<std::string_view>& sounds) {
    audio::Mixer mixer(44100, host.catalog.named(assets::names::instrument_bank));
    mixer.set_fx_channels(host.config.fx_channels);
    mixer.fx_volume = host.config.fx_volume;
    mixer.music_volume = 0;
    sound::SoundBank bank;
    for (const std::string_view name : sounds) {
        const simulation::SoundEvent event = sound::ui_event(name);
        mixer.sample_inner(bank.original(host.catalog, event.asset), event.pan, event.pitch, event.volume,
                           event.priority, std::nullopt);
    }
    std::vector<double> left;
    std::vector<std::int16_t> buffer(2 * 512);
    while (std::any_of(mixer.sample_voices.begin(), mixer.sample_voices.end(), [](const auto& v) { return v; })) {
        mixer.mix(buffer);
        for (std::size_t i = 0; i < buffer.size(); i += 2) left.push_back(buffer[i]);
    }
    while (!left.empty() && left.back() == 0) left.pop_back();
    return left;
}

// The best normalised correlation of `sound` with the capture's left channel
// starting anywhere in [from, to]; 1 when the capture holds exactly the sound.
double correlation(const std::vector<std::int16_t>& capture, const std::vector<double>& sound, std::size_t from,
                   std::size_t to) {
    double sound_energy = 0;
    for (const double v : sound) sound_energy += v * v;
    double best = 0;
    for (std::size_t at = from; at <= to && 2 * (at + sound.size()) <= capture.size(); ++at) {
        double dot = 0;
        double energy = 0;
        for (std::size_t i = 0; i < sound.size(); ++i) {
            const double v = capture[2 * (at + i)];
            dot += v * sound[i];
            energy += v * v;
        }
        if (energy > 0 && sound_energy > 0) best = std::max(best, dot / std::sqrt(energy * sound_energy));
    }
    return best;
}

// The menus' walk with real events on the base content plus the walk's own
// items and mission: a pilot registered through the form, a purchase the
// credits refuse and one that passes, the SELL list, a package mission flown
// to its report, the way back to the main menu and the pilot loaded again.
// The settings keep the music silent so that the capture holds the
// interface sounds alone.
int menus_walk(const std::filesystem::path& data, const std::filesystem::path& profile,
               const std::filesystem::path& shots) {
    assets::Catalog catalog = assets::Catalog::open(data);
    content::Registry base = content::Registry::base(catalog);
    walk_content::add(base);
    const persistence::Paths paths = persistence::Paths::under_profile_root(profile);
    std::filesystem::create_directories(paths.config);
    persistence::atomic_write(paths.config / "config.toml", "scale = 1\nmusic_volume = 0\n");
    desktop::platform::RunArguments arguments = run_arguments(std::move(catalog), std::move(base), paths, profile);

    using desktop::Screen;
    const auto selected = [](std::string start) {
        return [start](const desktop::Host& host) {
            const std::vector<std::string> rows = host.rows();
            return host.selection < rows.size() && rows[host.selection].starts_with(start);
        };
    };
    const auto status = [](std::string text) {
        return [text](const desktop::Host& host) { return host.status == text; };
    };
    constexpr int to_the_end = 40;  // more than any list here is long: the selection stops on the last row

    constexpr std::uint64_t tenth_second = 100000000;  // a short flight in few frames
    Script script(3, tenth_second);
    script.key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);  // the logos
    script.key(SDLK_RETURN, SDL_SCANCODE_RETURN);  // the introduction
    script.expect(on(Screen::Title), "the introduction should lead to the main menu");
    script.key(SDLK_DOWN, SDL_SCANCODE_DOWN);
    script.expect(selected("New pilot"), "down should select New pilot");
    script.key(SDLK_RETURN, SDL_SCANCODE_RETURN);
    script.expect(on(Screen::PilotEditor), "New pilot should open the form");
    script.text("Ann Example");
    script.key(SDLK_RETURN, SDL_SCANCODE_RETURN);
    script.text("ACE!");
    script.key(SDLK_TAB, SDL_SCANCODE_TAB);
    script.expect(selected("Create pilot and enter hangar"), "Tab should move to the Create row");
    script.key(SDLK_RETURN, SDL_SCANCODE_RETURN);
    script.expect(status("New pilot in slot 0000"), "the pilot should be created in slot 0");

    script.key(SDLK_DOWN, SDL_SCANCODE_DOWN, 2);
    script.key_heard(SDLK_RETURN, SDL_SCANCODE_RETURN, {desktop::sounds::door, desktop::sounds::menu});
    script.expect(on(Screen::Shop), "the hangar's third row should open the supply room");
    script.key(SDLK_DOWN, SDL_SCANCODE_DOWN, to_the_end);
    script.expect(selected("Walk Dear  $20000  x0"), "the last item should be selected");
    script.key_heard(SDLK_RETURN, SDL_SCANCODE_RETURN, {desktop::sounds::warning});
    script.expect(status("not enough credits"), "20000 credits should be refused");
    script.key_heard(SDLK_UP, SDL_SCANCODE_UP, {desktop::sounds::menu});
    script.key_heard(SDLK_RETURN, SDL_SCANCODE_RETURN, {desktop::sounds::bonus, desktop::sounds::menu});
    script.shot(shots / "menus-shop.png");
    script.expect(status("Purchase complete"), "3000 credits should pass");
    script.expect(selected("Walk Cheap  $3000  x1"), "the bought item should stay selected");
    script.key(SDLK_TAB, SDL_SCANCODE_TAB);
    script.shot(shots / "menus-shop-sell.png");
    script.expect(selected("Walk Cheap  $1500  x1"), "Tab should follow the item into the SELL list");
    script.key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
    script.expect(on(Screen::Hangar), "Escape should return to the hangar");

    script.key(SDLK_DOWN, SDL_SCANCODE_DOWN);
    script.key(SDLK_RETURN, SDL_SCANCODE_RETURN);
    script.key(SDLK_DOWN, SDL_SCANCODE_DOWN, to_the_end);
    script.expect(selected("  Drill"), "the package mission should be the last in the list");
    script.key(SDLK_RETURN, SDL_SCANCODE_RETURN);
    script.expect(on(Screen::Flight), "the mission should start");
    script.wait(60);  // 140 ticks: the mission's 40 and its end
    script.shot(shots / "menus-report.png");
    script.expect(on(Screen::Report), "the flight should end on the report");
    script.expect(status("Mission complete - pilot saved"), "the won mission should be saved");

    script.key(SDLK_RETURN, SDL_SCANCODE_RETURN);
    script.expect(on(Screen::Hangar), "the report should return to the hangar");
    script.key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
    script.expect(on(Screen::Title), "Escape should leave the hangar");
    script.key(SDLK_DOWN, SDL_SCANCODE_DOWN, 2);
    script.key(SDLK_RETURN, SDL_SCANCODE_RETURN);
    script.expect(selected("Create new pilot"), "the load list should open");
    script.key(SDLK_DOWN, SDL_SCANCODE_DOWN, 2);
    script.expect(selected("0000: ACE! / Ann Example"), "the saved pilot should be listed");
    script.key(SDLK_RETURN, SDL_SCANCODE_RETURN);
    script.expect(status("Loaded pilot slot 0000"), "the pilot should load");
    script.expect(on(Screen::Hangar), "a loaded pilot should go to the hangar");
    script.quit();

    desktop::platform::WalkHooks hooks = script.hooks();
    hooks.after_loop = [&](desktop::Host& host) {
        // The capture as the WAV file will hold it: each listened key's
        // sounds must be there, right after the key, and nothing else with
        // them; a sound that was not played scores far lower.
        if (!host.audio) return;
        const std::optional<std::vector<std::int16_t>> capture = host.audio->with_mixer(
            [](audio::Mixer& mixer) { return mixer.capture ? std::optional(mixer.capture->samples) : std::nullopt; });
        if (!capture) return;
        constexpr std::size_t late = 2048;  // the device mixes a buffer ahead
        for (const Listening& listening : script.listened()) {
            const std::string names = fmt::format("{}", fmt::join(listening.sounds, "+"));
            const double score =
                correlation(*capture, rendered(host, listening.sounds), listening.from, listening.to + late);
            const double other = correlation(*capture, rendered(host, {legacy_tables::sound_rows.back().name}),
                                             listening.from, listening.to + late);
            std::printf("heard %s at %.2f s: %.3f (a sound not played: %.3f)\n", names.c_str(),
                        static_cast<double>(listening.from) / 44100, score, other);
            if (score < 0.9) script.fail(fmt::format("the capture should hold {} after its key", names));
        }
    };
    desktop::platform::run_session(std::move(arguments), hooks);

    const persistence::Pilot saved = persistence::Pilot::from_json([&] {
        std::ifstream in(paths.save_path(0), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }());
    if (saved.name != "Ann Example" || saved.callsign != "ACE!") script.fail("pilot-0000.json names another pilot");
    if (saved.credits != 7000) script.fail(fmt::format("pilot-0000.json holds {} credits", saved.credits));
    if (saved.item_count(walk_content::cheap_item) != 1) script.fail("pilot-0000.json lacks the bought item");
    if (saved.completed != std::vector<content::ContentId>{walk_content::drill_mission}) {
        script.fail("pilot-0000.json lacks the flown mission");
    }
    const persistence::Config config = persistence::Config::load(paths);
    if (config.difficulty != saved.difficulty || config.music_volume != 0 || config.scale != 1) {
        script.fail("config.toml should keep the walk's settings and the pilot's difficulty");
    }
    std::printf("menus walk: %s\n", script.ok() ? "ok" : "failed");
    return script.ok() ? 0 : 1;
}

// The screens a player meets, each kept as a screenshot for a look: the main
// menu, the hangar, the supply room with an item in the equipment box, the
// mission list with a briefing, the options, the mod manager with a mod's
// dependency and its diagnostics, a flight paused and its report. Two mods
// are installed, the second needing the first; the saved pilot's callsign
// "straße" shows as "STRASSE" on the cards. Scale 2 unless another is given.
int screens_walk(const std::filesystem::path& data, const std::filesystem::path& profile,
                 const std::filesystem::path& shots, std::string_view scale) {
    assets::Catalog catalog = assets::Catalog::open(data);
    content::Registry base = content::Registry::base(catalog);
    walk_content::add(base);
    const persistence::Paths paths = persistence::Paths::under_profile_root(profile);
    synthetic::ModPackage(profile / "mods" / "lights", "lights");
    synthetic::ModPackage(profile / "mods" / "sirens", "sirens")
        .manifest(synthetic::mod_manifest("sirens", "Sirens", "1.2.0", "[dependencies]\nlights = \"^1\"\n"));
    // Scale 2 keeps the walk short under the sanitizers; the window stays 1280 x 720.
    std::filesystem::create_directories(paths.config);
    persistence::atomic_write(paths.config / "config.toml", fmt::format("scale = {}\nmusic_volume = 0\n", scale));
    persistence::Pilot pilot = persistence::Pilot::make_default();
    pilot.name = "Anna Straße-Example of the Northern Wing";
    pilot.callsign = "straße";
    pilot.mission = walk_content::first_base_mission;
    std::filesystem::create_directories(paths.data);
    pilot.save(paths.save_path(0));
    desktop::platform::RunArguments arguments = run_arguments(std::move(catalog), std::move(base), paths, profile);

    using desktop::Screen;
    Script script(3, 100000000);
    // Row `row` of the current menu chosen from the top.
    const auto open_row = [&](int row, Screen screen, const char* why) {
        constexpr int to_the_top = 40;
        script.key(SDLK_UP, SDL_SCANCODE_UP, to_the_top);
        if (row > 0) script.key(SDLK_DOWN, SDL_SCANCODE_DOWN, row);
        script.key(SDLK_RETURN, SDL_SCANCODE_RETURN);
        script.expect(on(screen), why);
    };
    script.key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);  // the logos
    script.key(SDLK_RETURN, SDL_SCANCODE_RETURN);  // the introduction
    script.expect(on(Screen::Title), "the introduction should lead to the main menu");
    script.key(SDLK_DOWN, SDL_SCANCODE_DOWN, 3);
    script.shot(shots / "draw-title.png");
    open_row(0, Screen::Hangar, "the saved pilot should reach the hangar");
    script.key(SDLK_DOWN, SDL_SCANCODE_DOWN, 2);
    script.shot(shots / "draw-hangar.png");
    script.key(SDLK_RETURN, SDL_SCANCODE_RETURN);
    script.expect(on(Screen::Shop), "the supply room should open");
    script.key(SDLK_DOWN, SDL_SCANCODE_DOWN, 2);
    script.shot(shots / "draw-shop.png");
    script.key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
    open_row(1, Screen::MissionSelect, "the mission list should open");
    script.key(SDLK_DOWN, SDL_SCANCODE_DOWN);
    script.shot(shots / "draw-missions.png");
    script.key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
    script.key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
    script.expect(on(Screen::Title), "Escape should lead back to the main menu");
    open_row(3, Screen::Options, "the fourth row should open the options");
    script.key(SDLK_DOWN, SDL_SCANCODE_DOWN, 2);
    script.shot(shots / "draw-options.png");
    script.key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
    open_row(4, Screen::Mods, "the fifth row should open the mod manager");
    script.key(SDLK_DOWN, SDL_SCANCODE_DOWN, 3);
    script.shot(shots / "draw-mods.png");
    script.key(SDLK_d, SDL_SCANCODE_D);
    script.expect(on(Screen::Diagnostics), "D should open the diagnostics");
    script.shot(shots / "draw-diagnostics.png");
    script.key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
    script.key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
    open_row(0, Screen::Hangar, "the first row should return to the hangar");
    open_row(0, Screen::Flight, "Fly mission should start the next mission");
    script.wait(8);
    script.key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
    script.expect(on(Screen::Paused), "Escape should pause the flight");
    script.shot(shots / "draw-paused.png");
    script.key(SDLK_RETURN, SDL_SCANCODE_RETURN);
    script.expect(on(Screen::Flight), "Resume should go back to the flight");
    script.wait(60);  // the mission's 40 ticks and its end
    script.key_on(Screen::Movie, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);  // the landing movie, if still playing
    script.wait(2);
    script.expect(on(Screen::Report), "the flight should end on its report");
    script.shot(shots / "draw-report.png");
    script.quit();
    desktop::platform::run_session(std::move(arguments), script.hooks());
    std::printf("screens walk: %s\n", script.ok() ? "ok" : "failed");
    return script.ok() ? 0 : 1;
}

// Holds a key down for the frames to come, or lets it go. SDL has no call
// that presses a key on the dummy driver: pushed events reach the menus, but
// the flight samples the keyboard's state, which only a video driver sets.
void hold_key(SDL_Scancode key, bool held) {
    int count = 0;
    auto* state = const_cast<Uint8*>(SDL_GetKeyboardState(&count));
    if (key < count) state[key] = held ? 1 : 0;
}

// A new Training pilot wins the first mission of the synthetic campaign in
// the window, holding the fire key and nothing else: the report after the
// landing movie, the pilot file with the mission's credits and the
// campaign moved on, and the mission list marking the mission as flown.
int win_walk(const std::filesystem::path& data, const std::filesystem::path& profile,
             const std::filesystem::path& shots) {
    assets::Catalog catalog = assets::Catalog::open(data);
    content::Registry base = content::Registry::base(catalog);
    const persistence::Paths paths = persistence::Paths::under_profile_root(profile);
    std::filesystem::create_directories(paths.config);
    persistence::atomic_write(paths.config / "config.toml", "scale = 1\nmusic_volume = 0\ndifficulty = 0\n");
    // As the pilot form makes a Training pilot.
    constexpr std::uint32_t starting_credits = 10000;
    persistence::Pilot pilot = persistence::Pilot::make_default();
    pilot.name = "Walk Winner";
    pilot.callsign = "WIN";
    pilot.credits = starting_credits;
    pilot.difficulty = 0;
    pilot.inventory[content::ContentId("base:energy")] = 75;
    persistence::LegacyProgress progress;
    progress.training = true;
    pilot.legacy_progress = progress;
    std::filesystem::create_directories(paths.data);
    pilot.save(paths.save_path(0));
    desktop::platform::RunArguments arguments = run_arguments(std::move(catalog), std::move(base), paths, profile);

    using desktop::Screen;
    const content::ContentId first("base:sector_1_wave_1");
    const content::ContentId second("base:sector_1_wave_2");
    // A quarter of a second a frame: about six ticks, so the 500 ticks of
    // the first mission pass in well under 150 frames.
    constexpr std::uint64_t quarter_second = 250000000;
    constexpr std::uint32_t flight_frames = 150;
    Script script(3, quarter_second);
    script.key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);  // the logos
    script.key(SDLK_RETURN, SDL_SCANCODE_RETURN);  // the introduction
    script.expect(on(Screen::Title), "the introduction should lead to the main menu");
    script.key(SDLK_RETURN, SDL_SCANCODE_RETURN);
    script.expect(on(Screen::Hangar), "the saved pilot should reach the hangar");
    script.key(SDLK_RETURN, SDL_SCANCODE_RETURN);
    script.expect(on(Screen::Flight), "Fly mission should start the first mission");
    script.wait(flight_frames);
    script.key_on(Screen::Movie, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);  // the landing movie, if still playing
    script.wait(2);
    script.expect(on(Screen::Report), "the flight should end on its report");
    script.expect([](const desktop::Host& host) { return host.status == "Mission complete - pilot saved"; },
                  "the report should tell of the won mission");
    script.shot(shots / "win-report.png");
    script.key(SDLK_RETURN, SDL_SCANCODE_RETURN);
    script.expect(on(Screen::Hangar), "the report should return to the hangar");
    script.key(SDLK_UP, SDL_SCANCODE_UP, 10);
    script.key(SDLK_DOWN, SDL_SCANCODE_DOWN);
    script.key(SDLK_RETURN, SDL_SCANCODE_RETURN);
    script.expect(on(Screen::MissionSelect), "Select mission should open the mission list");
    script.expect(
        [](const desktop::Host& host) {
            const std::vector<std::string> rows = host.rows();
            return rows.size() >= 2 && rows[0] == "+ Sector 1 / Wave 1" && rows[1] == "  Sector 1 / Wave 2";
        },
        "the list should mark the first mission as flown, and not the second");
    script.shot(shots / "win-missions.png");
    script.quit();

    desktop::platform::WalkHooks hooks = script.hooks();
    const auto scripted = hooks.before_frame;
    hooks.before_frame = [&](std::uint32_t frame, desktop::Host& host) {
        // The fire key is down while the ship flies, up everywhere else.
        hold_key(SDL_SCANCODE_LCTRL, host.screen == Screen::Flight);
        scripted(frame, host);
    };
    desktop::platform::run_session(std::move(arguments), hooks);

    const persistence::Pilot saved = persistence::Pilot::from_json([&] {
        std::ifstream in(paths.save_path(0), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }());
    std::printf("win walk: pilot-0000.json holds %u credits\n", saved.credits);
    // Every enemy of the first mission that crosses the ship's line pays.
    if (saved.credits < starting_credits + 10000) script.fail("the won mission should have paid its bounties");
    if (saved.completed != std::vector<content::ContentId>{first}) script.fail("the file should list the won mission");
    if (saved.mission != second) script.fail("the next mission should be the second wave");
    if (!saved.legacy_progress || saved.legacy_progress->waves[0] != 1 || saved.legacy_progress->sector != 0) {
        script.fail("the campaign should count one wave of the first sector");
    }
    std::printf("win walk: %s\n", script.ok() ? "ok" : "failed");
    return script.ok() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::string mode = argc > 1 ? argv[1] : "";
        if (mode == "data" && argc == 3) {
            synthetic::GameDataSet set = synthetic::GameDataSet::complete();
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
        if (mode == "video-driver" && argc == 2) {
            const bool started = SDL_Init(SDL_INIT_VIDEO) == 0;
            const char* driver = started ? SDL_GetCurrentVideoDriver() : nullptr;
            std::printf("%s\n", driver != nullptr ? driver : "none");
            SDL_Quit();
            return 0;
        }
        if (mode == "walk" && argc == 5) return walk(argv[2], argv[3], argv[4]);
        if (mode == "pilot" && argc == 5) return pilot_walk(argv[2], argv[3], argv[4]);
        if (mode == "menus" && argc == 5) return menus_walk(argv[2], argv[3], argv[4]);
        if (mode == "win" && argc == 5) return win_walk(argv[2], argv[3], argv[4]);
        if (mode == "screens" && (argc == 5 || argc == 6)) {
            return screens_walk(argv[2], argv[3], argv[4], argc == 6 ? argv[5] : "2");
        }
        std::fprintf(stderr,
                     "usage: desktop_walk data DIR | png FILE [X Y] | walk|pilot|menus|win DATA PROFILE SHOTS"
                     " | screens DATA PROFILE SHOTS [SCALE] | video-driver\n");
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "desktop_walk: %s\n", error.what());
        return 1;
    }
}
