/*
 * Pins the number of operations each kind of script costs. Each case is run twice on one Sandbox:
 * once reading the count through the progress callback and once by how far a shared allowance
 * drops, and both must equal the fixed number. A last test runs a hook-style function three times
 * against a single allowance. If counting changes, every number here has to be worked out again.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "test_engine.hpp"

// How many operations each construct costs: budgets, the per-run limit and
// the shared allowance must fall at the same point whatever the evaluator's
// inner working, so these counts are fixed.
namespace rhai {
namespace {

// One script and the exact number of operations a full evaluation of it must cost.
struct CountCase {
    const char* script;
    std::uint64_t operations;
};

// The cases cover assignment forms, every loop form, recursion, closures, try and catch, switch,
// property and index chains and package calls. These are exact totals for whole scripts, so the
// tests check each script's total and not what any single step costs.
const CountCase kCounts[] = {
    {"1", 2},
    {"let x = 1; x + 2 * 3", 8},
    {"let x = 5; x += 1; x -= 2; x *= 3; x", 10},
    {"let s = 0; for i in 0..10 { s += i; } s", 48},
    {"let s = 0; for i in 0..=10 { if i % 2 == 0 { continue; } s += i; } s", 118},
    {"let a = [1, 2, 3]; let s = 0; for (v, i) in a { s += v * i; } s", 29},
    {"let i = 0; while i < 10 { i += 1; } i", 79},
    {"let i = 0; loop { i += 1; if i > 5 { break i; } }", 54},
    {"let i = 0; do { i += 1; } until i >= 5; i", 40},
    {"fn f(n) { if n < 2 { n } else { f(n - 1) + f(n - 2) } } f(10)", 2123},
    {"fn f(a, b) { return a * b; } f(3, 4)", 9},
    {"fn f(x) { if x > 0 { return x; } x + 1 } f(3) + f(-3)", 23},
    {"fn h(a, b, c) { a * 100 + b * 10 + c } h(1, h(2, 3, 4), 5)", 30},
    {"fn f(n) { let x = if n > 2 { 5 } else if n > 1 { 6 } else { 7 }; x } f(1) + f(2) + f(3)", 53},
    {"fn f(n) { let y = n ?? return 7; y * 2 } f(()) + f(3)", 21},
    {"let m = #{a: 1, b: #{c: [1, 2, 3]}}; m.b.c[1] = 5; m.a += 1; m.b.c[-1] + m.a + m[\"a\"]", 30},
    {"let a = []; for i in 0..20 { a.push(i); } a.len() + a[3]", 154},
    {"let s = \"hello\"; s[1..3] + s.len + `${s}-${1 + 2}`.len()", 30},
    {"let x = 3; switch x { 1 => 10, 2 | 3 => 20, 4..9 => 30, _ => 40 }", 6},
    {"let x = 7; switch x { 1 => 10, 2 | 3 => 20, 4..9 if x > 5 => 30, _ => 40 }", 9},
    {"let x = 0; try { x = 1; throw 5; } catch (e) { x += e; } x", 13},
    {"let x = 0; try { x = [1][5]; } catch (e) { x = e.message.len(); } x", 18},
    {"let a = [3, 1, 2]; a.sort(|x, y| x - y); a.map(|v| v * 2).filter(|v| v > 2).reduce(|s, v| s + v, 0)", 77},
    {"let c = 0; let f = |n| { c += n; c }; f.call(2); f.call(3) + c", 24},
    {"fn inc() { this += 1; } let x = 1; x.inc(); x.inc(); x", 16},
    {"fn add() { t += 1; } let t = 0; add!(); add!(); t", 14},
    {"let x = (); let y = x ?? 5; let z = x?.a ?? 6; y + z", 15},
    {"let v = if true && !false { 1 } else { 2 }; v + type_of(v).len()", 18},
    {"const K = 4; fn g() { global::K * 2 } g()", 9},
    {"let m = #{}; for i in 0..10 { m[\"k\" + i] = i; } let s = 0; for k in m.keys() { s += m[k]; } s", 164},
    {"let m = #{a: 1, b: 2}; let s = 0; for v in m.values() { s += v; } let k = m.keys(); for q in k { s += 1; } s", 34},
    {"let f = []; f.pad(50, true); let c = 0; for i in 2..50 { if f[i] { c += 1; for j in range(i * i, 50, i) { f[j] = false; } } } c",
     727},
    {"let x = 10; x <<= 2; x |= 1; x ** 2 % 1000", 12},
    {"let s = 0; for j in range(2 * 2, 20, 3) { s += j; } s", 36},
    {"let fs = []; for j in range(0, 6, 2) { fs.push(|| j); } fs.map(|f| f.call())", 55},
    {"let x = max(3 * 2, 4) + min(1 + 1, 7); x", 16},
    {"let a = [1, 2]; let b = a; b.push(3); a.len() * 10 + b.len()", 21},
    {"let a = [1, 2]; a += 3; a += [4]; a.len()", 13},
    {"print(1); debug(2); is_def_var(\"q\")", 9},
    {"let s = \"\"; for c in \"abc\" { s += c; } s", 18},
    {"let r = 0; for b in 5.bits() { if b { r += 1; } } r", 271},
    {"let m = #{n: 1, f: |d| this.n += d}; m.f(2); m.n", 15},
    {"let x = 0.5; x * 2.0 + 1", 8},
    {"let a = [[1, 2], [3, 4]]; a[1][0] += 10; a[1][0]", 20},
    {"let x = 1; { let y = x + 1; x = y * 2; } x", 13},
    {"let n = 0; for i in 0..5 { for j in 0..5 { if j > i { break; } n += 1; } } n", 190},
    {"fn f() { [1, 2].map(|x| x + 1) } let r = f(); r[0] + f()[1]", 49},
    {"let t = #{a: [1, 2]}; t.a.push(3); t.a.len() + \"ab\".to_upper().len()", 23},
    {"let v = [1, 2, 3]; let w = v.index_of(2); if 2 in v { w += 10; } w", 20},
};

// Reports the last count the progress callback saw during one eval of the script.
std::uint64_t counted_by_progress(testing::Sandbox& box, const Script& script) {
    std::uint64_t highest = 0;
    box.engine.on_progress([&](std::uint64_t ops) -> std::optional<Value> {
        highest = ops;
        return std::nullopt;
    });
    box.engine.eval(script);
    // The callback captures a local by reference, so it must be removed before this function
    // returns and before the next measurement.
    box.engine.on_progress(nullptr);
    return highest;
}

// Measures the same run a second way: the engine draws from a shared atomic allowance and the cost
// is how much it went down.
std::uint64_t counted_by_allowance(testing::Sandbox& box, const Script& script) {
    // Set well above the largest count in the table (2123), so no case runs out partway.
    constexpr std::int64_t kStart = 1000000;
    auto allowance = std::make_shared<std::atomic<std::int64_t>>(kStart);
    box.engine.share_allowance(allowance);
    box.engine.eval(script);
    // Unsharing the allowance stops later evals from drawing on an object this function no longer
    // reads.
    box.engine.share_allowance(nullptr);
    return static_cast<std::uint64_t>(kStart - allowance->load());
}

TEST(OperationCount, EachConstructCostsItsFixedCount) {
    testing::Sandbox box;
    for (const CountCase& c : kCounts) {
        // Each failure report names the script that broke.
        SCOPED_TRACE(c.script);
        const Script script = box.engine.compile(c.script);
        EXPECT_EQ(counted_by_progress(box, script), c.operations);
        // Both measures are taken on one compiled script, so they must agree with each other and
        // with the table.
        EXPECT_EQ(counted_by_allowance(box, script), c.operations);
    }
}

// A hook call: the top-level statements, then the function with its arguments.
TEST(OperationCount, AHookCallCostsItsFixedCount) {
    testing::Sandbox box;
    const Script script = box.engine.compile(R"(
        const LIMIT = 3;
        fn on_tick(event, state, random) {
            let turns = (state.turns ?? 0) + 1;
            let best = 0;
            for r in random { if r > best { best = r; } }
            let commands = [];
            if turns % LIMIT_OK() == 0 { commands.push(#{ op: "velocity", vx: best % 3 }); }
            let hp = event.actor?.health ?? 0;
            #{ commands: commands, state: #{ turns: turns, best: best, hp: hp } }
        }
        fn LIMIT_OK() { global::LIMIT }
    )");
    Array random;
    for (int i = 0; i < 32; ++i) random.push_back(Value::integer((i * 7919) % 32768));
    // A single allowance is shared across all three calls and never refilled.
    auto allowance = std::make_shared<std::atomic<std::int64_t>>(1000000);
    box.engine.share_allowance(allowance);
    const Value event = Value::map({{"actor", Value::map({{"health", Value::integer(4)}})}});
    for (int turn = 0; turn < 3; ++turn) {
        // The state's turns grows 0, 1, 2 across the calls, so turns % 3 == 0 only on the last
        // call and the push runs once.
        box.engine.call_fn(script, "on_tick", {event, Value::map({{"turns", Value::integer(turn)}}), Value::array(random)});
    }
    // 727 is the total for all three calls together, since the allowance was never reset.
    EXPECT_EQ(1000000 - allowance->load(), 727);
}

}  // namespace
}  // namespace rhai
