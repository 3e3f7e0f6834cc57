#include "desktop/platform/session.hpp"

namespace desktop {

void run(assets::Catalog catalog, content::Registry base_registry, persistence::Paths paths,
         std::filesystem::path mods_directory, std::optional<std::uint32_t> smoke_frames,
         std::optional<std::filesystem::path> screenshot, std::optional<content::ContentId> preview_mission,
         std::optional<PreviewCinematic> preview_cinematic, bool benchmark) {
    const bool smoke = smoke_frames.has_value();
    platform::run_session(
        platform::RunArguments{
            StartArguments{std::move(catalog), std::move(base_registry), std::move(paths), std::move(mods_directory),
                           smoke},
            smoke_frames, std::move(screenshot), std::move(preview_mission), preview_cinematic, benchmark},
        platform::WalkHooks{});
}

}  // namespace desktop
