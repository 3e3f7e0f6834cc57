/*
 * Turns the desktop's command-line options into typed values and hands them, with the catalog,
 * content, paths and mods directory, to the process's desktop function. Each option is read only
 * when present, and a malformed value throws before the desktop starts.
 */
#include <array>
#include <utility>

#include "core/error.hpp"
#include "core/parse_int.hpp"
#include "morvay_vesk/modes.hpp"

namespace morvay_vesk {

namespace {

using cinematics::CinematicKind;

struct CinematicName {
    std::string_view name;
    desktop::PreviewCinematic cinematic;
};

// The names --preview-cinematic accepts. The three endings share one kind and differ by the index
// 0, 1 or 2.
constexpr std::array<CinematicName, 7> cinematic_names{{
    {"intro", {CinematicKind::Intro, 0}},
    {"credits", {CinematicKind::Credits, 0}},
    {"landing", {CinematicKind::Landing, 0}},
    {"death", {CinematicKind::Death, 0}},
    {"end1", {CinematicKind::Ending, 0}},
    {"end2", {CinematicKind::Ending, 1}},
    {"end3", {CinematicKind::Ending, 2}},
}};

// An exact, case-sensitive search: "end2" yields the Ending kind with index 1, while "End2"
// throws.
desktop::PreviewCinematic preview_cinematic(std::string_view name) {
    for (const auto& entry : cinematic_names) {
        if (entry.name == name) return entry.cinematic;
    }
    throw core::Error::format("unknown cinematic {}", name);
}

}  // namespace

void desktop_mode(const Arguments& arguments, const Process& process, assets::Catalog catalog,
                  content::Registry base, persistence::Paths paths, std::filesystem::path mods_directory) {
    std::optional<desktop::PreviewCinematic> cinematic;
    if (const auto name = arguments.value("--preview-cinematic")) cinematic = preview_cinematic(*name);
    std::optional<std::uint32_t> smoke_frames;
    if (const auto count = arguments.value("--smoke-frames")) smoke_frames = core::parse_int<std::uint32_t>(*count);
    std::optional<std::filesystem::path> screenshot;
    if (const auto file = arguments.value("--screenshot")) screenshot = std::filesystem::path(*file);
    std::optional<content::ContentId> mission;
    if (const auto id = arguments.value("--preview-mission")) mission = content::ContentId::make(*id);

    // --benchmark is passed only as a flag; run has already refused it without --smoke-frames.
    process.desktop(std::move(catalog), std::move(base), std::move(paths), std::move(mods_directory), smoke_frames,
                    std::move(screenshot), std::move(mission), cinematic, arguments.flag("--benchmark"));
}

}  // namespace morvay_vesk
