// The five general workloads that modders compare script interpreters with
// (bench/workloads/*.rhai; the same programs in Lua and Python beside them,
// timed by bench/peers.sh): each compiled once, then run warm in-process.
// The sandbox stays as the game configures it except for the limits these
// sizes need.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "core/read_file.hpp"
#include "modding/script_runtime.hpp"
#include "rhai/engine.hpp"
#include "rhai/text.hpp"

namespace {

std::filesystem::path workload_dir() { return std::filesystem::path(MV_SOURCE_DIR) / "bench" / "workloads"; }

struct Workload {
    const char* name;
    const char* expected;  // the script's value as text
};

void RunWorkload(benchmark::State& state, Workload workload) {
    rhai::Engine engine;
    modding::configure_sandbox(engine);
    rhai::Limits& limits = engine.limits();
    limits.max_operations = 0;       // millions of operations per run
    limits.max_array_size = 100000;  // the sieve's flags and the sorted list
    limits.max_string_size = 0;      // the map's 10000 keys in one array
    const rhai::Script script =
        engine.compile(core::read_text_file(workload_dir() / (std::string(workload.name) + ".rhai")));
    const std::string value = rhai::to_string(engine.eval(script));
    if (value != workload.expected) {
        state.SkipWithError(("wrong value: " + value).c_str());
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(engine.eval(script));
}

BENCHMARK_CAPTURE(RunWorkload, fib, Workload{"fib", "75025"})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunWorkload, loop, Workload{"loop", "1999998"})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunWorkload, sieve, Workload{"sieve", "9592"})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunWorkload, map, Workload{"map", "49995000"})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunWorkload, sort, Workload{"sort", "[31950, 1073024002, 2147465837, 1]"})->Unit(benchmark::kMillisecond);

}  // namespace
