/*
 * Runs a desktop session on SDL: builds the host, opens video, a controller and audio, then loops
 * over frames until a quit request or a frame limit. Each frame polls events into `FrameRequests`,
 * applies controller, text-input and display changes, advances the host by the elapsed time,
 * pushes the volume settings to the mixer, then draws, uploads and presents the frame and takes
 * any screenshots due. After the loop it flushes the sprite cache, prints the benchmark, saves the
 * config outside smoke runs and writes any audio capture. `Platform` owns every SDL object, and
 * `AppliedDisplay` remembers the window settings last applied.
 */
#include "desktop/platform/session.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "assets/catalog_names.hpp"
#include "desktop/host/shell.hpp"
#include "desktop/platform/audio_output.hpp"
#include "desktop/platform/sdl_objects.hpp"
#include "desktop/platform/translate.hpp"

namespace desktop::platform {

namespace {

constexpr const char* window_title = "MorvayPlimsen - Vesk";
using Clock = std::chrono::steady_clock;

// Steady-clock nanoseconds, used as frame timestamps for `elapsed_ns`.
std::int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

double ms_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

// A 32-bit RGBA texture, writable by locking, sized in pixels; an SDL failure throws.
Texture streaming_texture(SDL_Renderer* renderer, std::size_t width, std::size_t height) {
    Texture texture(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING,
                                      static_cast<int>(width), static_cast<int>(height)));
    if (!texture) sdl_failed();
    return texture;
}

// Starts at all zeros, and `apply_display` compares the config against it.
struct AppliedDisplay {
    std::uint64_t scale = 0;
    bool fullscreen = false;
    bool borderless = false;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const AppliedDisplay&, const AppliedDisplay&) = default;
};

// Everything of SDL the run owns; members are let go of bottom to top, SDL
// itself last.
struct Platform {
    SdlLibrary library;
    Window window;
    Renderer renderer;
    Texture sidebars;
    Texture game;
    Controller controller;
    // Mirrors whether SDL text input is on, so start or stop is called only when the wanted state
    // changes.
    bool text_input = false;
    AppliedDisplay applied;
};

// Closes the current controller first; if no joystick opens as a game controller, none stays open.
// A negative count from SDL is treated as zero.
void open_first_controller(Platform& platform) {
    platform.controller.reset();
    const int count = std::max(SDL_NumJoysticks(), 0);
    for (int i = 0; i < count; ++i) {
        if (!SDL_IsGameController(i)) continue;
        if (SDL_GameController* controller = SDL_GameControllerOpen(i)) {
            platform.controller.reset(controller);
            return;
        }
    }
}

void set_up_video(Platform& platform, const Host& host) {
    // A failing video start is thrown as `no_display`; the chosen driver is then checked against
    // any driver named through SDL's hint.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) throw no_display(SDL_GetError());
    const char* chosen = SDL_GetCurrentVideoDriver();
    const char* named = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    check_video_driver(chosen != nullptr ? chosen : "",
                       named != nullptr ? std::optional<std::string>(named) : std::nullopt);
    const int width = static_cast<int>(host.config.width);
    const int height = static_cast<int>(host.config.height);
    platform.window.reset(SDL_CreateWindow(window_title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                           SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
    if (!platform.window) sdl_failed();
    // An accelerated renderer with vsync is tried first.
    platform.renderer.reset(
        SDL_CreateRenderer(platform.window.get(), -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC));
    if (!platform.renderer) {
        // A plain window on the software renderer; the first window goes
        // before the second is made.
        platform.window.reset();
        platform.window.reset(SDL_CreateWindow(window_title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width,
                                               height, SDL_WINDOW_RESIZABLE));
        if (!platform.window) sdl_failed();
        platform.renderer.reset(SDL_CreateRenderer(platform.window.get(), -1, SDL_RENDERER_SOFTWARE));
        if (!platform.renderer) sdl_failed();
    }
    // SDL turns text input on when its video starts; the frame loop starts
    // it only while a pilot form's field takes text, so it begins off, or the
    // N that opens the form would type an "n" into it.
    SDL_StopTextInput();
    platform.text_input = false;
    // The game texture is 320 by 200 times the scale: scale 3 gives 960 by 600.
    platform.game = streaming_texture(platform.renderer.get(), 320 * host.config.scale, 200 * host.config.scale);
    // Unlike audio, a failing controller subsystem ends the set-up.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) sdl_failed();
    open_first_controller(platform);
}

// The sidebars texture, made the first time a frame shows it: menus and
// movies never do, so a run that shows neither a flight nor its sidebars
// never resizes the artwork for them.
SDL_Texture* sidebars_texture(Platform& platform, const Host& host) {
    if (platform.sidebars) return platform.sidebars.get();
    const core::RgbaImage sidebars = host.menu_art.sidebars();
    Texture texture(SDL_CreateTexture(platform.renderer.get(), SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC,
                                      static_cast<int>(sidebars.width), static_cast<int>(sidebars.height)));
    if (!texture) sdl_failed();
    if (SDL_UpdateTexture(texture.get(), nullptr, sidebars.pixels.data(), static_cast<int>(4 * sidebars.width)) != 0) {
        sdl_failed();
    }
    platform.sidebars = std::move(texture);
    return platform.sidebars.get();
}

// Audio steps of the set-up: the subsystem, the instrument bank, the device
// owning its mixer, the sounds, the mixer settings and the capture.
void set_up_audio(Host& host, const std::optional<std::string>& capture_path) {
    // Each step that fails only sets the status and returns, so the run continues without sound.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        host.status = fmt::format("Audio unavailable: {}", SDL_GetError());
        return;
    }
    const std::vector<std::uint8_t> bank = host.catalog.named(assets::names::instrument_bank);
    std::unique_ptr<audio::Mixer> mixer;
    try {
        // The mixer runs at the same 44100 Hz the device asks for.
        mixer = std::make_unique<audio::Mixer>(44100, bank);
    } catch (const core::Error& error) {
        host.status = fmt::format("Audio unavailable: {}", error.what());
        return;
    }
    std::unique_ptr<AudioDevice> device;
    try {
        device = open_audio_output(std::move(mixer));
    } catch (const core::Error& error) {
        host.status = fmt::format("Audio unavailable: {}", error.what());
        return;
    }
    std::optional<std::uint32_t> seconds;
    // The capture length is read only when a capture path is set.
    if (capture_path) seconds = capture_seconds(environment("MORVAY_AUDIO_CAPTURE_SECONDS"));
    connect_audio(host, std::move(device), seconds);
    // The device opens paused; playback starts only after `connect_audio` has taken it.
    set_audio_paused(*host.audio, false);
}

void apply_display(Platform& platform, Host& host) {
    const persistence::Config& config = host.config;
    const AppliedDisplay wanted{config.scale, config.fullscreen, config.borderless, config.width, config.height};
    // A scale change recreates the game texture before the equality test; the window calls below
    // then run too.
    if (wanted.scale != platform.applied.scale) {
        platform.game = streaming_texture(platform.renderer.get(), 320 * wanted.scale, 200 * wanted.scale);
    }
    if (wanted == platform.applied) return;
    SDL_Window* window = platform.window.get();
    // A failed fullscreen switch is reported in the status, and the other settings are still
    // applied.
    if (SDL_SetWindowFullscreen(window, wanted.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        host.status = SDL_GetError();
    }
    SDL_SetWindowBordered(window, wanted.borderless ? SDL_FALSE : SDL_TRUE);
    constexpr std::uint32_t int_max = static_cast<std::uint32_t>(std::numeric_limits<int>::max());
    // The size is set only when windowed, and only when both values fit in an `int`.
    if (!wanted.fullscreen && wanted.width <= int_max && wanted.height <= int_max) {
        SDL_SetWindowSize(window, static_cast<int>(wanted.width), static_cast<int>(wanted.height));
    }
    platform.applied = wanted;
}

DeviceState read_devices(const Platform& platform) {
    DeviceState devices;
    int keys = 0;
    const Uint8* keyboard = SDL_GetKeyboardState(&keys);
    // SDL owns the key array; the span reads SDL's current state and is not a copy.
    devices.keyboard = std::span<const std::uint8_t>(keyboard, static_cast<std::size_t>(std::max(keys, 0)));
    SDL_GetWindowSize(platform.window.get(), &devices.window_width, &devices.window_height);
    const Uint32 buttons = SDL_GetMouseState(&devices.mouse_x, &devices.mouse_y);
    devices.mouse_left = (buttons & SDL_BUTTON(SDL_BUTTON_LEFT)) != 0;
    devices.mouse_right = (buttons & SDL_BUTTON(SDL_BUTTON_RIGHT)) != 0;
    // Controller state is filled only while a controller is open.
    if (SDL_GameController* pad = platform.controller.get()) {
        const auto held = [pad](SDL_GameControllerButton b) { return SDL_GameControllerGetButton(pad, b) != 0; };
        devices.controller = ControllerState{
            SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX), SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY),
            held(SDL_CONTROLLER_BUTTON_DPAD_UP), held(SDL_CONTROLLER_BUTTON_DPAD_DOWN),
            held(SDL_CONTROLLER_BUTTON_DPAD_LEFT), held(SDL_CONTROLLER_BUTTON_DPAD_RIGHT),
            held(SDL_CONTROLLER_BUTTON_A), held(SDL_CONTROLLER_BUTTON_B)};
    }
    return devices;
}

void handle_controllers(Platform& platform, const FrameRequests& requests) {
    for (const ControllerAdded& added : requests.added) {
        // Each added controller replaces the open one, so the last one added in a frame wins; an
        // open that fails leaves none.
        platform.controller.reset(SDL_GameControllerOpen(added.joystick_index));
    }
    for (const ControllerRemoved& removed : requests.removed) {
        SDL_GameController* open = platform.controller.get();
        if (open == nullptr) continue;
        // Removing the open controller falls back to the first one still available; removing any
        // other does nothing.
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(open)) == removed.instance) {
            open_first_controller(platform);
        }
    }
}

void save_output(SDL_Renderer* renderer, const std::filesystem::path& path) {
    // The path is checked before any pixels are read.
    check_screenshot_path(path);
    int width = 0;
    int height = 0;
    // Reads the whole renderer output, sidebars included, as drawn before it is presented.
    if (SDL_GetRendererOutputSize(renderer, &width, &height) != 0) sdl_failed();
    core::RgbaImage image{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), {}};
    image.pixels.resize(4 * static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ABGR8888, image.pixels.data(), 4 * width) != 0) {
        sdl_failed();
    }
    write_screenshot(path, image);
}

// Uploads the frame and places it in the window with the sidebars.
void present(Platform& platform, Host& host, const render::Canvas& canvas) {
    SDL_Renderer* renderer = platform.renderer.get();
    int texture_width = 0;
    int texture_height = 0;
    if (SDL_QueryTexture(platform.game.get(), nullptr, nullptr, &texture_width, &texture_height) != 0) sdl_failed();
    // The texture is remade whenever the canvas size differs, whatever the configured scale.
    if (static_cast<std::size_t>(texture_width) != canvas.width() ||
        static_cast<std::size_t>(texture_height) != canvas.height()) {
        platform.game = streaming_texture(renderer, canvas.width(), canvas.height());
    }
    // The frame is converted straight into the texture's storage.
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(platform.game.get(), nullptr, &pixels, &pitch) != 0) sdl_failed();
    try {
        host.present_into(canvas, static_cast<std::uint8_t*>(pixels), static_cast<std::size_t>(pitch));
    } catch (...) {
        SDL_UnlockTexture(platform.game.get());
        throw;
    }
    SDL_UnlockTexture(platform.game.get());
    int width = 0;
    int height = 0;
    if (SDL_GetRendererOutputSize(renderer, &width, &height) != 0) sdl_failed();
    // Black fills whatever the game viewport and sidebars leave uncovered.
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    const Rect rect = presentation_viewport(host, width, height);
    if (shows_sidebars(host, rect, width, height)) {
        if (SDL_RenderCopy(renderer, sidebars_texture(platform, host), nullptr, nullptr) != 0) sdl_failed();
        // The divider lines sit one pixel outside each side of the game area, and only when there
        // is a column to its left.
        if (rect.x >= 1) {
            const auto [r, g, b] = sidebar_line_colour;
            SDL_SetRenderDrawColor(renderer, r, g, b, 255);
            if (SDL_RenderDrawLine(renderer, rect.x - 1, 0, rect.x - 1, height) != 0) sdl_failed();
            if (SDL_RenderDrawLine(renderer, rect.x + rect.width, 0, rect.x + rect.width, height) != 0) sdl_failed();
        }
    }
    const SDL_Rect target{rect.x, rect.y, rect.width, rect.height};
    if (SDL_RenderCopy(renderer, platform.game.get(), nullptr, &target) != 0) sdl_failed();
}

}  // namespace

void run_session(RunArguments arguments, const WalkHooks& hooks) {
    const auto start_instant = Clock::now();
    const std::optional<std::uint32_t> smoke = arguments.smoke_frames;
    // Declared before the host so that SDL quits after the host's audio
    // device has closed, on every path out.
    std::optional<Platform> platform;
    Host host = Host::create(std::move(arguments.start));
    // The first screen is chosen before any SDL object exists.
    begin_first_screen(host, arguments.preview_mission, arguments.preview_cinematic, smoke.has_value());

    platform.emplace();
    set_up_video(*platform, host);
    const std::optional<std::string> capture_path = environment("MORVAY_AUDIO_CAPTURE");
    set_up_audio(host, capture_path);
    start_music(host);
    const double startup_ms = ms_between(start_instant, Clock::now());

    std::vector<double> work_samples;
    std::vector<double> frame_samples;
    std::uint32_t presented = 0;
    std::int64_t last_frame = now_ns();
    bool quit = false;
    while (!quit) {
        const auto frame_start = Clock::now();
        const std::uint32_t frame_number = presented + 1;
        if (hooks.before_frame) hooks.before_frame(frame_number, host);
        FrameRequests requests;
        int window_width = 0;
        int window_height = 0;
        // Read once before the events, so every event of the frame is dispatched against the same
        // window size.
        SDL_GetWindowSize(platform->window.get(), &window_width, &window_height);
        SDL_Event sdl_event;
        while (SDL_PollEvent(&sdl_event) != 0) {
            if (const auto event = translate(sdl_event)) {
                dispatch(host, *event, requests, window_width, window_height);
            }
        }
        quit = requests.quit;
        handle_controllers(*platform, requests);
        const bool text = wants_text_input(host);
        if (text != platform->text_input) {
            text ? SDL_StartTextInput() : SDL_StopTextInput();
            platform->text_input = text;
        }
        apply_display(*platform, host);

        const std::int64_t now = now_ns();
        std::uint64_t elapsed = elapsed_ns(last_frame, now);
        // Smoke runs use a fixed frame time, and a hook's frame time overrides both.
        if (smoke) elapsed = smoke_frame_ns;
        if (hooks.frame_ns) elapsed = *hooks.frame_ns;

        simulation::Input input =
            sample_input(host, read_devices(*platform), smoke.has_value(), requests.cycle, requests.bomb);
        try {
            // A failing update pauses instead of ending the run. Leaving the Mods screen keeps its
            // row in `mod_selection` first.
            host.update(input, elapsed);
        } catch (const core::Error& error) {
            host.status = fmt::format("Mission paused: {}", error.what());
            if (host.screen == Screen::Mods) host.mod_selection = host.selection;
            host.screen = Screen::Paused;
            host.selection = 0;
        }
        if (host.audio) {
            // The config's channel count and volumes reach the mixer every frame through
            // `with_mixer`.
            host.audio->with_mixer([&](audio::Mixer& mixer) {
                mixer.set_fx_channels(host.config.fx_channels);
                mixer.music_volume = host.config.music_volume;
                mixer.fx_volume = host.config.fx_volume;
            });
        }

        const render::Canvas canvas = host.draw();
        present(*platform, host, canvas);
        // The loop ends once `presented` reaches the smoke count, so this saves exactly one frame:
        // with a count of 5, frame 5 is saved and the loop stops.
        if (smoke && arguments.screenshot && frame_number >= *smoke) {
            save_output(platform->renderer.get(), *arguments.screenshot);
        }
        if (const auto named = hooks.screenshots.find(frame_number); named != hooks.screenshots.end()) {
            save_output(platform->renderer.get(), named->second);
        }
        // Work time stops before `SDL_RenderPresent`, which can wait for vsync; frame time
        // includes it.
        const auto work_end = Clock::now();
        SDL_RenderPresent(platform->renderer.get());
        const auto frame_end = Clock::now();

        // `keeps_sample` picks which presented frames are counted.
        if (arguments.benchmark && keeps_sample(presented, smoke)) {
            work_samples.push_back(ms_between(frame_start, work_end));
            frame_samples.push_back(ms_between(frame_start, frame_end));
        }
        ++presented;
        if (smoke) {
            if (presented >= *smoke) quit = true;
            // Each smoke frame sleeps 1 ms.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (hooks.max_frames && presented >= *hooks.max_frames) quit = true;
        // `now` was sampled before the update, so the next elapsed time runs between the two
        // frames' timestamps.
        last_frame = now;
    }
    // The sprite files the frames handed over are written, or their failure told.
    host.sprite_cache.flush();
    // The cache is flushed first, so a failure in that write can still be told.
    host.tell_sprite_cache_failure();
    if (hooks.after_loop) hooks.after_loop(host);

    if (arguments.benchmark && !work_samples.empty()) {
        int width = 0;
        int height = 0;
        // Reports the renderer's name and output size with the configured scale and the collected
        // samples.
        if (SDL_GetRendererOutputSize(platform->renderer.get(), &width, &height) != 0) sdl_failed();
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(platform->renderer.get(), &info);
        const std::string line = benchmark_line(BenchmarkFigures{info.name != nullptr ? info.name : "", width, height,
                                                                 host.config.scale, host.config.hd_mode, startup_ms,
                                                                 std::move(work_samples), std::move(frame_samples)});
        std::fputs((line + "\n").c_str(), stdout);
    }
    // Smoke runs never save the config.
    if (!smoke) host.config.save(host.paths);
    if (capture_path) {
        // Playback is paused before the capture is written.
        if (host.audio) set_audio_paused(*host.audio, true);
        const std::string line = write_capture(host, *capture_path);
        std::fputs((line + "\n").c_str(), stdout);
    }
    // Both printed lines go to stdout and are flushed before the session returns.
    std::fflush(stdout);
}

}  // namespace desktop::platform
