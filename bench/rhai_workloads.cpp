// The five general script workloads (see rhai_workload.hpp), each compiled
// once, then run warm in-process.
#include <benchmark/benchmark.h>

#include <string>

#include "rhai/text.hpp"
#include "rhai_workload.hpp"

namespace {

// Compiles and configures once, checks one result against the expected text, and only then times
// warm evaluations.
void RunWorkload(benchmark::State& state, const bench_rhai::Workload& workload) {
    rhai::Engine engine;
    bench_rhai::configure(engine);
    const rhai::Script script = bench_rhai::compile(engine, workload);
    const std::string value = rhai::to_string(engine.eval(script));
    if (value != workload.expected) {
        // A wrong value marks the benchmark skipped and returns before timing, so no wrong
        // workload is ever timed.
        state.SkipWithError(("wrong value: " + value).c_str());
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(engine.eval(script));
}

// Each capture passes one entry of `kWorkloads` by index and reports in milliseconds.
BENCHMARK_CAPTURE(RunWorkload, fib, bench_rhai::kWorkloads[0])->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunWorkload, loop, bench_rhai::kWorkloads[1])->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunWorkload, sieve, bench_rhai::kWorkloads[2])->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunWorkload, map, bench_rhai::kWorkloads[3])->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunWorkload, sort, bench_rhai::kWorkloads[4])->Unit(benchmark::kMillisecond);

}  // namespace
