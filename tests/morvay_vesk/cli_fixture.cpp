/*
 * Provides helpers for the command-line tests. It builds synthetic game data and a mods directory,
 * and runs morvay_vesk::main in-process through a Process whose environment, paths and streams
 * come from the Cli's own fields. It also spawns a real executable as a child process. The
 * in-process path records any desktop launch in desktop_ instead of returning it. spawn captures
 * the child's output through files in a temporary directory and returns the same Result shape.
 */
#include "cli_fixture.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "core/read_file.hpp"
#include "synthetic/mod_content.hpp"
#include "synthetic/mod_package.hpp"
#include "morvay_vesk/run.hpp"

namespace cli_test {

// The complete synthetic set with briefing pictures turned on.
synthetic::GameDataSet complete_set() {
    synthetic::GameDataSet set = synthetic::GameDataSet::complete();
    set.briefings = true;
    return set;
}

// gunner has a manifest listing a script and content that overrides one base weapon to use that
// script. extra has only a content.json with one enemy. broken is an empty directory.
void write_mods(const std::filesystem::path& mods) {
    synthetic::ModPackage(mods / "gunner", "gunner")
        .manifest(synthetic::mod_manifest("gunner", "Gunner", "1.0.0", "scripts = [\"guns.rhai\"]\n"))
        .file("guns.rhai", R"(fn on_fire(event, state, random) { #{ commands: [["credits", 1]], state: state } })")
        .file("content.json",
              R"({"overrides":["base:projectile_forward_guns"],"weapons":[{"id":"base:projectile_forward_guns","name":"Guns","damage":5,)"
              R"("speed":6,"cooldown":4,"behavior":"straight","target":"all","script":"guns.rhai"}]})");
    synthetic::ModPackage(mods / "extra", "extra")
        .file("content.json", synthetic::ContentJson().enemy("extra:drone").text());
    std::filesystem::create_directories(mods / "broken");
}

const std::filesystem::path& game_data() {
    // A function-local static, so the game data is written once per test process and shared by
    // every run.
    static const synthetic::GameData data = complete_set().write();
    return data.root();
}

Cli::Cli() {
    // HOME points inside the temporary directory, so the program's home-relative files stay there.
    environment = {{"HOME", (temp() / "home").string()}};
    executable = temp() / "program" / "morvay-vesk";
    working_directory = temp() / "work";
    default_base = temp() / "share" / "morvay-vesk";
    std::filesystem::create_directories(working_directory);
}

Result Cli::run(std::vector<std::string> arguments, bool with_data) {
    // with_data prepends --data with the shared game data, ahead of the caller's arguments.
    if (with_data) arguments.insert(arguments.begin(), {"--data", game_data().string()});
    std::ostringstream out;
    std::ostringstream err;
    // Cleared first, so desktop_ holds only a desktop call made by this run.
    desktop_.reset();
    const morvay_vesk::Process process{
        .arguments = std::move(arguments),
        .environment = [this](std::string_view name) -> std::optional<std::string> {
            const auto found = environment.find(std::string(name));
            if (found == environment.end()) return std::nullopt;
            return found->second;
        },
        .executable = [this] { return executable; },
        .working_directory = [this] { return working_directory; },
        .default_base = default_base,
        .out = out,
        .err = err,
        .desktop =
            [this](assets::Catalog catalog, content::Registry base, persistence::Paths paths,
                   std::filesystem::path mods, std::optional<std::uint32_t> smoke,
                   std::optional<std::filesystem::path> screenshot, std::optional<content::ContentId> mission,
                   std::optional<desktop::PreviewCinematic> cinematic, bool benchmark) {
                // Records the arguments of the desktop call, keeping only the catalog root and the
                // mission count from the catalog and registry.
                desktop_ = DesktopCall{catalog.root(), base.missions.size(), std::move(paths), std::move(mods), smoke,
                                       std::move(screenshot), std::move(mission), cinematic, benchmark};
            },
    };
    const int status = morvay_vesk::main(process);
    return Result{status, out.str(), err.str()};
}

Result spawn(const std::filesystem::path& program, const std::vector<std::string>& arguments,
             const std::map<std::string, std::string>& environment, const std::filesystem::path& directory) {
    // The temporary directory holds the child's output files and lives until their contents are
    // read.
    const synthetic::TempDir streams;
    const auto out_path = streams.path() / "out";
    const auto err_path = streams.path() / "err";

    std::vector<std::string> texts{program.string()};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<std::string> variables;
    for (const auto& [name, value] : environment) variables.push_back(name + "=" + value);
    // argv and envp need null-terminated arrays of char*. These point into the strings, which must
    // outlive the spawn.
    auto pointers = [](std::vector<std::string>& strings) {
        std::vector<char*> list;
        for (auto& s : strings) list.push_back(s.data());
        list.push_back(nullptr);
        return list;
    };
    std::vector<char*> argv = pointers(texts);
    std::vector<char*> envp = pointers(variables);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout and stderr go to files, created or truncated, readable only by the owner.
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The child starts in directory through a non-standard posix_spawn extension.
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    pid_t child = 0;
    const int started = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) throw std::runtime_error("cannot start " + program.string());
    int status = 0;
    if (waitpid(child, &status, 0) != child) throw std::runtime_error("cannot wait for " + program.string());
    // A child killed by a signal has no exit status to report, so it throws.
    if (!WIFEXITED(status)) throw std::runtime_error(program.string() + " did not exit normally");
    // Exit status and both captured streams, read after the child has finished.
    return Result{WEXITSTATUS(status), core::read_text_file(out_path), core::read_text_file(err_path)};
}

}  // namespace cli_test
