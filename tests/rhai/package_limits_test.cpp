/*
 * Checks that a script's operation count, call depth and value sizes stay within the engine's
 * limits even when the work runs inside closures passed to built-in functions such as map, sort,
 * reduce, filter and zip. Each error case pairs a script with the error kind and message it must
 * end with.
 */
#include <cstdint>

#include "script_cases.hpp"

namespace rhai::testing {
namespace {

// Scripts that built-in functions call back count like any other script
// code, and the limits end them wherever they are.
TEST(PackageLimits, CallbacksCountOperationsAndCallLevels) {
    // Each script does little work itself. Most of its operations run in the closure it passes, so
    // hitting the cap shows that callback operations are counted. In the stack-overflow cases f
    // reaches itself only through a callback and has no base case, so only the call-level limit
    // can stop it.
    const ErrorCase cases[] = {
        {"let a = []; a.pad(1000, 1); a.map(|x| { let n = 0; while n < 1000 { n += 1; } n })", ErrorKind::TooManyOperations,
         "Too many operations"},
        {"let a = []; a.pad(4000, 1); a.sort(|x, y| { let n = 0; while n < 5 { n += 1; } x - y })", ErrorKind::TooManyOperations,
         "Too many operations"},
        {"let a = []; a.pad(4000, 1); a.reduce(|s, v| { for i in 0..100 {} s }, 0)", ErrorKind::TooManyOperations, "Too many operations"},
        {"#{a: 1}.filter(|k, v| { loop {} })", ErrorKind::TooManyOperations, "Too many operations"},
        {"fn f(n) { [n].map(|x| f(x + 1)) } f(0)", ErrorKind::StackOverflow, "Stack overflow"},
        {"fn f(n) { [n, n].sort(|a, b| { f(a); 0 }) } f(0)", ErrorKind::StackOverflow, "Stack overflow"},
        // Limit errors pass through `try` even when raised inside a callback.
        {"try { [1].filter(|x| { loop {} }) } catch { 0 }", ErrorKind::TooManyOperations, "Too many operations"},
    };
    expect_errors(cases);
}

TEST(PackageLimits, ProgressCallbackSeesCallbackOperations) {
    Sandbox box;
    std::uint64_t seen = 0;
    // Returning a value ends the run with ErrorKind::Terminated, and the error carries that value;
    // returning nullopt lets the run go on.
    box.engine.on_progress([&](std::uint64_t ops) -> std::optional<Value> {
        seen = ops;
        if (ops > 500) return Value::string("stop");
        return std::nullopt;
    });
    try {
        box.run("[1, 2, 3].map(|x| { let n = 0; while true { n += 1; } })");
        FAIL() << "not stopped";
    } catch (const ScriptError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Terminated) << e.what();
        EXPECT_EQ(e.value().as_string(), "stop");
    }
    // The last count seen is 501, the first one past 500. So the run stops at that call, and every
    // count up to it came from the endless loop in the map closure.
    EXPECT_EQ(seen, 501u);
}

// No built-in grows a value past the size limits, and none allocates a
// huge value on the way to refusing it.
TEST(PackageLimits, NothingGrowsPastTheSizeLimits) {
    // Sizes count nested contents. In the map case, 3000 one-element arrays inside a 3000-element
    // array make 6000 elements, above the 4096 that the push case shows to be the most allowed. In
    // the string cases, two 10000-char strings in one array, two 9000-char zip results, or three
    // 6000-char map values each pass 16384 together, although no single string does.
    const ErrorCase cases[] = {
        {"let a = []; a.pad(9223372036854775807, 0); a", ErrorKind::DataTooLarge, "Size of array/BLOB too large"},
        {"let a = []; a.pad(4097, 0); a", ErrorKind::DataTooLarge, "Size of array/BLOB too large"},
        {"let s = \"\"; s.pad(10000, \"x\"); let a = [s]; a.pad(2, s); a", ErrorKind::DataTooLarge, "Length of string too large"},
        {"let a = []; a.pad(3000, 0); let b = a; b.append(a); b", ErrorKind::DataTooLarge, "Size of array/BLOB too large"},
        {"let a = []; a.pad(3000, 0); a + a", ErrorKind::DataTooLarge, "Size of array/BLOB too large"},
        {"let a = []; a.pad(3000, 0); a.splice(0, 0, a); a", ErrorKind::DataTooLarge, "Size of array/BLOB too large"},
        {"let a = []; a.pad(4096, 0); a.insert(0, 1); a", ErrorKind::DataTooLarge, "Size of array/BLOB too large"},
        {"let a = []; a.pad(4096, 0); a.push(1); a", ErrorKind::DataTooLarge, "Size of array/BLOB too large"},
        {"let a = []; a.pad(3000, 0); a.map(|x| [x])", ErrorKind::DataTooLarge, "Size of array/BLOB too large"},
        {"let a = []; a.pad(3000, 0); a.for_each(|| { this = [1] })", ErrorKind::DataTooLarge, "Size of array/BLOB too large"},
        {"let a = []; a.pad(2, 0); a.zip(a, |x, y| { let s = \"\"; s.pad(9000, \"z\"); s })", ErrorKind::DataTooLarge, "Length of string too large"},
        {"let s = \"\"; s.pad(9000, \"z\"); [1, 2].reduce(|acc, v| acc + s, \"\")", ErrorKind::DataTooLarge, "Length of string too large"},
        {"let m = #{}; for i in 0..3 { m.set(`k${i}`, #{}); } let s = \"\"; s.pad(6000, \"q\"); m.map(|k, v| s)", ErrorKind::DataTooLarge,
         "Length of string too large"},
    };
    expect_errors(cases);
}

}  // namespace
}  // namespace rhai::testing
