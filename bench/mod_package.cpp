// Loading mod packages: a 100 MiB package of 1000 files walked, checked and
// hashed, beside `sha256sum` over the same files in the same run; and one
// scan of a mods directory of 200 small packages.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "modding/discovery.hpp"
#include "modding/package.hpp"
#include "synthetic/game_data.hpp"
#include "synthetic/mod_package.hpp"

// The environment pointer is passed to posix_spawnp so sha256sum runs with this process's
// environment.
extern char** environ;

namespace {

// 100 MiB is 104,857,600 bytes.
constexpr std::uint64_t package_bytes = 100ull << 20;
constexpr int package_files = 1000;  // "mod.toml" and "content.json" included
constexpr int scanned_packages = 200;

// Bytes that no file system or cache can shortcut.
std::string noise(std::size_t size, std::uint64_t seed) {
    std::string out(size, '\0');
    // A xorshift step per byte, keeping the low 8 bits of the state; a zero seed would stay zero
    // and give all-zero bytes.
    for (char& c : out) {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        c = static_cast<char>(seed);
    }
    return out;
}

struct LargePackage {
    synthetic::TempDir dir;
    std::vector<std::string> files;  // every file's path, for the peer
    std::uint64_t bytes = 0;

    LargePackage() {
        synthetic::ModPackage package(dir.path() / "large", "large");
        files = {(package.folder() / "mod.toml").string(), (package.folder() / "content.json").string()};
        // 104,857,600 / 998 is 105,067 after integer division, so the data files total 104,856,866
        // bytes. For that reason the total is measured from the files below rather than taken from
        // the constant.
        const std::size_t each = package_bytes / (package_files - 2);
        for (int i = 0; i < package_files - 2; ++i) {
            // i % 16 spreads the files over sixteen subfolders; for example i = 37 gives
            // data/05/0037.bin.
            const std::string relative = fmt::format("data/{:02}/{:04}.bin", i % 16, i);
            package.file(relative, noise(each, 0x9E3779B97F4A7C15ull + static_cast<std::uint64_t>(i)));
            files.push_back((package.folder() / relative).string());
        }
        // Sums the real sizes, including the manifest and content file, so both benchmarks report
        // the same byte count.
        for (const auto& file : files) bytes += std::filesystem::file_size(file);
    }
    // Must match the folder the constructor handed to the package.
    std::filesystem::path folder() const { return dir.path() / "large"; }
};

const LargePackage& large_package() {
    static const LargePackage package;
    return package;
}

void BM_LoadPackage100MiB(benchmark::State& state) {
    const auto& package = large_package();
    for (auto _ : state) {
        auto mod = modding::load_package(package.folder());
        benchmark::DoNotOptimize(mod.hash);
    }
    // Turns the byte count into a throughput figure that can be compared directly with the
    // sha256sum peer.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * package.bytes));
}
// Real time is used because much of the work waits on file reads.
BENCHMARK(BM_LoadPackage100MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: the system's sha256sum reading the same files, output discarded.
void BM_Sha256sumSameFiles(benchmark::State& state) {
    const auto& package = large_package();
    std::vector<std::string> arguments{"sha256sum"};
    arguments.insert(arguments.end(), package.files.begin(), package.files.end());
    // argv points into the strings of arguments, so that vector must outlive every spawn; the
    // trailing null pointer ends the list as posix_spawn requires.
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Set up once and reused for every spawn: the child's standard output goes to /dev/null.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t child = 0;
        if (posix_spawnp(&child, "sha256sum", &actions, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("cannot start sha256sum");
            break;
        }
        int status = 0;
        // Waiting for the child inside the loop puts its whole run in the timing; the child's CPU
        // time is not in this process's CPU time, hence real time below.
        waitpid(child, &status, 0);
        // Fails the run on an abnormal exit or a nonzero exit status, so a broken tool cannot
        // report a fast time.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("sha256sum failed");
            break;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * package.bytes));
}
BENCHMARK(BM_Sha256sumSameFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Discover200Packages(benchmark::State& state) {
    synthetic::TempDir dir;
    for (int i = 0; i < scanned_packages; ++i) {
        synthetic::ModPackage package(dir.path() / fmt::format("pkg{:03}", i), fmt::format("mod_{:03}", i));
        package.file("scripts/main.rhai", "fn on_tick(event, state, random) { state }\n")
            .file("art/ship.png", noise(2048, static_cast<std::uint64_t>(i) + 1));
    }
    // The packages are written before the loop; each iteration times only a fresh scan of the
    // directory and checks that all 200 loaded.
    for (auto _ : state) {
        auto discovery = modding::discover(dir.path());
        if (discovery.installed.size() != scanned_packages) state.SkipWithError("a package failed to load");
        benchmark::DoNotOptimize(discovery);
    }
}
BENCHMARK(BM_Discover200Packages)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
