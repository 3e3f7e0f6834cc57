/*
 * Runs the language's conformance snippets as two parameterised suites. ValueSnippet evaluates
 * each script and its expected literal in a fresh testing::Sandbox and compares the two with
 * values_identical. FailureSnippet expects each script to raise a ScriptError whose innermost
 * error has the listed kind and bare message. The tables cover literals and operators, strings,
 * arrays, maps, control flow, functions and closures, caller-scope calls written f!(...) and
 * call!(...), callbacks named by text, and the size, depth and operation limits met in the
 * sandbox.
 */
#include <gtest/gtest.h>

#include "rhai/text.hpp"
#include "rhai/value_ops.hpp"
#include "test_engine.hpp"

namespace rhai {
namespace {

// One value snippet. Its name is streamed into every assertion message, since the instantiation
// gives parameters only numbered names.
struct Case {
    const char* name;
    // Run as a whole program, and its last expression is the value compared. In A03 a negative
    // shift count shifts the other way: 10 <<= -1 gives 5 and 10 >>= -2 gives 40. In A02, **
    // groups to the right, so 2 ** 3 ** 2 is 2 ** 9 = 512, while -2 ** 2 = 4 applies the minus
    // first.
    const char* script;
    // Evaluated by the same sandbox, so it must itself run without error. () stands for the unit
    // value, as in A18's expected list, where a missing map key and m.len without parentheses both
    // give ().
    const char* expected;  // a literal expression
};

// The value snippets of the language reference's conformance list.
const Case kValueCases[] = {
    {"A01", "[0xff + 0o77 + 0b1111, 0xffffffffffffffff, 0b0011_1100_1010_0101]", "[333, -1, 15525]"},
    {"A02", "[2 ** 3 ** 2, -2 ** 2, 5 - -+ + + - -+-5]", "[512, 4, 0]"},
    {"A03", "let v = 10; v <<= -1; let w = 10; w >>= -2; [v, w]", "[5, 40]"},
    {"A04", "[10 / 4, 10 % 4, 10.0 / 4, 10 % +4]", "[2, 2, 2.5, 2]"},
    {"A05", "[42 == 42.0, 42.0 > 42, 42 >= 42.0, 0.1 + 0.2 == 0.3]", "[true, false, true, true]"},
    {"A06", R"x(["42" == 42, "42" != 42, true > 42, true < 42, "x" == 'x', 'x' <= "x", "a" < "x"])x",
     "[false, true, false, false, true, true, true]"},
    {"A07", R"x(["hello" - "el", "hello" - 'l', "hello" + '!', "foo" + 123])x", R"x(["hlo", "heo", "hello!", "foo123"])x"},
    {"A08", "let a = (); let b = 42; [a ?? 123, b ?? 123]", "[123, 42]"},
    {"A09", R"x(let s = "hello"; [s[1], s[-1], s[-4], s[1..3], s[1..=3], s[..2], s[1..-1], s[0..18]])x",
     R"x(['e', 'o', 'e', "el", "ell", "he", "ell", "hello"])x"},
    {"A10", R"x(let s = "hello"; s[1] = 'i'; s[3..] = "xyz"; s)x", R"x("hilxyz")x"},
    {"A11", R"x(let s = "hello"; [s.len, len(s), pop("hello", 3), pop("hello", 10)])x", R"x([5, 5, "llo", "hello"])x"},
    {"A12", "let a = [1, 2, 3]; [a[0], a[-1], a[-3], extract(a, 1, 10), extract(a, -99, 2), extract(a, 99, 1)]",
     "[1, 3, 1, [2, 3], [1, 2], []]"},
    {"A13", "let a = [1, 2, 3]; a.insert(-2, 4); a.insert(999, 5); a.insert(-999, 0); a", "[0, 1, 4, 2, 3, 5]"},
    {"A14", "let a = [1, 2, 3]; a += [4, 5]; a += 6; a", "[1, 2, 3, 4, 5, 6]"},
    {"A15", "let a = [1, 2, 3]; pad(a, 5, 42); a", "[1, 2, 3, 42, 42]"},
    {"A16", "let a = [1, 2, 3]; a.for_each(|i| this += i); [a, [1].map(|| this + 41), [1, 2, 3].filter(|v| v > 2)]",
     "[[1, 3, 5], [42], [3]]"},
    {"A17",
     R"x(let m = #{a: 1, b: 2, c: 3}; let c = m.remove("c"); let n = #{a: 1, b: 2, c: 3}; n += #{b: 42, d: 9}; [m.len() + c, n.len() + n.b])x",
     "[5, 46]"},
    {"A18", R"x(let m = #{a: 42}; [m.b, m.len, m.len(), "a" in m, "z" in m])x", "[(), (), 1, true, false]"},
    {"A19",
     "let x = 42; [switch 3 { 1 => (), 2 => 'a', 42 => true, _ => 123 }, switch x { 1 | 2 | 3 | 5..50 | 'x' | true => "
     "123, 'z' => 'a' }]",
     "[123, 123]"},
    {"A20",
     "let x = 42; [switch x / 2 { 21 if x > 40 => 1, 0 if x < 100 => 2, 1 => 3, _ => 9 }, switch x / 2 { 21 if x < 40 => "
     "1, 0 if x < 100 => 2, 1 => 3, _ => 9 }]",
     "[1, 9]"},
    {"A21",
     "let t = 0; let i = 0; loop { if i < 10 { i += 1; if t > 20 { continue; } t += i; } else { break; } } t", "21"},
    {"A22", "for n in 0..10 { let v = if n <= 5 { n }; v ?? break 42; }", "42"},
    {"A23",
     "let x = 0; let r = while x < 10 { x += 1; if x > 5 { break x * 2; } if x > 3 { continue; } x += 3; }; [r, do { "
     "break 42; } while false]",
     "[12, 42]"},
    {"A24",
     "let s = 0; for v in range(10, 1, -2) { s += v; } let t = 0; for (v, i) in [1, 2, 3, 4, 5] { t += v * (i + 1); } [s, t]",
     "[30, 55]"},
    {"A25",
     "fn add(x, n) { x + n } fn inc(n) { this += n; } fn early() { return 4; 5 } let a = 40; let r = add(a, 2); let b = "
     "40; b.inc(2); [a, r, b, early()]",
     "[40, 42, 42, 4]"},
    {"A26", "const ANSWER = 42; fn get_answer() { global::ANSWER } get_answer()", "42"},
    {"A27", "let a = 41; let f = |x| { a += x }; f.call(1); [a, is_shared(a)]", "[42, true]"},
    {"A28", "let x = 42; try { let y = 123; print(x / 0); } catch { x = 0 } let z = 0; try { throw 7; } catch (e) { z = e; } [x, z]",
     "[0, 7]"},
    {"A29",
     R"x([type_of(60 + 5), type_of(1.0 + 2.0), type_of([true, 2, "hi"]), type_of(#{a: true}), "hi".type_of(), type_of(1..3), type_of(1..=3), type_of(())])x",
     R"x(["i64", "f64", "array", "map", "string", "range", "range=", "()"])x"},
    {"A30", "let x = 1 + if true { 42 } else { 123 } / 2; let y = 123; `x = ${x} and y = ${y}.`", R"x("x = 22 and y = 123.")x"},
    {"A31", "fn tri(n) { if n <= 1 { 0 } else { n + tri(n - 1) } } tri(6)", "20"},
    {"B08 ||", "let x = true; x || { throw; }", "true"},
    {"C04 float", "sqrt(16.0)", "4.0"},
    {"C05", "let s = \"x\"; s.pad(16384, '.'); s.len", "16384"},
    {"C09", R"x(print("hi"); debug(1); 5)x", "5"},
    {"C10 within", "fn deep(n) { if n == 0 { 0 } else { 1 + deep(n - 1) } } deep(20)", "20"},
    {"filter", "[1, 2, 3].filter(|v| v > 2)", "[3]"},
    {"closure sees later change", "let x = 1; let f = |y| x + y; x = 40; f.call(2)", "42"},
    {"curry", "fn foo(a, b) { a * 10 + b } Fn(\"foo\").curry(4).call(2)", "42"},
    // Range slices: negative bounds count from the end at either end; an
    // inclusive end that resolves to the start takes nothing from a string.
    {"string slice, inclusive end from the end",
     R"x(let s = "hello"; [s[1..=-1], s[0..=-1], s[-3..=-1], s[1..=1], s[1..=-4], s[1..=3], s[-2..], s[1..=99], s[3..=-9]])x",
     R"x(["ello", "hello", "llo", "", "", "ell", "lo", "ello", ""])x"},
    {"string slice assigned, inclusive end from the end", R"x(let s = "hello"; s[1..=-2] = "EY"; s)x", R"x("hEYo")x"},
    {"bit-field slice, end from the most significant bit",
     "let x = 0b1011; [x[0..=-1], x[0..-1], x[1..=-62], (-1)[0..-1], (-1)[-8..], x[2..=2]]",
     "[11, 11, 1, 9223372036854775807, 255, 0]"},
    {"array slices by range", "let a = [1, 2, 3, 4, 5]; [a.extract(1..=3), a.extract(1..=1), a.extract(-2..=1), a.extract(3..1)]",
     "[[2, 3, 4], [2], [1, 2], []]"},
    // f!(...) runs f in the caller's scope: it reads and changes the caller's
    // variables; its own parameters and variables go at its end.
    {"caller scope: reads and writes", "fn add_to_x(n) { x += n; x * 10 } let x = 40; let r = add_to_x!(2); [x, r]", "[42, 420]"},
    {"caller scope: own variables dropped",
     "fn f(x) { let y = 100; x += 1; [x, y] } let x = 10; let y = 1; [f!(5), x, y]", "[[6, 100], 10, 1]"},
    {"caller scope: nested calls reach the first caller", "fn inner() { total += 1; } fn outer() { inner!(); inner!(); } let total = 0; outer!(); total",
     "2"},
    {"caller scope: what is in view at the call", "fn f() { v } let v = 1; let r = [f!()]; { let v = 2; r.push(f!()); } r.push(f!()); r",
     "[1, 2, 1]"},
    {"caller scope: in a loop, on a captured variable",
     "fn bump() { n += 1; } let n = 0; let g = || n; for i in 0..5 { bump!(); } [n, g.call()]", "[5, 5]"},
    {"caller scope: mutating calls and chains",
     "fn grow() { list.push(3); push(list, 4); m.a = list.len(); } let list = [1, 2]; let m = #{}; grow!(); [list, m.a]",
     "[[1, 2, 3, 4], 4]"},
    {"caller scope: depth within the limit", "fn deep(n) { if n == 0 { 0 } else { 1 + deep!(n - 1) } } deep!(20)", "20"},
    {"caller scope: call! runs a pointer's function there",
     "fn add_to_x(n) { x += n; x * 10 } let x = 40; let f = Fn(\"add_to_x\"); let r = call!(f, 2); [x, r]", "[42, 420]"},
    {"caller scope: call! with curried arguments",
     "fn add(a, b) { total += a * b; } let total = 1; call!(Fn(\"add\").curry(5), 2); call!(Fn(\"add\"), 3, 4); total",
     "23"},
    {"caller scope: call! of a closure or a native function",
     "let k = 2; let f = |x| x * k; [call!(f, 21), call!(Fn(\"abs\"), -3)]", "[42, 3]"},
    // The deprecated overloads that name the callback function by its name.
    {"callbacks named by text",
     "fn odd(x) { x % 2 == 1 } fn two(x) { x == 2 } fn dbl(x) { x * 2 } fn add(s, x) { s + x } fn desc(a, b) { b - a } "
     "fn same(a, b) { a == b } let a = [1, 2, 3, 2]; let b = [3, 1, 2]; b.sort(\"desc\"); let c = [1, 1, 2]; c.dedup(\"same\"); "
     "[a.filter(\"odd\"), a.map(\"dbl\"), a.index_of(\"two\"), a.index_of(\"two\", 2), a.some(\"odd\"), a.all(\"odd\"), "
     "a.reduce(\"add\", 10), a.reduce_rev(\"add\", 0), b, c]",
     "[[1, 3], [2, 4, 6, 4], 1, 3, true, false, 18, 8, [3, 2, 1], [1, 2]]"},
    {"callbacks named by text change the array",
     "fn odd(x) { x % 2 == 1 } let d = [1, 2, 3, 4]; let e = d.drain(\"odd\"); let f = [1, 2, 3]; let g = f.retain(\"odd\"); [d, e, f, g]",
     "[[2, 4], [1, 3], [1, 3], [2]]"},
    {"index_of a text that names no function looks for the text",
     "fn b(x) { x == \"a\" } [[\"a\", \"b\"].index_of(\"b\"), [\"x\", \"y\"].index_of(\"y\"), [\"x\", \"y\", \"y\"].index_of(\"y\", 2)]",
     "[0, 1, 2]"},
};

// Empty fixture: each parameter is one Case, and the test body builds everything else.
class ValueSnippet : public ::testing::TestWithParam<Case> {};

TEST_P(ValueSnippet, MatchesExpected) {
    const Case& c = GetParam();
    // Each snippet gets its own Sandbox object, built inside the test body.
    testing::Sandbox box;
    Value actual;
    try {
        actual = box.run(c.script);
    } catch (const core::Error& e) {
        // FAIL() returns from the test at once, so the expected side is never evaluated for a
        // script that threw.
        FAIL() << c.name << ": " << e.what();
    }
    // Run after the script and in the same box. If it throws, the exception leaves the test body
    // and gtest reports it as a failure.
    const Value expected = box.run(c.expected);
    // The actual value is shown through to_debug and the expected one as its source text.
    EXPECT_TRUE(values_identical(actual, expected)) << c.name << ": got " << to_debug(actual) << ", expected " << c.expected;
}

// Produces one test per table entry, named by index as Conformance/ValueSnippet.MatchesExpected/0
// and upward.
INSTANTIATE_TEST_SUITE_P(Conformance, ValueSnippet, ::testing::ValuesIn(kValueCases));

}  // namespace
}  // namespace rhai

namespace rhai {
namespace {

// One failing snippet. Kind and text describe the innermost error, so a failure raised several
// calls deep is matched by what went wrong rather than by the call wrapping around it, which the
// caught-error tests show as ErrorInFunctionCall.
struct FailureCase {
    const char* name;
    const char* script;
    // Parse errors belong here too. In B04, assigning to a constant is refused at parse, while in
    // B05 changing an element of a constant array fails only when run, as ConstantModified.
    // Likewise B07's string index on an array literal is a parse error, whereas a["x"] on a
    // variable fails at run time with a type mismatch.
    ErrorKind kind;
    const char* text;  // the error text without position
};

// Failures of the conformance list, with the kind that must match (of the
// error as raised, inside any function calls it passed through).
const FailureCase kFailureCases[] = {
    {"B01", "let a = [1, 2, 3]; a[3]", ErrorKind::ArrayBounds, "Array index 3 out of bounds: only 3 elements in array"},
    {"B02", "9223372036854775807 + 1", ErrorKind::Arithmetic, "Addition overflow: 9223372036854775807 + 1"},
    {"B03", "abs(-9223372036854775808)", ErrorKind::Arithmetic, "Negation overflow: --9223372036854775808"},
    {"B04", "const k = 123; k = 42;", ErrorKind::Parse, "Cannot assign to constant k"},
    {"B05", "const k = [1, 2, 3]; k[2] = 42;", ErrorKind::ConstantModified, "Cannot modify constant k"},
    {"B06", "let x = 0; break;", ErrorKind::Parse, "Break statement should only be used inside a loop"},
    {"B07", R"x([1, 2, 3]["x"])x", ErrorKind::Parse, "Array, string or bit-field expects numeric index, not a string"},
    {"B08", "let x = true; x | { throw; }", ErrorKind::Runtime, "Runtime error"},
    {"C01", R"x(eval("1"))x", ErrorKind::Parse, "reserved keyword 'eval' is disabled"},
    {"C02", R"x(import "x" as y;)x", ErrorKind::Parse, "'import' is a reserved keyword"},
    {"C03", "exit()", ErrorKind::FunctionNotFound, "Function not found: exit ()"},
    {"C04", "sqrt(16)", ErrorKind::FunctionNotFound, "Function not found: sqrt (i64)"},
    {"C06", "let s = \"x\"; s.pad(16385, '.'); s.len", ErrorKind::DataTooLarge, "Length of string too large"},
    {"C07", "let a = []; for i in 0..4097 { a.push(i); } a.len()", ErrorKind::DataTooLarge, "Size of array/BLOB too large"},
    {"C08", "let a = [\"x\"]; a[0].pad(10000, '.'); let b = a[0]; let c = [a[0], b]; c.len()", ErrorKind::DataTooLarge,
     "Length of string too large"},
    {"C10", "fn deep(n) { if n == 0 { 0 } else { 1 + deep(n - 1) } } deep(40)", ErrorKind::StackOverflow, "Stack overflow"},
    {"caller scope: a plain call sees no caller", "fn get() { secret } let secret = 1; get()", ErrorKind::VariableNotFound,
     "Variable not found: secret"},
    {"caller scope: a plain call of a pointer sees no caller", "fn get() { secret } let secret = 1; call(Fn(\"get\"))",
     ErrorKind::VariableNotFound, "Variable not found: secret"},
    {"caller scope: not what is declared later", "fn f() { later } f!(); let later = 1;", ErrorKind::VariableNotFound,
     "Variable not found: later"},
    {"caller scope: constants stay", "fn bump() { k += 1; } const k = 1; bump!()", ErrorKind::ConstantModified,
     "Cannot modify constant k"},
    {"caller scope: mutating a constant", "fn grow() { k.push(1); } const k = []; grow!()", ErrorKind::NonPureOnConstant,
     "Non-pure method 'push' cannot be called on constant"},
    {"caller scope: call depth", "fn deep(n) { if n == 0 { 0 } else { 1 + deep!(n - 1) } } deep!(40)", ErrorKind::StackOverflow,
     "Stack overflow"},
    {"caller scope: operations", "fn tick() { c += 1; } let c = 0; loop { tick!(); }", ErrorKind::TooManyOperations,
     "Too many operations"},
    {"callback named by text: no such function", "[1].map(\"nope\")", ErrorKind::FunctionNotFound, "Function not found: nope ()"},
};

// Empty fixture as for ValueSnippet.
class FailureSnippet : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailureSnippet, FailsWithKind) {
    const FailureCase& c = GetParam();
    // The cases trace the sandbox's limits. A string padded to 16384 characters passes (C05) and
    // one padded to 16385 fails (C06). 4097 pushes overflow an array. Recursion 20 deep passes and
    // 40 deep overflows the stack, with or without !. An endless loop of caller-scope calls ends
    // in the operation limit.
    testing::Sandbox box;
    try {
        const Value v = box.run(c.script);
        // Reaching here means the script produced a value, and that value is printed to show what
        // came instead of the error.
        FAIL() << c.name << ": no error, got " << to_debug(v);
    } catch (const ScriptError& e) {
        // Follows inner() links until an error has none. That last error is the one raised first,
        // beneath any function-call wrapping.
        const ScriptError* inner = &e;
        while (inner->inner() != nullptr) inner = inner->inner();
        // The kind is taken from the innermost error, while the outer error's what() is streamed
        // so a mismatch shows the full message.
        EXPECT_EQ(inner->kind(), c.kind) << c.name << ": " << e.what();
        // bare_message() leaves out the position, so the table text can be written without line
        // and column.
        EXPECT_EQ(inner->bare_message(), c.text) << c.name;
    }
}

// Named by index as for the value suite: Conformance/FailureSnippet.FailsWithKind/0 and upward.
INSTANTIATE_TEST_SUITE_P(Conformance, FailureSnippet, ::testing::ValuesIn(kFailureCases));

}  // namespace
}  // namespace rhai
