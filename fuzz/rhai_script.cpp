// Script source through the compiler, the evaluator and the conversion to
// JSON, with the sandbox's limits; every function the script defines is
// called too. Each run stops at the game's operation limit, and all runs
// draw on one tick's allowance, as a tick's hooks do, so a unit costs at
// most what a tick of scripts may. Such a tick of plain operations takes
// 0.2 s in this build, yet a fuzzer niced on a busy machine has stalled for
// 10 s on a unit of 4 ms: the timeout allows for that. Units that spend their
// allowance in functions walking values of the largest sizes (sorting 4096
// strings, say) take minutes here and seconds in a release build; they time
// out, since the allowance charges such a call one operation.
// fuzz-options: -max_len=8192 -timeout=60
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "modding/script_runtime.hpp"
#include "rhai/convert.hpp"
#include "rhai/engine.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    rhai::Engine engine;
    modding::configure_sandbox(engine);
    engine.share_allowance(std::make_shared<std::atomic<std::int64_t>>(modding::tick_budget));
    const std::string_view source(reinterpret_cast<const char*>(data), size);
    rhai::Script script;
    try {
        script = engine.compile(source);
    } catch (const core::Error&) {
        return 0;
    }
    try {
        (void)rhai::to_json(engine.eval(script));
    } catch (const core::Error&) {
    }
    for (const rhai::FunctionInfo& fn : script.functions()) {
        std::vector<rhai::Value> args;
        for (std::size_t i = 0; i < fn.params.size(); ++i) {
            args.push_back(i % 2 == 0 ? rhai::Value::map({{"x", rhai::Value::integer(1)}}) : rhai::Value::integer(2));
        }
        try {
            (void)rhai::to_json(engine.call_fn(script, fn.name, std::move(args)));
        } catch (const core::Error&) {
        }
    }
    return 0;
}
