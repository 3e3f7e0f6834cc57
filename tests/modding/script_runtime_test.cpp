/*
 * Exercises ScriptRuntime: adding script sources, invoking hooks, keeping per-script state and
 * random generators, limiting hook results, sharing the tick budget, taking checkpoints, and
 * muting output. Each test builds its own runtime and adds sources under a mod name and a file
 * name. It then invokes a named hook with a JSON event and a LegacyRng, and reads states() and
 * generators(), which are keyed as "mod/file". The failure helper turns a thrown core::Error into
 * its message, so cases can compare exact error texts or prefixes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/error.hpp"
#include "modding/script_runtime.hpp"

namespace modding {
namespace {

using core::json::Object;
using core::json::Value;

// Returns the message of the core::Error that body throws, or "succeeded" when body returns
// normally; exceptions of any other type pass through.
std::string failure(auto&& body) {
    try {
        body();
    } catch (const core::Error& error) {
        return error.what();
    }
    return "succeeded";
}

// A hook that hands its inputs back: the state gains the random list and the
// event's "n".
constexpr const char* echo = R"(
fn on_tick(event, state, random) {
    #{ commands: [], state: #{ seen: state, random: random, n: event.n } }
}
)";

// The generator is taken by value, so the draws come from a copy and the caller's generator does
// not move; the result is the first count values it would yield.
std::vector<std::int64_t> draws(simulation::LegacyRng rng, std::size_t count) {
    std::vector<std::int64_t> values;
    for (std::size_t i = 0; i < count; ++i) values.push_back(rng.next());
    return values;
}

// Reads back the "random" array that the echo hook stores; it dereferences without checks, so the
// key must exist and hold integers.
std::vector<std::int64_t> random_of(const Value& state) {
    std::vector<std::int64_t> values;
    for (const Value& v : *state.find("random")->get_if<core::json::Array>()) values.push_back(*v.as_i64());
    return values;
}

TEST(ScriptRuntimeAdd, RefusesBadSourcesAndKeepsEarlierScripts) {
    struct Case {
        std::string source;
        std::string message;
    };
    // Each case replaces a valid echo script under the same name. The first source is one byte
    // over max_source_bytes. The others break the hook signature rule: two parameters, four even
    // when private, or a second on_hit overload with the wrong arity.
    const Case cases[] = {
        {std::string(max_source_bytes + 1, ' '), "m/a.rhai: script source exceeds 1 MiB"},
        {"fn on_hit(a, b) { 1 }", "m/a.rhai::on_hit: callbacks require (event, state, random)"},
        {"private fn on_tick(a, b, c, d) { 1 }", "m/a.rhai::on_tick: callbacks require (event, state, random)"},
        {"fn on_hit(a, b, c) { 1 } fn on_hit(a) { 1 }", "m/a.rhai::on_hit: callbacks require (event, state, random)"},
    };
    // A fresh runtime per case, so each refused add is checked against a known earlier version.
    for (const Case& c : cases) {
        ScriptRuntime runtime;
        runtime.add("m", "a.rhai", echo);
        EXPECT_EQ(failure([&] { runtime.add("m", "a.rhai", c.source); }), c.message);
        // A refused replacement leaves the earlier version loaded and callable, and its call still
        // stores a state.
        EXPECT_TRUE(runtime.has("m", "a.rhai"));
        // The first script still answers.
        runtime.invoke("m", "a.rhai", "on_tick", Value(Object{{"n", 1}}), {});
        EXPECT_EQ(runtime.states().count("m/a.rhai"), 1u);
    }
    // eval, import and a parse error are each refused with a message that starts with the script
    // key, and nothing is registered.
    for (const char* source : {"let x = eval(\"1\");", "import \"x\" as y;", "fn f( {"}) {
        ScriptRuntime runtime;
        const std::string message = failure([&] { runtime.add("m", "b.rhai", source); });
        // rfind at position 0 returns 0 only when the message starts with the prefix.
        EXPECT_EQ(message.rfind("m/b.rhai: ", 0), 0u) << message;
        EXPECT_FALSE(runtime.has("m", "b.rhai"));
    }
    ScriptRuntime runtime;
    // Nine bytes of code plus max_source_bytes - 9 spaces is exactly the limit, which is accepted.
    // Functions that are not hook names may take any arity.
    runtime.add("m", "c.rhai", std::string(max_source_bytes - 9, ' ') + "fn f(a){}");
    runtime.add("m", "c.rhai", "fn helper(a, b) { a }");
    EXPECT_TRUE(runtime.has("m", "c.rhai"));
    EXPECT_FALSE(runtime.has("m", "d.rhai"));
    // Lookup needs both the mod and the file to match, so "mm" finds nothing.
    EXPECT_FALSE(runtime.has("mm", "c.rhai"));
}

TEST(ScriptRuntimeAdd, ASecondVersionOfAScriptKeepsItsStateAndGenerator) {
    ScriptRuntime runtime;
    runtime.add("m", "a.rhai", echo);
    // The first call stores a state and a generator for the script, seeded from the {5} generator.
    runtime.invoke("m", "a.rhai", "on_tick", Value(Object{{"n", 1}}), {5});
    const Value state = runtime.states().at("m/a.rhai");
    const simulation::LegacyRng generator = runtime.generators().at("m/a.rhai");
    // The new version returns the previous state under "kept" and its first random value under
    // "next".
    runtime.add("m", "a.rhai", "fn on_tick(event, state, random) { #{ state: #{ kept: state, next: random[0] } } }");
    runtime.invoke("m", "a.rhai", "on_tick", Value(Object{}), {9});
    const Value next = runtime.states().at("m/a.rhai");
    EXPECT_EQ(*next.find("kept"), state);
    // The value equals the first draw of the generator saved after the first call, not a draw from
    // the {9} passed now. So once a script has a generator, the one handed to invoke is not used
    // again.
    EXPECT_EQ(*next.find("next"), Value(draws(generator, 1)[0]));
}

TEST(ScriptRuntimeInvoke, StateAndGeneratorAdvanceOnlyOnSuccess) {
    ScriptRuntime runtime;
    runtime.add("m", "a.rhai", echo);
    const simulation::LegacyRng world{77};
    const std::vector<std::int64_t> sequence = draws(world, 64);

    // The first call sees an empty object as its state and gets 32 draws from a copy of world's
    // generator.
    EXPECT_TRUE(runtime.invoke("m", "a.rhai", "on_tick", Value(Object{{"n", 1}}), world).empty());
    const Value first = runtime.states().at("m/a.rhai");
    EXPECT_EQ(*first.find("seen"), Value(Object{}));
    EXPECT_EQ(random_of(first), std::vector<std::int64_t>(sequence.begin(), sequence.begin() + 32));

    runtime.invoke("m", "a.rhai", "on_tick", Value(Object{{"n", 2}}), world);
    const Value second = runtime.states().at("m/a.rhai");
    EXPECT_EQ(*second.find("seen"), first);
    // The second call gets draws 32 to 63, although world is passed again. The runtime advanced
    // its own copy by 32 instead of reseeding.
    EXPECT_EQ(random_of(second), std::vector<std::int64_t>(sequence.begin() + 32, sequence.end()));

    // A failing call stores nothing: the next one sees the same inputs again.
    const ScriptStates states = runtime.states();
    const ScriptGenerators generators = runtime.generators();
    // echo stores any n, so this call succeeds and changes the state. The snapshot is put back so
    // the failing call below starts from known maps.
    EXPECT_EQ(failure([&] { runtime.invoke("m", "a.rhai", "on_tick", Value(Object{{"n", "x"}}), world); }),
              "succeeded");
    runtime.set_states(states);
    runtime.set_generators(generators);
    runtime.add("m", "a.rhai", R"(fn on_tick(e, s, r) { #{ commands: [], state: #{ r: r, s: s }, bad: 1 } })");
    // The unknown key "bad" makes the result invalid.
    EXPECT_NE(failure([&] { runtime.invoke("m", "a.rhai", "on_tick", Value(Object{}), world); }), "succeeded");
    // Neither the state nor the 32 draws of the failed call are kept.
    EXPECT_EQ(runtime.states(), states);
    EXPECT_EQ(runtime.generators(), generators);
}

TEST(ScriptRuntimeInvoke, MissingScriptsAndHooks) {
    ScriptRuntime runtime;
    // Invoking a script that was never added throws.
    EXPECT_EQ(failure([&] { runtime.invoke("m", "x.rhai", "on_use", Value(Object{}), {}); }),
              "m/x.rhai::on_use: script is not loaded");
    // Neither on_tick nor on_use is defined; on_ticks(a) is accepted because it is not a hook
    // name.
    runtime.add("m", "a.rhai", "fn on_hit(e, s, r) { #{} } fn on_ticks(a) { 1 }");
    runtime.begin_tick();
    // A hook the script lacks returns no commands. It stores no state or generator and spends none
    // of the budget.
    EXPECT_TRUE(runtime.invoke("m", "a.rhai", "on_tick", Value(Object{}), {}).empty());
    EXPECT_TRUE(runtime.invoke("m", "a.rhai", "on_use", Value(Object{}), {}).empty());
    EXPECT_TRUE(runtime.states().empty());
    EXPECT_TRUE(runtime.generators().empty());
    EXPECT_EQ(runtime.budget(), tick_budget);
}

TEST(ScriptRuntimeInvoke, ResultsAreReadAndLimited) {
    struct Case {
        const char* body;  // the body of on_hit
        std::string outcome;
    };
    const std::string prefix = "m/a.rhai::on_hit: ";
    const Case cases[] = {
        {R"(let c = []; for i in 0..256 { c.push(["fail"]); } #{ commands: c })", "256 commands"},
        {R"(let c = []; for i in 0..257 { c.push(["fail"]); } #{ commands: c })",
         prefix + "callback emitted too many commands"},
        {R"(#{ commands: [["credits", 1], ["fail"], ["credits"]] })",
         prefix + "invalid result: Syntax error: invalid length 0, expected struct variant Command::Credits with 1 element"},
        {R"(#{ commands: [], extra: 1 })",
         prefix + "invalid result: Syntax error: unknown field `extra`, expected `commands` or `state`"},
        {R"(let x = 1;)", prefix + "invalid result: Output type incorrect: () (expecting map)"},
        {R"(#{ commands: 5 })", prefix + "invalid result: Output type incorrect: i64 (expecting array)"},
        {R"(#{ state: Fn("f") })", prefix + "invalid result: Output type incorrect: Fn (expecting JSON value)"},
        // 3276 integers of 19 digits, 15 of them negative: 65536 bytes of compact JSON.
        {R"(let a = []; for i in 0..3276 { a.push(if i < 15 { -1000000000000000000 } else { 1000000000000000000 }); }
            #{ state: a })", "stored"},
        {R"(let a = []; for i in 0..3276 { a.push(if i < 16 { -1000000000000000000 } else { 1000000000000000000 }); }
            #{ state: a })", prefix + "callback state exceeds 64 KiB"},
    };
    // The last two cases differ by one minus sign: 65536 bytes of state is accepted and 65537 is
    // refused, so the 64 KiB bound is inclusive.
    for (const Case& c : cases) {
        ScriptRuntime runtime;
        // Each body is wrapped into an on_hit hook with the required three parameters.
        runtime.add("m", "a.rhai", std::string("fn on_hit(e, s, r) { ") + c.body + " }");
        std::string outcome;
        try {
            const auto commands = runtime.invoke("m", "a.rhai", "on_hit", Value(Object{}), {});
            outcome = commands.empty() ? "stored" : std::to_string(commands.size()) + " commands";
        } catch (const core::Error& error) {
            outcome = error.what();
            // Whatever the error, the failed call stores no state.
            EXPECT_TRUE(runtime.states().empty());
        }
        EXPECT_EQ(outcome, c.outcome) << c.body;
    }
}

// On the first call the state is an empty object, not unit, so the hook returns #{} and null is
// stored. On the second call that null arrives as unit, which takes the branch with one command.
TEST(ScriptRuntimeInvoke, AMissingStateIsStoredAsNullAndComesBackAsUnit) {
    ScriptRuntime runtime;
    runtime.add("m", "a.rhai", R"(
        fn on_tick(e, s, r) { if s == () { #{ commands: [["credits", 1]], state: "was unit" } } else { #{} } }
    )");
    EXPECT_TRUE(runtime.invoke("m", "a.rhai", "on_tick", Value(Object{}), {}).empty());
    EXPECT_TRUE(runtime.states().at("m/a.rhai").is_null());
    EXPECT_EQ(runtime.invoke("m", "a.rhai", "on_tick", Value(Object{}), {}).size(), 1u);
    EXPECT_EQ(runtime.states().at("m/a.rhai"), Value("was unit"));
}

TEST(ScriptRuntimeInvoke, ValuesCrossBothWays) {
    ScriptRuntime runtime;
    runtime.add("m", "a.rhai", R"(
        fn on_tick(e, s, r) {
            #{ state: #{ z: 1.5, inf: 1.0 / 0.0, c: 'c', big: e.big, n: e.missing, list: [e.t, e.f], i: e.i } }
        }
    )");
    // 2^63 does not fit an i64, so it crosses as the float 9223372036854775808.0.
    const Value event(Object{{"big", Value(std::uint64_t{1} << 63)}, {"t", true}, {"f", 0.25}, {"i", -3}});
    runtime.invoke("m", "a.rhai", "on_tick", event, {});
    // The expected state also shows that infinity comes back as null, the char 'c' as a
    // one-character string, and a missing event property as null.
    const Value expected(Object{{"big", 9223372036854775808.0},
                                {"c", "c"},
                                {"i", -3},
                                {"inf", Value()},
                                {"list", core::json::Array{true, 0.25}},
                                {"n", Value()},
                                {"z", 1.5}});
    EXPECT_EQ(runtime.states().at("m/a.rhai"), expected);
}

TEST(ScriptRuntimeInvoke, FailingTopLevelStatementsFailEveryCall) {
    ScriptRuntime runtime;
    // The add succeeds although its top-level statement throws.
    runtime.add("m", "a.rhai", R"(throw "boom"; fn on_tick(e, s, r) { #{} })");
    // Two calls show the failure repeats rather than happening only once.
    for (int i = 0; i < 2; ++i) {
        const std::string message = failure([&] { runtime.invoke("m", "a.rhai", "on_tick", Value(Object{}), {}); });
        EXPECT_EQ(message.rfind("m/a.rhai::on_tick: Runtime error: boom", 0), 0u) << message;
    }
}

TEST(ScriptRuntimeBudget, TheTickBudgetIsSharedAndTheRunLimitIsItsOwn) {
    ScriptRuntime runtime;
    // About 60000 operations per call: five calls pass 300000, nine pass 500000.
    runtime.add("m", "a.rhai", R"(
        fn on_tick(e, s, r) { let n = 0; for i in 0..e.loops { n += 1; } #{} }
    )");
    const Value moderate(Object{{"loops", 20000}});
    const Value long_run(Object{{"loops", 40000}});
    const auto run = [&](const Value& event) {
        return failure([&] { runtime.invoke("m", "a.rhai", "on_tick", event, {}); });
    };
    EXPECT_EQ(run(moderate), "succeeded");
    // The cost of one call is measured as the drop in the shared budget.
    const std::int64_t per_call = tick_budget - runtime.budget();
    ASSERT_GT(per_call, 0);
    ASSERT_LT(per_call, static_cast<std::int64_t>(run_operations));
    // One run past the per-run limit fails though the tick has budget left.
    const std::string too_long = run(long_run);
    // The per-run limit stops this call first.
    EXPECT_EQ(too_long.rfind("m/a.rhai::on_tick: Too many operations", 0), 0u) << too_long;
    // The budget stays positive after this failure.
    EXPECT_GT(runtime.budget(), 0);

    runtime.begin_tick();
    int passed = 0;
    std::string first_failure;
    // Calls run until the first failure, capped at twelve.
    for (int call = 0; call < 12 && first_failure.empty(); ++call) {
        const std::string outcome = run(moderate);
        if (outcome == "succeeded") {
            ++passed;
        } else {
            first_failure = outcome;
        }
    }
    // The budget admits whole calls until the one that would cross it. For example, per_call 60000
    // and tick_budget 500000 give 8 passes and a terminated ninth.
    EXPECT_EQ(passed, tick_budget / per_call);
    EXPECT_EQ(first_failure.rfind("m/a.rhai::on_tick: Script terminated", 0), 0u) << first_failure;
    // Spent: every later run stops at its first operation, even a tiny one.
    runtime.add("m", "b.rhai", "fn on_tick(e, s, r) { #{} }");
    // b.rhai has its own state but draws on the same spent tick budget, so even an empty hook is
    // stopped.
    EXPECT_NE(failure([&] { runtime.invoke("m", "b.rhai", "on_tick", Value(Object{}), {}); }), "succeeded");
    runtime.begin_tick();
    // begin_tick restores the full budget.
    EXPECT_EQ(run(moderate), "succeeded");
}

TEST(ScriptRuntimeCheckpoint, RestoreUndoesCommitsAndDropsNewKeys) {
    ScriptRuntime runtime;
    runtime.add("m", "a.rhai", echo);
    runtime.add("m", "b.rhai", echo);
    runtime.invoke("m", "a.rhai", "on_tick", Value(Object{{"n", 1}}), {5});
    // The checkpoint is taken after a's first call and before b has any entry.
    ScriptCheckpoint checkpoint = runtime.checkpoints();
    const ScriptStates states = runtime.states();
    const ScriptGenerators generators = runtime.generators();
    runtime.invoke("m", "a.rhai", "on_tick", Value(Object{{"n", 2}}), {5});
    runtime.invoke("m", "b.rhai", "on_tick", Value(Object{{"n", 3}}), {5});
    // Restoring reverts a's state and generator and removes the keys b gained after the
    // checkpoint.
    runtime.restore(std::move(checkpoint));
    EXPECT_EQ(runtime.states(), states);
    EXPECT_EQ(runtime.generators(), generators);
    EXPECT_EQ(runtime.states().count("m/b.rhai"), 0u);
}

TEST(ScriptRuntimeSandbox, PrintAndDebugAreSilent) {
    ScriptRuntime runtime;
    runtime.add("m", "a.rhai", R"(fn on_tick(e, s, r) { print("out"); debug("dbg"); #{} })");
    // Both streams are captured around the call to show that print and debug write nothing to
    // either.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    runtime.invoke("m", "a.rhai", "on_tick", Value(Object{}), {});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace modding
