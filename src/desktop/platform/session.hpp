#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include "desktop/host/host.hpp"
#include "desktop/run.hpp"

// The run of the desktop: SDL set-up, the frame loop and the exit. Tests
// drive it through the hooks (a fixed clock, events pushed before a frame,
// screenshots at named frames); `desktop::run` passes none. No SDL header
// here: desktop::run, outside the module, includes this one.
namespace desktop::platform {

struct RunArguments {
    StartArguments start;
    std::optional<std::uint32_t> smoke_frames;
    std::optional<std::filesystem::path> screenshot;
    std::optional<content::ContentId> preview_mission;
    std::optional<PreviewCinematic> preview_cinematic;
    bool benchmark = false;
};

struct WalkHooks {
    // Every frame counts this many nanoseconds instead of the clock's.
    std::optional<std::uint64_t> frame_ns;
    // Called at the start of frame `frame` (from 1), before the events are
    // polled: a test pushes its events here.
    std::function<void(std::uint32_t frame, Host& host)> before_frame;
    // The presented output of frame `frame` (from 1) saved as PNG.
    std::map<std::uint32_t, std::filesystem::path> screenshots;
    // Ends the loop after this many frames.
    std::optional<std::uint32_t> max_frames;
    // Sees the host once the loop has ended, before the exit sequence.
    std::function<void(Host& host)> after_loop;
};

void run_session(RunArguments arguments, const WalkHooks& hooks);

// The entry of the platform module: run_session without hooks, under a name
// that dlsym finds. desktop::run calls it.
using SessionEntry = void(RunArguments& arguments);
inline constexpr const char* session_entry_name = "morvay_vesk_desktop_session";

}  // namespace desktop::platform

extern "C" desktop::platform::SessionEntry morvay_vesk_desktop_session;
