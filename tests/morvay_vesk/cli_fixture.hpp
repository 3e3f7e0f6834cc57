#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "desktop/run.hpp"
#include "synthetic/game_data.hpp"
#include "synthetic/game_data_set.hpp"

// Runs the command line in-process against synthetic game data, with the
// per-user folders, the program's folder and the working directory in a
// temporary directory, and records what reaches the desktop.
namespace cli_test {

// What a run printed and its exit status.
struct Result {
    int status = 0;
    std::string out;
    std::string err;
};

// The arguments desktop::run received.
struct DesktopCall {
    std::filesystem::path data;
    std::size_t missions = 0;
    persistence::Paths paths;
    std::filesystem::path mods;
    std::optional<std::uint32_t> smoke_frames;
    std::optional<std::filesystem::path> screenshot;
    std::optional<content::ContentId> preview_mission;
    std::optional<desktop::PreviewCinematic> preview_cinematic;
    bool benchmark = false;
};

// The complete synthetic game data set with the briefing pictures that the
// base content's artwork names (a flight checks them on activation).
synthetic::GameDataSet complete_set();

// A mods directory of two packages and one folder that is none: "gunner"
// replaces the default pilot's forward guns by a scripted weapon whose every
// shot earns a credit; "extra" only adds an enemy; "broken" has no manifest.
void write_mods(const std::filesystem::path& mods);

// complete_set(), written once for the whole test program.
const std::filesystem::path& game_data();

class Cli {
public:
    Cli();

    // Inside the temporary directory: HOME, the program's folder (no game
    // data beside it), the working directory and the built-in base.
    const std::filesystem::path& temp() const { return temp_.path(); }
    std::map<std::string, std::string> environment;
    std::filesystem::path executable;
    std::filesystem::path working_directory;
    std::filesystem::path default_base;

    // Runs the program with these arguments; "--data" and the synthetic
    // data set are put in front unless `with_data` is false.
    Result run(std::vector<std::string> arguments, bool with_data = true);
    // The last desktop hand-off, if any.
    const std::optional<DesktopCall>& desktop() const { return desktop_; }

private:
    synthetic::TempDir temp_;
    std::optional<DesktopCall> desktop_;
};

// Starts the built program with `arguments`, the environment `environment`
// only and `directory` as working directory.
Result spawn(const std::filesystem::path& program, const std::vector<std::string>& arguments,
             const std::map<std::string, std::string>& environment, const std::filesystem::path& directory);

}  // namespace cli_test
