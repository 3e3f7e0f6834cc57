// Activating 20 mod packages of 500 records and 10 scripts each over the
// base content, whole and split into its parts: hashing every package once
// (activation does it three times: fresh scan, verification, final pass),
// reading and merging the content packs, compiling the scripts, and the
// artwork check of the base content's briefing pictures.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "assets/catalog.hpp"
#include "content/registry.hpp"
#include "modding/active_mods.hpp"
#include "modding/artwork.hpp"
#include "modding/discovery.hpp"
#include "modding/package.hpp"
#include "modding/script_runtime.hpp"
#include "synthetic/game_data.hpp"
#include "synthetic/game_data_set.hpp"
#include "synthetic/mod_content.hpp"

namespace {

// Takes the data by value, writes the briefing pictures into it and hands it back, so that the
// pictures exist before the catalog is opened on it and the artwork check has something to read.
synthetic::GameData with_briefings(synthetic::GameData data) {
    synthetic::write_briefing_pictures(data);
    return data;
}

// Members are built in declaration order and each later one needs an earlier one: the catalog
// opens the written data, the base registry reads the catalog, the mod workload is written into
// the temporary folder, and only then is that folder scanned.
struct Workload {
    synthetic::TempDir mods;
    synthetic::GameData data = with_briefings(synthetic::GameDataSet::complete().write());
    assets::Catalog catalog = data.open();
    content::Registry base = content::Registry::base(catalog);
    std::vector<std::string> ids = synthetic::write_mod_workload(mods.path(), {});
    modding::Discovery discovery = modding::discover(mods.path());
};

// The function-local static builds the workload once, on first use, and every benchmark in the
// file shares it, so the slow setup stays outside all timings.
const Workload& workload() {
    static const Workload instance;
    return instance;
}

// The view points into the vector's storage and is valid only while that vector lives and is not
// resized.
std::string_view text_of(const std::vector<std::uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

void BM_Activation(benchmark::State& state) {
    const Workload& w = workload();
    // If the scan found a different number of packages than were written, the run is reported as
    // an error rather than timing a partial activation.
    if (w.discovery.installed.size() != w.ids.size()) state.SkipWithError("the workload did not scan cleanly");
    for (auto _ : state) {
        modding::ActiveMods active = modding::ActiveMods::build(w.base, w.discovery, w.ids, w.catalog);
        benchmark::DoNotOptimize(active.pins.data());
    }
}
BENCHMARK(BM_Activation)->Unit(benchmark::kMillisecond);

void BM_ActivationHashingOnePass(benchmark::State& state) {
    const Workload& w = workload();
    for (auto _ : state) {
        // Loads each installed package exactly once per iteration.
        for (const auto& [id, mod] : w.discovery.installed) {
            benchmark::DoNotOptimize(modding::load_package(mod.root).hash.data());
        }
    }
}
BENCHMARK(BM_ActivationHashingOnePass)->Unit(benchmark::kMillisecond);

void BM_ActivationContentMerge(benchmark::State& state) {
    const Workload& w = workload();
    for (auto _ : state) {
        // Copies the base each iteration so every merge starts from the same registry instead of
        // stacking onto the previous iteration's.
        content::Registry registry = w.base;
        for (const std::string& id : w.ids) {
            // The packs are applied in the order of the workload's id list; at() throws if an id
            // did not come out of the scan.
            const modding::InstalledMod& mod = w.discovery.installed.at(id);
            const auto bytes = modding::read_package_file(mod.root, mod.manifest.content);
            registry.apply_inner(content::ContentPack::from_json(text_of(bytes)), id);
        }
        benchmark::DoNotOptimize(registry.owners.size());
    }
}
BENCHMARK(BM_ActivationContentMerge)->Unit(benchmark::kMillisecond);

void BM_ActivationScriptCompile(benchmark::State& state) {
    const Workload& w = workload();
    std::vector<std::tuple<std::string, std::string, std::string>> sources;
    for (const std::string& id : w.ids) {
        const modding::InstalledMod& mod = w.discovery.installed.at(id);
        for (const std::string& path : mod.manifest.scripts) {
            // The string copy is needed because the bytes are a temporary that dies at the end of
            // this statement, taking the view with it.
            sources.emplace_back(id, path, std::string(text_of(modding::read_package_file(mod.root, path))));
        }
    }
    // The scripts are read before the loop, so only a fresh runtime and the compilation of every
    // source are timed.
    for (auto _ : state) {
        modding::ScriptRuntime runtime;
        for (const auto& [id, path, source] : sources) runtime.add(id, path, source);
        benchmark::DoNotOptimize(&runtime);
    }
}
BENCHMARK(BM_ActivationScriptCompile)->Unit(benchmark::kMillisecond);

void BM_ActivationArtwork(benchmark::State& state) {
    const Workload& w = workload();
    for (auto _ : state) modding::validate_artwork(w.base, w.catalog);
}
BENCHMARK(BM_ActivationArtwork)->Unit(benchmark::kMillisecond);

}  // namespace
