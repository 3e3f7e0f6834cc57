// Building the base content from the synthetic game data set, and the costs
// inside it that mod activation pays again: a merge copies the whole
// registry, and validation walks all of it.
#include <benchmark/benchmark.h>

#include "assets/catalog.hpp"
#include "content/registry.hpp"
#include "synthetic/game_data_set.hpp"

namespace {

void BM_BuildBaseRegistry(benchmark::State& state) {
    const auto data = synthetic::GameDataSet::complete().write();
    const assets::Catalog catalog = data.open();
    for (auto _ : state) benchmark::DoNotOptimize(content::Registry::base(catalog));
}
BENCHMARK(BM_BuildBaseRegistry)->Unit(benchmark::kMillisecond);

void BM_MergeSmallPackOverBase(benchmark::State& state) {
    const auto data = synthetic::GameDataSet::complete().write();
    const content::Registry base = content::Registry::base(data.open());
    content::WeaponDef weapon = base.weapons.at(content::ContentId("base:enemy_bullet"));
    for (auto _ : state) {
        content::Registry registry = base;
        content::ContentPack pack;
        pack.weapons = {weapon};
        pack.overrides = {weapon.id};
        registry.apply(std::move(pack), "mod");
        benchmark::DoNotOptimize(registry);
    }
}
BENCHMARK(BM_MergeSmallPackOverBase)->Unit(benchmark::kMillisecond);

void BM_ValidateBaseRegistry(benchmark::State& state) {
    const auto data = synthetic::GameDataSet::complete().write();
    const content::Registry base = content::Registry::base(data.open());
    for (auto _ : state) base.validate();
}
BENCHMARK(BM_ValidateBaseRegistry)->Unit(benchmark::kMillisecond);

}  // namespace
