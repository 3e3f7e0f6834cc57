/*
 * Checks the value a script's catch receives for each kind of runtime error. For most errors this
 * is a map with the error name, kind-specific fields such as index and length, the line and column
 * of the fault, and the message; for a thrown value it is that value itself. Each case is wrapped
 * in a fixed try/catch script and compared with a map literal run in the same sandbox. A last test
 * checks that index errors raised as ScriptError point at the index expression.
 */
#include <gtest/gtest.h>

#include <string>

#include <fmt/format.h>

#include "script_cases.hpp"

// What a `catch` receives for each kind of error, and where errors point.
namespace rhai {
namespace {

struct CaughtCase {
    const char* functions;  // line 1 of the script
    const char* body;       // line 3: the try block
    const char* expected;   // a script whose value is the map the catch receives
};

// Columns point at the failing part. In "let a = [1, 2, 3]; a[-5]" there are 19 characters before
// a; a and [ come next, which puts -5 at 22. For an error inside a called function, the map gives
// the call's position, as in g at 12 after "let x = 1; ". The message carries the inner position
// plus one "in call to function" line per frame.
const CaughtCase kCaught[] = {
    {"", "let a = [1, 2, 3]; a[-5]",
     R"~(#{error: "ErrorArrayBounds", index: -5, length: 3, line: 3, position: 22,
          message: "Array index -5 out of bounds: only 3 elements in array"})~"},
    {"", R"~(let s = "abc"; s[7])~",
     R"~(#{error: "ErrorStringBounds", index: 7, length: 3, line: 3, position: 18,
          message: "String index 7 out of bounds: only 3 characters in string"})~"},
    {"", "let n = 1; n[64]",
     R"~(#{error: "ErrorBitFieldBounds", index: 64, length: 64, line: 3, position: 14,
          message: "Bit-field index 64 out of bounds: only 64 bits in bit-field"})~"},
    {"", "let n = 1; n.get_bit(-65)",
     R"~(#{error: "ErrorBitFieldBounds", index: -65, length: 64, line: 3, position: 14,
          message: "Bit-field index -65 out of bounds: only 64 bits in bit-field"})~"},
    {"", "let b = true; b[0]",
     R"~(#{error: "ErrorIndexingType", type: "bool [i64]", line: 3, position: 17,
          message: "Indexer unavailable: bool [i64]"})~"},
    {"", "missing + 1",
     R"~(#{error: "ErrorVariableNotFound", variable: "missing", line: 3, position: 1,
          message: "Variable not found: missing"})~"},
    {"", R"~(nope(1, "x"))~",
     R"~(#{error: "ErrorFunctionNotFound", function: "nope (i64, &str | ImmutableString | String)", line: 3,
          position: 1, message: "Function not found: nope (i64, &str | ImmutableString | String)"})~"},
    {"", R"~(let a = [1]; a["x"])~",
     R"~(#{error: "ErrorMismatchDataType", requested: "i64", actual: "string", line: 3, position: 16,
          message: "Data type incorrect: string (expecting i64)"})~"},
    {"", "const A = [1]; A.push(2);",
     R"~(#{error: "ErrorNonPureMethodCallOnConstant", function: "push", line: 3, position: 18,
          message: "Non-pure method 'push' cannot be called on constant"})~"},
    {"", "const K = [1, 2, 3]; K[2] = 42;",
     R"~(#{error: "ErrorAssignmentToConstant", variable: "K", line: 3, position: 22,
          message: "Cannot modify constant K"})~"},
    // Deliberate, as in Rhai: the property is the whole text.
    {"", "let x = 5; x.prop",
     R"~(#{error: "ErrorDotExpr", property: "Unknown property 'prop' - a getter is not registered for type 'i64'",
          line: 3, position: 14, message: "Unknown property 'prop' - a getter is not registered for type 'i64'"})~"},
    {"", "let x = 1; x / 0",
     R"~(#{error: "ErrorArithmetic", line: 3, position: 14, message: "Division by zero: 1 / 0"})~"},
    // An error from a called function stays wrapped: the map names the
    // function and the call; the message holds the rest.
    {"fn f() { let a = [1]; a[5] }", "f()",
     R"~(#{error: "ErrorInFunctionCall", function: "f", line: 3, position: 1,
          message: "Array index 5 out of bounds: only 1 element in array (line 1, position 25)\nin call to function 'f'"})~"},
    {"fn g() { h() } fn h() { missing }", "let x = 1; g()",
     R"~(#{error: "ErrorInFunctionCall", function: "g", line: 3, position: 12,
          message: "Variable not found: missing (line 1, position 25)\nin call to function 'h' (line 1, position 10)\nin call to function 'g'"})~"},
    // A closure called with its own captured variable bound as `this` is a
    // data race of the call, caught as itself; inside a called function it
    // is wrapped as any error there is.
    {"", "let a = 20; let foo = |x| { this += a + x }; a.call(foo, 1);",
     R"~(#{error: "ErrorDataRace", variable: "a", line: 3, position: 48,
          message: "Data race detected on variable 'a'"})~"},
    {"fn g(f) { f.call() }", "let a = [1]; let f = || a.len(); a.g(f)",
     R"~(#{error: "ErrorInFunctionCall", function: "g", line: 3, position: 36,
          message: "Data race detected on variable 'a' (line 1, position 13)\nin call to function 'g'"})~"},
    // A thrown value is caught as it was thrown, from any depth.
    {"fn g() { h() } fn h() { throw [7]; }", "g()", "[7]"},
};

TEST(CaughtErrors, MapsCarryTheFieldsOfTheirKind) {
    testing::Sandbox box;
    for (const CaughtCase& c : kCaught) {
        // Double braces are literal braces for fmt. r = e copies the caught value out so that the
        // trailing r makes it the script's result.
        const std::string script = fmt::format("{}\nlet r; try {{\n{}\n}} catch (e) {{ r = e; }} r", c.functions, c.body);
        SCOPED_TRACE(script);
        Value actual;
        // If the error escapes the catch, this case is reported as failed and the loop goes on to
        // the remaining cases.
        try {
            actual = box.run(script);
        } catch (const core::Error& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        // The expected text is run as a script, so values are compared, not printed text.
        EXPECT_TRUE(values_identical(actual, box.run(c.expected))) << "got " << testing::shown(actual);
    }
}

TEST(CaughtErrors, AFunctionsErrorMapNamesItsSource) {
    testing::Sandbox box;
    Script script = box.engine.compile("fn f() { [][0] }\nlet r; try { f() } catch (e) { r = e; } r");
    script.set_source_name("modA/scripts/a.rhai");
    const Value caught = box.engine.eval(script);
    const Value expected = box.run(
        R"~(#{error: "ErrorInFunctionCall", function: "f", line: 2, position: 14, source: "modA/scripts/a.rhai",
             message: "Array index 0 out of bounds: array is empty @ 'modA/scripts/a.rhai' (line 1, position 13)\n)~"
        R"~(in call to function 'f' (from 'modA/scripts/a.rhai')"})~");
    EXPECT_TRUE(values_identical(caught, expected)) << testing::shown(caught);
}

struct PositionCase {
    const char* script;
    std::uint32_t column;  // on line 1
};

TEST(ErrorPositions, IndexErrorsPointAtTheIndex) {
    const PositionCase cases[] = {
        {"let a = [1, 2, 3]; a[5]", 22},
        {"let a = [[1], [2]]; a[1][5]", 26},
        {"let a = [1]; let i = 0; a[i + 7]", 27},
        {"let a = [1]; a[3] = 2;", 16},
        {"let a = [1]; a[3] += 2;", 16},
        {"let m = #{b: [1]}; m.b[4]", 24},
        {"\"abc\"[9]", 7},
        {"let a = [1]; a?[5]", 17},
        {"let a = [1]; a[\"x\"]", 16},
    };
    testing::Sandbox box;
    for (const PositionCase& c : cases) {
        SCOPED_TRACE(c.script);
        try {
            const Value v = box.run(c.script);
            ADD_FAILURE() << "no error, got " << testing::shown(v);
        } catch (const ScriptError& e) {
            EXPECT_EQ(e.position(), (Position{1, c.column})) << e.what();
        }
    }
}

}  // namespace
}  // namespace rhai
