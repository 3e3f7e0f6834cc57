// Runs one general workload (see rhai_workload.hpp) in this process as
// workloads/inproc.py and inproc.lua run theirs: compiled once, then run
// RUNS times; prints the median, fastest and first run in ms of CPU time, in
// their format. bench/peers.sh starts one such process per workload.
// Usage: bench_rhai_run NAME [RUNS]   (default 11 runs)
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <exception>
#include <string>
#include <vector>

#include "rhai/text.hpp"
#include "rhai_workload.hpp"

namespace {

double cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    const bench_rhai::Workload* workload = argc >= 2 ? bench_rhai::find_workload(argv[1]) : nullptr;
    const int runs = argc == 3 ? std::atoi(argv[2]) : 11;
    if (workload == nullptr || argc > 3 || runs < 1) {
        std::fprintf(stderr, "usage: %s fib|loop|sieve|map|sort [RUNS]\n", argv[0]);
        return 2;
    }
    try {
        rhai::Engine engine;
        bench_rhai::configure(engine);
        const rhai::Script script = bench_rhai::compile(engine, *workload);
        std::vector<double> times;
        for (int i = 0; i < runs; ++i) {
            const double start = cpu_ms();
            const rhai::Value value = engine.eval(script);
            times.push_back(cpu_ms() - start);
            if (i == 0 && rhai::to_string(value) != workload->expected) {
                std::fprintf(stderr, "%s: %s gave %s\n", argv[0], workload->name, rhai::to_string(value).c_str());
                return 1;
            }
        }
        const double first = times[0];
        std::sort(times.begin(), times.end());
        const std::size_t n = times.size();
        const double median = n % 2 == 1 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
        std::printf("rhai   %-6s median %7.2f ms  fastest %7.2f ms  first %7.2f ms  runs %d\n", workload->name, median,
                    times[0], first, runs);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    return 0;
}
