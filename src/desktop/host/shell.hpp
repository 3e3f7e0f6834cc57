#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/error.hpp"
#include "core/rgba_image.hpp"
#include "desktop/host/host.hpp"
#include "desktop/run.hpp"

// The SDL-free half of the desktop shell: what the platform layer's start,
// frame loop and exit call on the host, written so that tests run it as
// tables without a window.
namespace desktop {

// ---- Start-up ---------------------------------------------------------------

// The eleven shade maps of a palette: darken by 9 and 6, brighten by 9, then
// the ramp brightening by 16, 14, ..., 2 (nearest by the sum of absolute
// 6-bit differences, the higher index on ties).
render::ShadeTable shade_map(const assets::Palette& palette, std::int32_t step);

// The preview options of a run, handled after the host is built: a smoke
// run's preview pilot and mission, a preview movie, or the introduction.
void begin_first_screen(Host& host, const std::optional<content::ContentId>& preview_mission,
                        const std::optional<PreviewCinematic>& preview_cinematic, bool smoke);

// The error of a run with no display to show its window on: how to go on,
// with `cause` (what SDL said or chose) inside.
core::Error no_display(std::string cause);

// Refuses, with no_display, a video driver that shows nothing (SDL's
// offscreen, dummy and evdev) unless `named`, the text of SDL_VIDEODRIVER
// (driver names, comma-separated), names it: a window nobody sees would run
// for ever while the player sees nothing.
void check_video_driver(std::string_view chosen, const std::optional<std::string>& named);

// The capture length from "MORVAY_AUDIO_CAPTURE_SECONDS" (absent or not
// UTF-8: 15).
std::uint32_t capture_seconds(const std::optional<std::string>& value);

// Hands the host its audio device: preloads the game sounds, sets the mixer
// from the settings and starts a capture when one is asked for.
void connect_audio(Host& host, std::unique_ptr<AudioDevice> device, std::optional<std::uint32_t> capture_seconds);

// The music of the start: the wish of a movie or mission that started, else
// the main-menu score when no movie plays.
void start_music(Host& host);

// ---- Events --------------------------------------------------------------------

struct KeyEvent {
    std::optional<KeyCode> code;           // none: SDL gave no key code
    std::optional<std::uint32_t> scancode;  // none: SDL gave no scancode
    bool repeat = false;
    bool alt = false;  // Left or Right Alt held
};
struct QuitEvent {};
struct TextEvent {
    std::string text;
};
struct MouseButtonEvent {
    std::int32_t x = 0;  // window coordinates
    std::int32_t y = 0;
};
struct WheelEvent {
    std::int32_t vertical = 0;
};
// Game-controller buttons in SDL's numbering.
enum class Button : std::uint8_t {
    A, B, X, Y, Back, Guide, Start, LeftStick, RightStick, LeftShoulder, RightShoulder,
    DpadUp, DpadDown, DpadLeft, DpadRight, Other,
};
struct ButtonEvent {
    Button button = Button::Other;
};
struct ControllerAdded {
    std::int32_t joystick_index = 0;
};
struct ControllerRemoved {
    std::int32_t instance = 0;
};
using Event = std::variant<QuitEvent, KeyEvent, TextEvent, MouseButtonEvent, WheelEvent, ButtonEvent,
                           ControllerAdded, ControllerRemoved>;

// What one frame's events asked of the loop beyond the host's verbs.
struct FrameRequests {
    bool quit = false;
    bool cycle = false;  // this frame's press latches
    bool bomb = false;
    std::vector<ControllerAdded> added;
    std::vector<ControllerRemoved> removed;
};

// The event table: turns one event into host verbs. `window_width` and
// `window_height` place mouse clicks. Errors of the verbs go to the status
// line as the table says; nothing is thrown.
void dispatch(Host& host, const Event& event, FrameRequests& requests, std::int32_t window_width,
              std::int32_t window_height);

// Whether SDL text input should be on.
bool wants_text_input(const Host& host);

// ---- Input sampling ------------------------------------------------------------------

struct ControllerState {
    std::int32_t axis_x = 0;
    std::int32_t axis_y = 0;
    bool up = false, down = false, left = false, right = false;
    bool a = false, b = false;
};

// What the platform read of the devices after this frame's events.
struct DeviceState {
    std::span<const std::uint8_t> keyboard;  // one byte per scancode
    std::int32_t window_width = 0;
    std::int32_t window_height = 0;
    std::int32_t mouse_x = 0;
    std::int32_t mouse_y = 0;
    bool mouse_left = false;
    bool mouse_right = false;
    std::optional<ControllerState> controller;
};

simulation::Input sample_input(const Host& host, const DeviceState& devices, bool smoke, bool cycle, bool bomb);

// ---- Mission ticks -------------------------------------------------------------------

// Follows the HUD's warning, blink and detector state to the world's tick
// (a world whose tick is below the one followed counts as new).
void follow_hud(Host& host, const simulation::World& world);

// ---- Frame timing and the benchmark ----------------------------------------------------

inline constexpr std::uint64_t smoke_frame_ns = 16666667;
inline constexpr std::uint64_t max_frame_ns = 250000000;

// Nanoseconds between two readings of a monotonic clock, capped at 250 ms
// (0 when the clock went backwards).
std::uint64_t elapsed_ns(std::int64_t previous, std::int64_t now);

// Of sorted samples: index ((n - 1) * percent) / 100.
double percentile(const std::vector<double>& sorted, std::uint32_t percent);

struct BenchmarkFigures {
    std::string renderer;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint64_t scale = 0;
    bool hd = false;
    double startup_ms = 0;
    std::vector<double> work;
    std::vector<double> frame;
};
// The report line, without its line feed; sorts the samples.
std::string benchmark_line(BenchmarkFigures figures);

// Whether a frame's times are kept: from the sixth presented frame on, never
// the last frame of a smoke run. `count` is the number presented before this one.
bool keeps_sample(std::uint32_t count, std::optional<std::uint32_t> smoke_frames);

// ---- Presentation -------------------------------------------------------------------------

// The game palette with the flight's animated entries at world tick `tick`.
assets::Palette flight_palette(const assets::Palette& game, std::uint64_t tick, bool palette_blue);

// Whether the sidebars go around the frame this time.
bool shows_sidebars(const Host& host, const Rect& rect, std::int32_t width, std::int32_t height);

inline constexpr std::array<std::uint8_t, 3> sidebar_line_colour = {65, 54, 39};

// Refuses a screenshot path that does not end in png (any case).
void check_screenshot_path(const std::filesystem::path& path);

// Writes the output as a PNG screenshot, through the atomic write; a failure
// reads "could not write screenshot {path}: {the system's reason}".
void write_screenshot(const std::filesystem::path& path, const core::RgbaImage& image);

// ---- Exit ---------------------------------------------------------------------------------

// Takes the capture out of the mixer, writes it as WAV and returns the report
// line (without its line feed).
std::string write_capture(Host& host, const std::filesystem::path& path);

}  // namespace desktop
