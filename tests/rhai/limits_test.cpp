/*
 * Checks the engine's limits on running scripts: the operation count, the progress callback, a
 * shared operation allowance, call depth, the sizes of strings, arrays and maps, and expression
 * depth. Most tests run a script in a fresh Sandbox through failure_kind and compare the error
 * kind and the start of its message. The size cases are listed as data in kSizeCases and run by
 * one parameterized test. The HostileInput tests build deeply nested or endless scripts that must
 * end in an error rather than crash.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "rhai/text.hpp"
#include "test_engine.hpp"

namespace rhai {
namespace {

// Runs the script and returns the kind of the ScriptError it throws, storing the message in text
// when one is given. If the script succeeds, the gtest failure is recorded and Runtime is
// returned, which matches no kind a caller expects.
ErrorKind failure_kind(testing::Sandbox& box, const std::string& script, std::string* text = nullptr) {
    try {
        box.run(script);
    } catch (const ScriptError& e) {
        if (text != nullptr) *text = e.what();
        return e.kind();
    }
    ADD_FAILURE() << "no error from: " << script.substr(0, 200);
    return ErrorKind::Runtime;
}

// Builds an addition chain with the given number of operators. For example, chain(2) is "1 + 1 +
// 1", which evaluates to 3.
std::string chain(int operators) {
    std::string s = "1";
    for (int i = 0; i < operators; ++i) s += " + 1";
    return s;
}

TEST(OperationLimit, StopsAtTheFirstOperationPastTheLimit) {
    testing::Sandbox box;
    std::uint64_t highest = 0;
    // The callback sees the running operation count, so the last count it saw shows where the run
    // stopped. Returning nullopt lets the run continue.
    box.engine.on_progress([&](std::uint64_t ops) -> std::optional<Value> {
        highest = ops;
        return std::nullopt;
    });
    std::string text;
    EXPECT_EQ(failure_kind(box, "let x = 0; loop { x += 1; }", &text), ErrorKind::TooManyOperations);
    // The last count reported is 100000, and the error comes from the operation after it.
    EXPECT_EQ(highest, 100000u);
    EXPECT_EQ(text.substr(0, 19), "Too many operations");
}

TEST(OperationLimit, IsNotCatchable) {
    testing::Sandbox box;
    // The script's catch block does not intercept the operation limit, so the error reaches the
    // host.
    EXPECT_EQ(failure_kind(box, "try { loop {} } catch { 1 }"), ErrorKind::TooManyOperations);
}

TEST(OperationLimit, CountsFromZeroInEveryRun) {
    testing::Sandbox box;
    const Script script = box.engine.compile("fn f() { let n = 0; while n < 10000 { n += 1; } n }");
    // Each run does about 10000 loop iterations. Twenty runs together would pass the 100000 limit,
    // so they only succeed if the count restarts at zero for each call.
    for (int run = 0; run < 20; ++run) EXPECT_EQ(box.engine.call_fn(script, "f", {}).as_int(), 10000);
}

TEST(ProgressCallback, StopsTheRunWithItsToken) {
    testing::Sandbox box;
    box.engine.on_progress([](std::uint64_t ops) -> std::optional<Value> {
        // Returning a value from the callback ends the run. That value comes back as the error's
        // value, and the script's own catch cannot intercept it.
        if (ops == 50) return Value::integer(7);
        return std::nullopt;
    });
    try {
        box.run("try { loop {} } catch { 0 }");
        FAIL();
    } catch (const ScriptError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Terminated);
        EXPECT_EQ(e.value().as_int(), 7);
        EXPECT_EQ(e.bare_message(), "Script terminated");
    }
}

TEST(OperationAllowance, IsSharedByRunsAndEndsTheOneThatOverdrawsIt) {
    testing::Sandbox box;
    auto allowance = std::make_shared<std::atomic<std::int64_t>>(1000000);
    box.engine.share_allowance(allowance);
    const Script script = box.engine.compile("fn f(n) { let i = 0; while i < n { i += 1; } i }");
    // Measure one run's operations, then allow two such runs and a bit.
    box.engine.call_fn(script, "f", {Value::integer(100)});
    // One call with n = 100 is measured by how much it took from the allowance.
    const std::int64_t per_run = 1000000 - allowance->load();
    ASSERT_GT(per_run, 100);
    // Worked through: after two more runs the allowance holds exactly 5. The third run then
    // overdraws it and ends with Terminated and a unit value.
    allowance->store(2 * per_run + 5);
    EXPECT_EQ(box.engine.call_fn(script, "f", {Value::integer(100)}).as_int(), 100);
    EXPECT_EQ(box.engine.call_fn(script, "f", {Value::integer(100)}).as_int(), 100);
    EXPECT_EQ(allowance->load(), 5);
    try {
        box.engine.call_fn(script, "f", {Value::integer(100)});
        FAIL();
    } catch (const ScriptError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Terminated);
        EXPECT_TRUE(e.value().is_unit());
    }
    // The overdrawing operation took its one; every later run stops at once.
    EXPECT_EQ(allowance->load(), -1);
    // Even a run with n = 0 takes one more from the exhausted allowance and fails, moving it from
    // -1 to -2.
    EXPECT_THROW(box.engine.call_fn(script, "f", {Value::integer(0)}), ScriptError);
    EXPECT_EQ(allowance->load(), -2);
}

TEST(CallDepth, ThirtyTwoNestedCallsFromAHookWorkAndTheNextFails) {
    testing::Sandbox box;
    const Script script = box.engine.compile(R"(
        fn down(n) { if n == 0 { 0 } else { 1 + down(n - 1) } }
        fn hook(calls, b, c) { down(calls - 1) }
    )");
    // With 32, hook calls down(31), which recurses down to down(0): 32 calls of down, returning
    // 31. With 33, there are 33 calls of down, one too many.
    EXPECT_EQ(box.engine.call_fn(script, "hook", {Value::integer(32), Value(), Value()}).as_int(), 31);
    try {
        box.engine.call_fn(script, "hook", {Value::integer(33), Value(), Value()});
        FAIL();
    } catch (const ScriptError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::StackOverflow);
        EXPECT_EQ(std::string(e.what()), "Stack overflow");  // no position once it leaves the hook
    }
}

TEST(CallDepth, ClosuresCalledByNativesCountAsLevels) {
    testing::Sandbox box;
    // Each closure run by map calls f again, so the depth keeps growing through the native map
    // call until the stack limit is hit.
    EXPECT_EQ(failure_kind(box, "fn f(n) { [n].map(|x| f(x + 1)) } f(0)"), ErrorKind::StackOverflow);
}

struct SizeCase {
    const char* name;
    const char* script;
    ErrorKind kind;  // Parse for compile errors, Runtime when the script must succeed
    const char* text;
};

// Limits shown by these cases: strings of 16384 bytes, arrays of 4096 elements. Doubling "a"
// reaches exactly 16384. Checks also apply to totals across containers: two strings of 8192 and
// 8193 bytes in one array fail, as do two 3000-element arrays in one map. Two 2047-element arrays,
// 4094 in all, pass. Copies held in a are not grown by later pushes to b.
const SizeCase kSizeCases[] = {
    {"string at the limit", "let s = \"a\"; while s.len < 16384 { s += s; } s.len", ErrorKind::Runtime, ""},
    {"string one byte over", "let s = \"a\"; while s.len < 16384 { s += s; } s + \"b\"", ErrorKind::DataTooLarge,
     "Length of string too large"},
    {"interpolation over", "let s = \"a\"; while s.len < 16384 { s += s; } `${s}!`", ErrorKind::DataTooLarge,
     "Length of string too large"},
    {"strings summed over an array", "let s = \"a\"; while s.len < 8192 { s += s; } let t = s; [s, t + \"x\"]",
     ErrorKind::DataTooLarge, "Length of string too large"},
    {"array at the limit", "let a = []; for i in 0..4096 { a.push(i); } a.len()", ErrorKind::Runtime, ""},
    {"array one element over", "let a = []; for i in 0..4097 { a += i; } a.len()", ErrorKind::DataTooLarge,
     "Size of array/BLOB too large"},
    {"nested arrays count", "let a = []; for i in 0..64 { a.push(0); } let b = []; for i in 0..64 { b.push(a); } b",
     ErrorKind::DataTooLarge, "Size of array/BLOB too large"},
    {"growth inside elements is seen", "let a = [[], []]; for i in 0..3000 { a[0].push(i); a[1].push(i); } a.push(0)",
     ErrorKind::DataTooLarge, "Size of array/BLOB too large"},
    {"shared elements are not changed in place", "let b = []; let a = [b, b, b]; for i in 0..2000 { b.push(i); } a.push(0)",
     ErrorKind::Runtime, ""},
    {"map literal of measured arrays", "let a = []; for i in 0..3000 { a.push(i); } #{x: a, y: a}",
     ErrorKind::DataTooLarge, "Size of array/BLOB too large"},
    {"map literal of strings", "let s = \"a\"; while s.len < 8192 { s += s; } #{a: s, b: s + \"x\"}",
     ErrorKind::DataTooLarge, "Length of string too large"},
    {"map literal of arrays grown inside", "let b = [[]]; for i in 0..3000 { b[0].push(i); } #{x: b, y: b}",
     ErrorKind::DataTooLarge, "Size of array/BLOB too large"},
    {"map literal at the limit", "let a = []; for i in 0..2047 { a.push(i); } #{x: a, y: a}.x.len()",
     ErrorKind::Runtime, ""},
    {"curried arguments count", "let f = Fn(\"x\"); for i in 0..5000 { f = f.curry(i); } 1", ErrorKind::DataTooLarge,
     "Size of array/BLOB too large"},
};

class SizeLimit : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SizeLimit, Applies) {
    const SizeCase& c = GetParam();
    testing::Sandbox box;
    // Setting max_operations to 0 keeps these long loops from ending with an operation error, so
    // only the size limit under test can stop them.
    box.engine.limits().max_operations = 0;
    if (c.kind == ErrorKind::Runtime) {
        EXPECT_NO_THROW(box.run(c.script)) << c.name;
        return;
    }
    std::string text;
    EXPECT_EQ(failure_kind(box, c.script, &text), c.kind) << c.name;
    EXPECT_EQ(text.substr(0, std::string(c.text).size()), c.text) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Limits, SizeLimit, ::testing::ValuesIn(kSizeCases));

TEST(SizeLimit, MapEntries) {
    testing::Sandbox box;
    box.engine.limits().max_operations = 0;
    // 16384 map entries are allowed; entry 16385 fails with the object-map message.
    EXPECT_NO_THROW(box.run("let m = #{}; for i in 0..16384 { m[`k${i}`] = i; } m.len()"));
    std::string text;
    EXPECT_EQ(failure_kind(box, "let m = #{}; for i in 0..16385 { m[`k${i}`] = i; } m.len()", &text),
              ErrorKind::DataTooLarge);
    EXPECT_EQ(text.substr(0, 28), "Size of object map too large");
}

TEST(SizeLimit, LiteralsFailToCompile) {
    testing::Sandbox box;
    // A 16385-character string literal or an array literal with 4097 items is rejected when the
    // script is compiled, with its position at the literal's start. One character fewer compiles.
    const std::string long_text = "\"" + std::string(16385, 'x') + "\"";
    std::string text;
    EXPECT_EQ(failure_kind(box, long_text, &text), ErrorKind::Parse);
    EXPECT_EQ(text, "Length of string exceeds the maximum limit (16384) (line 1, position 1)");
    EXPECT_NO_THROW(box.run("\"" + std::string(16384, 'x') + "\""));
    std::string items = "[";
    for (int i = 0; i < 4097; ++i) items += "0,";
    items += "]";
    EXPECT_EQ(failure_kind(box, items, &text), ErrorKind::Parse);
    EXPECT_EQ(text, "Size of array literal exceeds the maximum limit (4096) (line 1, position 1)");
}

TEST(ExpressionDepth, TopLevelAllowsSixtyFour) {
    testing::Sandbox box;
    // 62 operators (63 ones) compile, and 63 do not. Each " + 1" adds four characters, so the k-th
    // "+" sits at position 4k - 1, and the 63rd is at 251, where the error is reported.
    EXPECT_EQ(box.run(chain(62)).as_int(), 63);
    std::string text;
    EXPECT_EQ(failure_kind(box, chain(63), &text), ErrorKind::Parse);
    EXPECT_EQ(text, "Expression exceeds maximum complexity (line 1, position 251)");
}

TEST(ExpressionDepth, FunctionsAllowThirtyTwo) {
    testing::Sandbox box;
    // Inside a function body, a chain of 28 operators compiles and one of 29 fails.
    EXPECT_EQ(box.run("fn f() { " + chain(28) + " } f()").as_int(), 29);
    EXPECT_EQ(failure_kind(box, "fn f() { " + chain(29) + " } f()"), ErrorKind::Parse);
}

// Inputs built to exhaust the stack or the memory end with an error.
TEST(HostileInput, DeepNestingFailsToCompile) {
    testing::Sandbox box;
    const int n = 100000;
    // Each case nests 100000 levels of one construct: parentheses, brackets, blocks, unary
    // operators, closures, interpolation, else-if chains or power operators. Each must be refused
    // as a parse error.
    const std::string cases[] = {
        std::string(n, '(') + "1" + std::string(n, ')'),
        std::string(n, '[') + std::string(n, ']'),
        std::string(n, '{') + std::string(n, '}'),
        std::string(n, '-') + "1",
        std::string(n, '!') + "true",
        [&] {
            std::string s;
            for (int i = 0; i < n; ++i) s += "|x| ";
            return s + "1";
        }(),
        [&] {
            std::string s;
            for (int i = 0; i < n; ++i) s += "`${";
            return s;
        }(),
        [&] {
            std::string s = "if true {} ";
            for (int i = 0; i < n; ++i) s += "else if true {} ";
            return s;
        }(),
        [&] {
            std::string s = "1";
            for (int i = 0; i < n; ++i) s += " ** 1";
            return s;
        }(),
    };
    for (const std::string& script : cases) {
        EXPECT_EQ(failure_kind(box, script), ErrorKind::Parse) << script.substr(0, 20);
    }
}

TEST(HostileInput, DeeplyNestedValuesAreRefusedNotRecursedInto) {
    testing::Sandbox box;
    box.engine.limits().max_operations = 0;
    // Every level costs one element, so the array limit allows 4096 levels.
    const std::string build = "let a = []; for i in 0..4000 { a = [a]; } ";
    EXPECT_EQ(failure_kind(box, build + "`${a}`"), ErrorKind::NestingTooDeep);
    EXPECT_EQ(failure_kind(box, build + "let b = []; for i in 0..4000 { b = [b]; } a == b"), ErrorKind::NestingTooDeep);
    EXPECT_NO_THROW(box.run(build + "a.len()"));  // and tearing it down is fine
}

TEST(HostileInput, RunawayRecursionAndLoopsEnd) {
    testing::Sandbox box;
    EXPECT_EQ(failure_kind(box, "fn f() { f() } f()"), ErrorKind::StackOverflow);
    EXPECT_EQ(failure_kind(box, "fn f(x) { x.call(x) } f(Fn(\"f\"))"), ErrorKind::StackOverflow);
    // Doubling a string runs into the size limit first, while rebinding a closure only runs out of
    // operations.
    EXPECT_EQ(failure_kind(box, "let s = \"ab\"; loop { s += s; }"), ErrorKind::DataTooLarge);
    EXPECT_EQ(failure_kind(box, "let f = 0; loop { f = || f; }"), ErrorKind::TooManyOperations);
}

TEST(HostileInput, CyclicClosuresAreFreedWithTheRun) {
    testing::Sandbox box;
    // LeakSanitizer checks that these cycles through shared cells do not leak.
    EXPECT_NO_THROW(box.run("let f = 0; f = || f; let a = 0; let b = 0; a = || b; b = || a; 1"));
    EXPECT_NO_THROW(box.run("let a = []; let f = || a; a.push(f); a.len()"));
}

}  // namespace
}  // namespace rhai
