#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "assets/catalog.hpp"
#include "cinematics/cinematic_kind.hpp"
#include "content/content_id.hpp"
#include "content/registry.hpp"
#include "persistence/paths.hpp"

// The desktop mode of the program, which the command line hands everything
// to when no tool mode applies.
namespace desktop {

// A movie played at once: its kind and, for an Ending, the index 0 to 2.
struct PreviewCinematic {
    cinematics::CinematicKind kind = cinematics::CinematicKind::Intro;
    std::uint8_t ending = 0;

    friend bool operator==(const PreviewCinematic&, const PreviewCinematic&) = default;
};

// Opens the window and plays until the player quits or a smoke run has shown
// its frames. Takes the catalog and the base content over.
void run(assets::Catalog catalog, content::Registry base_registry, persistence::Paths paths,
         std::filesystem::path mods_directory, std::optional<std::uint32_t> smoke_frames,
         std::optional<std::filesystem::path> screenshot, std::optional<content::ContentId> preview_mission,
         std::optional<PreviewCinematic> preview_cinematic, bool benchmark);

}  // namespace desktop
