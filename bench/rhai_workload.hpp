#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/read_file.hpp"
#include "modding/script_runtime.hpp"
#include "rhai/engine.hpp"

// The five general workloads that modders compare script interpreters with
// (bench/workloads/*.rhai, the same programs in Lua and Python beside them),
// and the engine they run in: the sandbox as the game configures it except
// for the limits these sizes need. bench_rhai_workloads times them warm;
// bench_rhai_run runs one in a process of its own for bench/peers.sh.
namespace bench_rhai {

struct Workload {
    const char* name;
    const char* expected;  // the script's value as text
};

inline constexpr std::array<Workload, 5> kWorkloads{{
    {"fib", "75025"},
    {"loop", "1999998"},
    {"sieve", "9592"},
    {"map", "49995000"},
    {"sort", "[31950, 1073024002, 2147465837, 1]"},
}};

inline const Workload* find_workload(std::string_view name) {
    for (const Workload& w : kWorkloads) {
        if (name == w.name) return &w;
    }
    return nullptr;
}

inline void configure(rhai::Engine& engine) {
    modding::configure_sandbox(engine);
    rhai::Limits& limits = engine.limits();
    limits.max_operations = 0;       // millions of operations per run
    limits.max_array_size = 100000;  // the sieve's flags and the sorted list
    limits.max_string_size = 0;      // the map's 10000 keys in one array
}

inline rhai::Script compile(const rhai::Engine& engine, const Workload& workload) {
    const auto path = std::filesystem::path(MV_SOURCE_DIR) / "bench" / "workloads" / (std::string(workload.name) + ".rhai");
    return engine.compile(core::read_text_file(path));
}

}  // namespace bench_rhai
