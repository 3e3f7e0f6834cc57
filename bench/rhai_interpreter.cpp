// Script operations per second: a loop-heavy script, a recursive function and
// hook-like code working on maps. Argument 1: drawing every operation from a
// shared operation allowance, as the game's runtime does; argument 0: without.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>

#include "modding/script_runtime.hpp"
#include "rhai/engine.hpp"

namespace {

// Holds one engine set up like the game's sandbox and, when asked, tied to a shared allowance, so
// each benchmark below compiles and runs its script against the same configuration.
struct Bench {
    // The argument picks whether every operation is drawn from `allowance`; with false the engine
    // never sees `allowance`, though `run` still refills it.
    explicit Bench(bool with_allowance = true) {
        modding::configure_sandbox(engine);
        engine.limits().max_operations = 0;  // long runs of one script
        if (with_allowance) engine.share_allowance(allowance);
    }
    // Runs the script once untimed to learn its operation count, then times repeated calls and
    // turns that one count into an operations-per-second rate.
    void run(benchmark::State& state, const rhai::Script& script, const char* fn, std::vector<rhai::Value> args) {
        // One counted run first; the scripts do the same work every run.
        std::uint64_t ops_per_run = 0;
        // The callback is handed the running operation count and keeps only the latest value, so
        // after the call `ops_per_run` holds the count the run last reported; returning nullopt
        // lets the run go on.
        engine.on_progress([&ops_per_run](std::uint64_t ops) -> std::optional<rhai::Value> {
            ops_per_run = ops;
            return std::nullopt;
        });
        (void)engine.call_fn(script, fn, args);
        // The callback is removed before timing so the timed calls run without it.
        engine.on_progress(nullptr);
        std::uint64_t total = 0;
        for (auto _ : state) {
            // Refilling before every call gives each run the same allowance whatever earlier
            // iterations drew, so no timed run can exhaust it.
            allowance->store(INT64_MAX / 2);
            benchmark::DoNotOptimize(engine.call_fn(script, fn, args));
            // Operations are not counted during timing: each iteration adds the one counted
            // figure, which holds only because every run of these scripts does identical work.
            total += ops_per_run;
        }
        // As a rate counter the total is divided by elapsed time, which gives operations per
        // second.
        state.counters["ops/s"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
        state.counters["ops/run"] = static_cast<double>(ops_per_run);
    }
    rhai::Engine engine;
    std::shared_ptr<std::atomic<std::int64_t>> allowance = std::make_shared<std::atomic<std::int64_t>>(INT64_MAX / 2);
};

void LoopHeavy(benchmark::State& state) {
    // Range 0 selects the variant: Arg(1) shares the allowance, Arg(0) does not.
    Bench b(state.range(0) != 0);
    const rhai::Script script = b.engine.compile(R"(
        fn main() {
            let sum = 0;
            let i = 0;
            while i < 20000 {
                if i % 3 == 0 { sum += i * 2; } else { sum -= 1; }
                i += 1;
            }
            for j in 0..10000 { sum += j & 7; }
            sum
        }
    )");
    b.run(state, script, "main", {});
}
BENCHMARK(LoopHeavy)->Arg(0)->Arg(1);

void Recursive(benchmark::State& state) {
    Bench b(state.range(0) != 0);
    // fib(20) makes 21891 calls in all, since fib(n) calls itself 2·fib(n+1) − 1 times and fib(21)
    // is 10946.
    const rhai::Script script = b.engine.compile(R"(
        fn fib(n) { if n < 2 { n } else { fib(n - 1) + fib(n - 2) } }
        fn main() { fib(20) }
    )");
    b.run(state, script, "main", {});
}
BENCHMARK(Recursive)->Arg(0)->Arg(1);

// A pointer curried again and again in a loop, up to the sandbox's array
// size: each curry costs the same however many arguments came before, so the
// time per curry stays flat from one size to the next.
void CurryChain(benchmark::State& state) {
    // The curry chain always runs with the shared allowance; its argument is the chain length, not
    // the allowance switch.
    Bench b;
    const rhai::Script script = b.engine.compile(R"(
        fn main(n) {
            let f = Fn("x");
            for i in 0..n { f = f.curry(i); }
            f
        }
    )");
    // The chain length reaches the script as its single integer argument `n`.
    b.run(state, script, "main", {rhai::Value::integer(state.range(0))});
    // Each iteration performs `range(0)` curries, so items per second reads as curries per second.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(CurryChain)->Arg(500)->Arg(4000);

// Builds a tick event of 40 entities: every fourth (i = 0, 4, 8, …) is a pickup and the other 30
// are enemies. For i = 5 the entity has id 6, x 35, y 65 and health 0, so the hook skips it.
rhai::Value make_event() {
    rhai::Array entities;
    for (int i = 0; i < 40; ++i) {
        rhai::Map e;
        e.emplace("id", rhai::Value::integer(i + 1));
        e.emplace("kind", rhai::Value::string(i % 4 == 0 ? "pickup" : "enemy"));
        e.emplace("x", rhai::Value::integer(i * 7 % 300));
        e.emplace("y", rhai::Value::integer(i * 13 % 200));
        e.emplace("health", rhai::Value::integer(i % 5));
        entities.push_back(rhai::Value::map(std::move(e)));
    }
    rhai::Map event;
    event.emplace("tick", rhai::Value::integer(1234));
    // The player sits at (150, 180). Against it, entity i = 22 (an enemy at 154, 86 with health 2)
    // is 4² + 94² = 8852 away squared, under 120² = 14400, so it is damaged.
    event.emplace("player", rhai::Value::map({{"x", rhai::Value::integer(150)}, {"y", rhai::Value::integer(180)}}));
    event.emplace("entities", rhai::Value::array(std::move(entities)));
    return rhai::Value::map(std::move(event));
}

void MapHeavyHook(benchmark::State& state) {
    Bench b(state.range(0) != 0);
    const rhai::Script script = b.engine.compile(R"(
        const RANGE = 120;
        fn on_tick(event, state, random) {
            let commands = [];
            let px = event.player.x;
            let py = event.player.y;
            let seen = 0;
            for i in 0..event.entities.len() {
                let e = event.entities[i];
                if e.kind != "enemy" || e.health <= 0 { continue; }
                let dx = e.x - px;
                let dy = e.y - py;
                if dx * dx + dy * dy < global::RANGE * global::RANGE {
                    commands.push(#{ op: "damage", entity: e.id, amount: 1 + random[i % 32] % 3 });
                    seen += 1;
                }
            }
            let near = event.entities.filter(|e| e.kind == "pickup" && e.y > py - 50);
            for p in near { commands.push(#{ op: "move", entity: p.id, x: px, y: py }); }
            state.seen = (state.seen ?? 0) + seen;
            state.last_tick = event.tick;
            #{ commands: commands, state: state }
        }
    )");
    rhai::Array random;
    // Thirty-two fixed values, matching the hook's `random[i % 32]`, so every run reads the same
    // numbers. For i = 22 the value is 21494; 21494 % 3 is 2, so that damage amount is 3.
    for (int i = 0; i < 32; ++i) random.push_back(rhai::Value::integer(i * 977 % 32768));
    b.run(state, script, "on_tick", {make_event(), rhai::Value::map({}), rhai::Value::array(std::move(random))});
}
BENCHMARK(MapHeavyHook)->Arg(0)->Arg(1);

void CompileHook(benchmark::State& state) {
    Bench b;
    const std::string source = R"(
        fn on_fire(event, state, random) {
            let commands = [];
            for i in 0..5 {
                commands.push(#{ op: "projectile", weapon: "mod:pellet", x: event.x, y: event.y, vx: (i - 2) * 2, vy: -8 });
            }
            #{ commands: commands, state: state }
        }
    )";
    // Only compilation is timed: the same source is compiled again each iteration and the script
    // is never run.
    for (auto _ : state) benchmark::DoNotOptimize(b.engine.compile(source));
}
BENCHMARK(CompileHook);

// A source near the 1 MiB limit with tens of thousands of variables, each
// used and tested by name: compile time grows linearly with the source.
void CompileLargeSource(benchmark::State& state) {
    Bench b;
    std::string source;
    for (int i = 0; source.size() < static_cast<std::size_t>(state.range(0)); ++i) {
        source += "let v" + std::to_string(i) + " = v" + std::to_string(i / 2) + " ?? 1; is_def_var(\"x\");\n";
    }
    for (auto _ : state) benchmark::DoNotOptimize(b.engine.compile(source));
    // Counting bytes makes the report a throughput per source byte, comparable across the two
    // sizes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}
BENCHMARK(CompileLargeSource)->Arg(1 << 16)->Arg(1 << 20);

}  // namespace
