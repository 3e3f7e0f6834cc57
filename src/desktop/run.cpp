// desktop::run loads the platform layer, the only code that uses SDL, as a
// module when the window is about to open. Linking SDL into the program
// would map its whole tree of libraries (X11, Wayland, PulseAudio, ALSA and
// more) into every process, which doubled the start of a tool or headless
// run that never opens a window. The module's calls into the host resolve
// to the executable, which exports its symbols for it.
#include "desktop/run.hpp"

#include <dlfcn.h>

#include <system_error>

#include "core/error.hpp"
#include "desktop/platform/session.hpp"

namespace desktop {

namespace {

// The module sits beside the executable, in the build tree as installed.
std::filesystem::path module_path() {
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) throw core::Error(ec.message()).context("cannot find the program's own folder");
    return program.parent_path() / MV_DESKTOP_MODULE;
}

}  // namespace

void run(assets::Catalog catalog, content::Registry base_registry, persistence::Paths paths,
         std::filesystem::path mods_directory, std::optional<std::uint32_t> smoke_frames,
         std::optional<std::filesystem::path> screenshot, std::optional<content::ContentId> preview_mission,
         std::optional<PreviewCinematic> preview_cinematic, bool benchmark) {
    const std::filesystem::path module = module_path();
    // Never closed: SDL's drivers may leave threads and handlers behind that
    // must find their code until the process ends.
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // The loader's text names the module's path.
        throw core::Error(dlerror()).context("cannot load the desktop module");
    }
    auto* session = reinterpret_cast<platform::SessionEntry*>(dlsym(handle, platform::session_entry_name));
    if (session == nullptr) {
        throw core::Error::format("cannot load the desktop module {}: it has no {}", module.string(),
                                  platform::session_entry_name);
    }
    const bool smoke = smoke_frames.has_value();
    platform::RunArguments arguments{
        StartArguments{std::move(catalog), std::move(base_registry), std::move(paths), std::move(mods_directory),
                       smoke},
        smoke_frames, std::move(screenshot), std::move(preview_mission), preview_cinematic, benchmark};
    session(arguments);
}

}  // namespace desktop
