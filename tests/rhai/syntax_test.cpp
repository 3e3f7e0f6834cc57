/*
 * Checks the script language's parser and evaluator against two tables. The first holds scripts
 * that must fail to compile with an exact message and position. The second holds scripts whose
 * value must be identical to the value of a second, simpler script. Both tables run in a Sandbox,
 * so they see the standard packages, limits and disabled keywords the game uses. The value table
 * goes through expect_values, which evaluates the expected script in the same sandbox instead of
 * building values in C++.
 */
#include <gtest/gtest.h>

#include "rhai/text.hpp"
#include "rhai/value_ops.hpp"
#include "script_cases.hpp"

namespace rhai {
namespace {

// Unlike ErrorCase, text holds the whole what() string, so the position suffix is compared too.
// Positions are 1-based columns: 'let x = ;' reports position 9, where the semicolon stands.
struct CompileErrorCase {
    const char* script;
    const char* text;  // message with its position
};

// Every compile error names its line and position.
const CompileErrorCase kCompileErrors[] = {
    {"let x = ;", "Unexpected ';' (line 1, position 9)"},
    {"let a = 1;\nlet b = 2 +;", "Unexpected ';' (line 2, position 12)"},
    {"1 +", "Script is incomplete (line 1, position 4)"},
    {"\"abc", "Open string is not terminated (line 1, position 1)"},
    {"\"a\nb\"", "Open string is not terminated (line 1, position 1)"},
    {R"("\q")", R"(Invalid escape sequence: '\q' (line 1, position 2))"},
    {R"("\'")", R"(Invalid escape sequence: '\'' (line 1, position 2))"},
    {"'ab'", "Invalid character: 'ab' (line 1, position 1)"},
    {"''", "Invalid character: '' (line 1, position 1)"},
    {"let _1 = 5;", "Variable name is not proper: '_1' (line 1, position 5)"},
    {"let _ = 5;", "Expecting name of a variable (line 1, position 5)"},
    {"0x12.5", "Invalid number: '0x12.5' (line 1, position 1)"},
    {"3abc", "Invalid number: '3abc' (line 1, position 1)"},
    {"0x1_0000_0000_0000_0000", "Invalid number: '0x1_0000_0000_0000_0000' (line 1, position 1)"},
    {"x \xC2\xA7", "Unexpected '\xC2\xA7' (line 1, position 3)"},
    {"1 === 1", "'===' is not a valid operator. This is not JavaScript! Should it be '=='? (line 1, position 3)"},
    {"a++", "'++' is not a valid operator. Should it be '+= 1'? (line 1, position 2)"},
    {"let null = 1;", "'null' is a reserved keyword (line 1, position 5)"},
    {"let print = 1;", "'print' is a reserved keyword (line 1, position 5)"},
    {"1 ~ 2", "'~' is a reserved symbol (line 1, position 3)"},
    {"/* /* */", "Script is incomplete (line 1, position 1)"},
    {"fn f(a, a) {}", "Duplicated parameter a for function f (line 1, position 9)"},
    {"fn f(x) {}\nfn f(y) {}", "Function f with 1 parameter already exists (line 2, position 1)"},
    {"{ fn f() {} }", "Function definitions must be at global level and cannot be inside a block or another function "
                      "(line 1, position 3)"},
    {"this", "'this' can only be used in functions (line 1, position 1)"},
    {"#{a: 1, a: 2}", "Duplicated property for object map literal: a (line 1, position 9)"},
    {"switch 1 { _ => 1, 2 => 3 }", "Default switch case must be the last (line 1, position 20)"},
    {"switch 1 { 1..3 => 1, 4 => 2 }", "Numeric switch case cannot follow a range case (line 1, position 23)"},
    {"switch 1 { _ if true => 1 }", "This switch case cannot have a condition (line 1, position 14)"},
    {"let x = 1; switch 1 { x => 1 }", "Expecting a literal expression (line 1, position 23)"},
    {"let x = 1; if x = 1 {}", "Possibly a typo of '=='? (line 1, position 17)"},
    {"f() = 1;", "Expression cannot be assigned to (line 1, position 5)"},
    {"let x = 1; x.len() = 1;", "Expression cannot be assigned to (line 1, position 20)"},
    {"for x in 42 {}", "Expecting an iterable value, not a number (line 1, position 10)"},
    {"true && 1", "Expecting a boolean expression, not a number (line 1, position 9)"},
    {"if 1 { }", "Expecting a boolean expression, not a number (line 1, position 4)"},
    {"loop { let f = || { break; }; }", "Break statement should only be used inside a loop (line 1, position 21)"},
    {"let a = 1 let b = 2", "Expecting ';' to terminate this statement (line 1, position 11)"},
    {"#{a: 1}[0]", "Object map expects string index, not a number (line 1, position 9)"},
    {"let s = `a ${x`;", "Open string is not terminated (line 1, position 15)"},
    {"#{`k${1}`: 1}", "An interpolated string cannot be a property name (line 1, position 3)"},
    {"for (i, i) in [] {}", "Duplicated variable name: i (line 1, position 9)"},
    {"x.print()", "'print' should not be called in method style. Try print(...); (line 1, position 3)"},
    {"x.foo!(1)", "Method-call style cannot run a function in the caller's scope (line 1, position 6)"},
    {"global::f!()", "Calls in the caller's scope cannot have a namespace path (line 1, position 10)"},
    {"f!;", "Expecting '(' after 'f!' to call it in the caller's scope (line 1, position 3)"},
    {"type_of!(1)", "'type_of' cannot be called in the caller's scope (line 1, position 1)"},
    // Index kinds that can never index a literal.
    {"[1, 2]['a']", "Array, string or bit-field expects integer index, not a character (line 1, position 8)"},
    {"[1, 2][1.5]", "Array, string or bit-field expects integer index, not a float (line 1, position 8)"},
    {"\"abc\"[()]", "Array, string or bit-field expects integer index, not () (line 1, position 7)"},
    {"5[true]", "Array, string or bit-field expects integer index, not a boolean (line 1, position 3)"},
    {"let x = 1; [1][x > 0 && true]", "Array, string or bit-field expects integer index, not a boolean (line 1, position 16)"},
    {"#{a: 1}['a']", "Object map expects string index, not a character (line 1, position 9)"},
    {"#{a: 1}[-2.5]", "Object map expects string index, not a float (line 1, position 9)"},
    {"#{a: 1}[()]", "Object map expects string index, not () (line 1, position 9)"},
    {"#{a: 1}[false]", "Object map expects string index, not a boolean (line 1, position 9)"},
    {"( )", "Unexpected ')' (line 1, position 3)"},
};

// Every entry must throw from compile alone, before any evaluation, so the literal index checks
// and boolean-operand checks in the table are parser errors. A script that compiles is reported as
// a failure, and the loop goes on to the next entry.
TEST(CompileErrors, CarryLineAndPosition) {
    // A single sandbox serves every case, so the disabled keywords and limits from
    // configure_sandbox apply to each script.
    testing::Sandbox box;
    for (const CompileErrorCase& c : kCompileErrors) {
        try {
            box.engine.compile(c.script);
            ADD_FAILURE() << "compiled: " << c.script;
        } catch (const ScriptError& e) {
            // The kind is read from the thrown error itself, not from its innermost cause as
            // expect_errors does.
            EXPECT_EQ(e.kind(), ErrorKind::Parse) << c.script;
            // what() must match the table text exactly, including the '(line L, position P)'
            // suffix.
            EXPECT_EQ(std::string(e.what()), c.text) << c.script;
            // Checked apart from the text, so a message that prints a position while the error's
            // own position is unset still fails.
            EXPECT_TRUE(e.position().known()) << c.script;
        }
    }
}

// Each expected script reaches its value by simpler means, so values_identical compares two
// results of the same engine. For example, '1000000 + 43981 + 15 + 3' stands for the underscored
// hex, octal and binary literals. 9223372036854775808, one past the i64 maximum, must equal the
// float 9.223372036854776e18. The expected side of the i64 minimum is built by subtraction.
const testing::ValueCase kLiterals[] = {
    {"1_000_000 + 0xab_cd + 0O17 + 0B11", "1000000 + 43981 + 15 + 3"},
    {"-9223372036854775808", "-9223372036854775807 - 1"},
    {"9223372036854775808", "9.223372036854776e18"},
    {"[1.5e3, 2e8, 1.5E-3, 42., 123_456.78_9]", "[1500.0, 200000000.0, 0.0015, 42.0, 123456.789]"},
    {"3.type_of()", "\"i64\""},
    {"let x = 1..5; x", "1..5"},
    {R"("a\tb\x41\u2764\U0001F603""q")", "\"a\\tbA\u2764\U0001F603\\\"q\""},
    {"let x = \"con\\\n         tinued\"; x", "\"continued\""},
    {"`raw \\n ``tick``\n${1 + 1}`", "\"raw \\\\n `tick`\\n2\""},
    {"`a ${ `b ${ 1 } c` } d`", "\"a b 1 c d\""},
    {"`\\${x}`", "\"${x}\""},
    {R"##(#"no \escapes"#)##", R"x("no \\escapes")x"},
    {"['\\'', '\"', '\\u0041']", "['\\'', '\"', 'A']"},
    {"/* a /* nested */ comment */ 7 // line\n", "7"},
    {"/// doc\nfn f() { 1 } f()", "1"},
    {"let _x = 3; _x", "3"},
    {"[1, 2, 3,].len() + #{a: 1,}.len()", "4"},
    // A map literal's values are worked out in the order written; its keys
    // walk in key order, as do keys added to it later.
    {"let a = [3]; let m = #{z: a.pop(), y: a.len()}; m.b = 0; [m.keys(), m.values()]",
     R"x([["b", "y", "z"], [0, 0, 3]])x"},
    {"let n = 0; let m = #{z: {n += 1; n}, a: {n += 10; n}, m: {n *= 2; n}}; [m.keys(), m.values()]",
     R"x([["a", "m", "z"], [11, 22, 1]])x"},
    {"1 + 2 << 3", "17"},
    {"2 * 3 << 1", "12"},
    {"let x = 1; x == 1 < 2", "false"},
    {"1 < 2 < 3", "false"},
    {"-7 / 2 + -7 % 2 * 10 + 7 % -2 * 100", "-3 - 10 + 100"},
    {"2.0 ** -2", "0.25"},
    {"10 % 4.0", "2.0"},
    {"let x = 1; x += 0.5; x", "1.5"},
    {"let x = 5; x += \"a\"; x", "\"5a\""},
    {"let c = 'a'; c += 'b'; c", "\"ab\""},
    {"\"\" - \"abc\"", "\"abc\""},
    {"'a' + 'b'", "\"ab\""},
    {"\"x\" + [1, 'c', \"s\"] + ()", R"x("x[1, c, \"s\"]")x"},
    {"`${1.0} ${0.1 + 0.2} ${1e14} ${-2.5e-14} ${1.0 / 0.0} ${123.4556}`",
     "\"1.0 0.30000000000000004 1e14 -2.5e-14 inf 123.4556\""},
    {"1e-16 == 0", "true"},
    {"1e-16 > 0", "false"},
    {"let n = 0.0 / 0.0; [n == n, n != n, n < 1]", "[false, false, false]"},
    {"let u = (); [u?.x, u?[0], u?.f()]", "[(), (), ()]"},
    {"let x = 0b1010; [x[1], x[2], x[-64], x[0..3]]", "[true, false, false, 2]"},
    {"let x = 0; x[3] = true; x[8..=9] = 3; x", "8 + 768"},
    {"let m = #{a: #{b: [1, #{c: 2}]}}; m.a.b[1].c += 40; m.a[\"b\"][-1].c", "42"},
    {"let a = [[1, 2], [3]]; a[0][1] = 'x'; a[-1] += 4; a", "[[1, 'x'], [3, 4]]"},
    {"let x = if false { 1 }; x", "()"},
    {"{ let a = 1; a + 1 }", "2"},
    {"let r = loop { break; }; r", "()"},
    {"let v = []; for (x, i) in \"ab\" { v.push(`${x}${i}`); } v", R"(["a0", "b1"])"},
    {"let s = 0; for i in 5..=7 { s += i; } for i in 3..1 { s += 100; } s", "18"},
    {"let v = []; for i in 9223372036854775806..=9223372036854775807 { v.push(i); } v.len()", "2"},
    {"switch \"x\" { 'x' => 1, _ => 2 }", "2"},
    {"switch 1.0 { 1 => 1, _ => 2 }", "2"},
    {"switch 2.5 { 0..3 => 1, _ => 2 }", "1"},
    {"switch [1, 2] { [1, 2] => 1, _ => 2 }", "1"},
    {"switch 5 { 5 if false => 1, 0..10 => 2, _ => 3 }", "2"},
    {"switch 5 { 1 => { 10 } 5 => { 50 } }", "50"},
    {"let n = 0; loop { n += 1; switch n { 3 if { break; } => 1, _ => 0 } } n", "3"},
    {"fn f() { 1 } fn f(x) { x } f() + f(10)", "11"},
    {"fn \"string\".shout() { this + \"!\" } fn shout() { 0 } \"hi\".shout()", "\"hi!\""},
    {"fn int.twice() { this * 2 } [21.twice(), is_def_fn(\"int\", \"twice\", 0), is_def_fn(\"twice\", 0)]",
     "[42, true, false]"},
    {"let x = 1; [is_def_var(\"x\"), is_def_var(\"y\")]", "[true, false]"},
    {"fn f(x) { x * 2 } let g = f; g.call(21)", "42"},
    {"let m = #{n: 1, inc: |d| this.n += d}; m.inc(41); m.n", "42"},
    {"fn f() { return; } f()", "()"},
    {"fn f(x) { if x > 0 { return x; } x + 1 } [f(3), f(-3)]", "[3, -2]"},
    {"fn f(n) { if n > 2 { \"big\" } else if n > 1 { n } else { [n] } } [f(1), f(2), f(3)]", "[[1], 2, \"big\"]"},
    {"fn f(n) { let y = n ?? return 7; y * 2 } [f(()), f(3)]", "[7, 6]"},
    {"fn h(a, b, c) { a * 100 + b * 10 + c } h(1, h(2, 3, 4), 5)", "2445"},
    {"fn f(a) { a.push(9); a } let y = [1]; [f(y), y]", "[[1, 9], [1]]"},
    {"return 5; 6", "5"},
    {"let x = 1; { let x = 2; } x", "1"},
    {"let x = 1; let x = x + 1; x", "2"},
};

// Several rows pin arithmetic rules by their numbers. '-7 / 2 + -7 % 2 * 10 + 7 % -2 * 100' equals
// '-3 - 10 + 100', so division truncates toward zero and the remainder takes the dividend's sign.
// '1 + 2 << 3' gives 1 + 16 = 17, so << binds tighter than +. In the map rows the values come out
// in written order (z gets 1, a 11, m 22) while keys() lists a, m, z.
TEST(Syntax, LiteralsOperatorsAndStatements) { testing::expect_values(kLiterals); }

}  // namespace
}  // namespace rhai
