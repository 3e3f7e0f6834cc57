/*
 * Tests how script values are copied, shared and captured, and what errors scripts raise. Heap
 * identity lets tests tell a shared object from a copy; scripts reach it through the identity
 * function and C++ through identity_of. The closure and runtime-error tables go through
 * expect_values and expect_errors. Curry chains and caught errors are checked by walking the
 * returned values directly.
 */
#include <gtest/gtest.h>

#include "rhai/text.hpp"
#include "rhai/value_ops.hpp"
#include "script_cases.hpp"

namespace rhai {
namespace {

// The heap object behind a value, so tests can tell sharing from copying.
Value identity(CallContext&, Args args) {
    // Turns the address of the argument's heap object into an integer, so a script can compare two
    // values with ==. Only the equality of two such numbers is used.
    return Value::integer(static_cast<Int>(reinterpret_cast<std::uintptr_t>(args[0]->heap_identity())));
}

// C++ side of identity: it gives the same number for the same heap object, so script results can
// be compared with host values.
Int identity_of(const Value& v) { return static_cast<Int>(reinterpret_cast<std::uintptr_t>(v.heap_identity())); }

TEST(ValueSemantics, CopiesAreIndependent) {
    testing::Sandbox box;
    const char* script = R"(
        let a = [1, 2]; let b = a; b.push(3);
        let m = #{x: #{y: 1}}; let n = m; n.x.y = 2;
        fn change(v) { v[0] = 99; v }
        let c = [1]; let d = change(c);
        let s = "ab"; let t = s; t[0] = 'x';
        [a, b, m.x.y, n.x.y, c, d, s, t]
    )";
    // Each pair shows a copy untouched by a change to the other. b gains 3 while a keeps [1, 2].
    // n.x.y becomes 2 while m.x.y stays 1. change alters only its own parameter. t[0] = 'x' makes
    // t "xb" and leaves s as "ab".
    EXPECT_EQ(to_debug(box.run(script)), R"([[1, 2], [1, 2, 3], 1, 2, [1], [99], "ab", "xb"])");
}

TEST(ValueSemantics, ReadingElementsInALoopCopiesNothing) {
    testing::Sandbox box;
    // Registered with one parameter of any kind, so it accepts arrays and maps alike.
    box.engine.register_fn("identity", {kAny}, identity);
    // The hook reads event.entities[i] into a local and indexes it again inside the condition.
    // Both reads, and the array itself, are expected to reach the very heap objects the host
    // built.
    const Script script = box.engine.compile(R"(
        fn hook(event, state, random) {
            let same = true;
            for i in 0..event.entities.len() {
                let e = event.entities[i];
                if e.kind == "enemy" && event.entities[i].health > 0 { same = same && identity(e) == identity(event.entities[i]); }
            }
            [identity(event.entities), identity(event.entities[1]), same]
        }
    )");
    Array entities;
    for (int i = 0; i < 3; ++i) {
        entities.push_back(Value::map({{"kind", Value::string("enemy")}, {"health", Value::integer(i + 1)}}));
    }
    const Value event = Value::map({{"entities", Value::array(entities)}});
    // The hook gets the event map plus two unit values for state and random. It returns the
    // identity of entities, the identity of entities[1], and whether every enemy read matched.
    const Value result = box.engine.call_fn(script, "hook", {event, Value(), Value()});
    const Array& r = result.as_array();
    // Compared against the host's own event value, so a copy made anywhere on the way would change
    // the number.
    EXPECT_EQ(r[0].as_int(), identity_of(event.as_map().at("entities")));
    EXPECT_EQ(r[1].as_int(), identity_of(event.as_map().at("entities").as_array()[1]));
    EXPECT_TRUE(r[2].as_bool());
}

TEST(ValueSemantics, WritingAnArgumentLeavesTheHostValueAlone) {
    testing::Sandbox box;
    const Script script = box.engine.compile("fn hook(s) { s.list.push(4); s.n = 2; s }");
    const Value state = Value::map({{"list", Value::array({Value::integer(1)})}, {"n", Value::integer(1)}});
    // The script pushes to s.list and sets s.n. Afterwards the host's state still prints its
    // original contents, while the returned map carries both changes.
    const Value result = box.engine.call_fn(script, "hook", {state});
    EXPECT_EQ(to_debug(state), R"(#{"list": [1], "n": 1})");
    EXPECT_EQ(to_debug(result), R"(#{"list": [1, 4], "n": 2})");
}

// The loop row yields [2, 2, 2] because every closure shares the one captured i, which ends at 2;
// copying i into j on each pass yields [0, 1, 2]. is_shared(a) turns true once a closure captures
// a, while b, never captured, stays false. In the curry rows, q and r both start from p's 1 yet
// keep 2 and 3 apart: q.call(4) = 1*100 + 2*10 + 4 = 124.
const testing::ValueCase kClosureCases[] = {
    // Closures share the variables they capture.
    {"let a = 41; let f = |x| { a += x }; f.call(1); a", "42"},
    {"let x = 1; let f = |y| x + y; x = 40; f.call(2)", "42"},
    {"let fs = []; for i in 0..3 { fs.push(|| i); } fs.map(|f| f.call())", "[2, 2, 2]"},
    {"let fs = []; for i in 0..3 { let j = i; fs.push(|| j); } fs.map(|f| f.call())", "[0, 1, 2]"},
    {"let n = 1; let outer = || { let inner = || n * 10; inner.call() }; n = 4; outer.call()", "40"},
    {"let a = 1; let f = || a; [is_shared(a), type_of(f), f.call()]", "[true, \"Fn\", 1]"},
    {"let b = 1; is_shared(b)", "false"},
    {"fn apply(f, v) { f.call(v) } let k = 3; apply(|v| v * k, 14)", "42"},
    {"let add = |a, b| a + b; add.curry(40).call(2)", "42"},
    // Pointers curried from one pointer keep their own arguments.
    {"fn f(a, b, c) { a * 100 + b * 10 + c } let p = Fn(\"f\").curry(1); let q = p.curry(2); let r = p.curry(3);"
     " [q.call(4), r.call(5), p.call(7, 8), q.curry(6).call(), q.call(9)]",
     "[124, 135, 178, 126, 129]"},
    {"fn f(a, b) { a * 10 + b } let p = Fn(\"f\"); let q = p; p = p.curry(1); q = q.curry(2); [p.call(3), q.call(4)]",
     "[13, 24]"},
    {"let s = 5; let f = |a, b| s + a * b; let g = f.curry(2); s = 10; [g.call(3), f.curry(4).call(1)]", "[16, 14]"},
    {"let c = [1, 2, 3]; c.map(|x, i| x * i)", "[0, 2, 6]"},
    {"let c = [1, 2, 3]; c.map(|| this * 2)", "[2, 4, 6]"},
    {"fn f() { this.v = 42; } let o = #{}; o.call(Fn(\"f\")); o.v", "42"},
};

// The s = 10 row shows currying keeps a capture shared: after s changes, g.call(3) gives 10 + 2 *
// 3 = 16, not 11.
TEST(Closures, CaptureAndCall) { testing::expect_values(kClosureCases); }

// Long chains of curries, and pointers branching off them at every length,
// each keep exactly the arguments curried onto them; the branches outlive the
// chain and take nothing from one another.
TEST(Closures, DeepCurryChainsKeepEveryPointersArguments) {
    testing::Sandbox box;
    // Both limits are set to 0 here in place of the sandbox's 100000 operations and 4096 elements.
    // The 3000-pass loop below is expected to finish under these settings.
    box.engine.limits().max_operations = 0;
    box.engine.limits().max_array_size = 0;
    const Value result = box.run(R"(
        let f = Fn("x");
        let kept = [];
        for i in 0..3000 {
            f = f.curry(i);
            if i % 1000 == 0 { kept.push(f); }
        }
        let branch = kept[1].curry("b");
        let again = kept[1].curry("c");
        f = ();
        kept + [branch, again, kept[2].curry(-1, -2)]
    )");
    const Array& pointers = result.as_array();
    // There are six pointers. kept holds f after passes 0, 1000 and 2000, so it has 1, 1001 and
    // 2001 curried indices. branch and again fork kept[1] with "b" and "c", and the last forks
    // kept[2] with -1, -2. f = () drops the chain's final pointer first, so the kept pointers must
    // stand on their own.
    ASSERT_EQ(pointers.size(), 6U);
    // Each pointer: the loop's leading arguments 0, 1, 2, ... and then its own.
    const std::size_t leading[] = {1, 1001, 2001, 1001, 1001, 2001};
    const char* own[] = {"", "", "", R"("b")", R"("c")", "-1, -2"};
    for (std::size_t p = 0; p < pointers.size(); ++p) {
        // Read straight from the pointer's CurryList: first the leading loop indices, each equal
        // to its slot, then only this pointer's own arguments.
        const CurryList& curry = pointers[p].as_fn_ptr().curry;
        ASSERT_GE(curry.size(), leading[p]) << "pointer " << p;
        for (std::size_t i = 0; i < leading[p]; ++i) ASSERT_EQ(curry[i].as_int(), static_cast<Int>(i)) << "pointer " << p;
        std::string rest;
        // Joins the arguments past the leading ones in debug text. branch leaves just "b" quoted,
        // and the last pointer leaves "-1, -2".
        for (std::size_t i = leading[p]; i < curry.size(); ++i) rest += (rest.empty() ? "" : ", ") + to_debug(curry[i]);
        EXPECT_EQ(rest, own[p]) << "pointer " << p;
    }
}

const testing::ErrorCase kRuntimeErrors[] = {
    {"let x = 1; x.nope", ErrorKind::PropertyNotFound, "Unknown property 'nope' - a getter is not registered for type 'i64'"},
    {"let x = 1; x.nope = 2;", ErrorKind::PropertyNotFound,
     "No writable property 'nope' - a setter is not registered for type 'i64' to handle 'i64'"},
    {"let a = [1, 2]; a[\"a\"]", ErrorKind::MismatchDataType, "Data type incorrect: string (expecting i64)"},
    {"let a = []; a[0]", ErrorKind::ArrayBounds, "Array index 0 out of bounds: array is empty"},
    {"let a = [1]; a[-2]", ErrorKind::ArrayBounds, "Array index -2 out of bounds: only 1 element in array"},
    {"\"abc\"[3]", ErrorKind::StringBounds, "String index 3 out of bounds: only 3 characters in string"},
    {"let n = 1; n[64]", ErrorKind::BitFieldBounds, "Bit-field index 64 out of bounds: only 64 bits in bit-field"},
    {"let b = true; b[0]", ErrorKind::IndexingType, "Indexer unavailable: bool [i64]"},
    {"if 1 == 1 { 2 } else { 3 }; if 5 { }", ErrorKind::Parse, "Expecting a boolean expression, not a number"},
    {"let x = 5; if x { }", ErrorKind::MismatchDataType, "Data type incorrect: i64 (expecting bool)"},
    {"let x = 5; x && true", ErrorKind::MismatchDataType, "Data type incorrect: i64 (expecting bool)"},
    {"!5", ErrorKind::FunctionNotFound, "Function not found: ! (i64)"},
    {"[1] < [2]", ErrorKind::FunctionNotFound, "Function not found: < (array, array)"},
    {"Fn(\"a\") == Fn(\"a\")", ErrorKind::FunctionNotFound, "Function not found: == (Fn, Fn)"},
    {"1 | 2 == 3", ErrorKind::FunctionNotFound, "Function not found: | (i64, bool)"},
    {"\"a\".nope(1)", ErrorKind::FunctionNotFound, "Function not found: nope (&str | ImmutableString | String, i64)"},
    {"for x in 5.5 * 1 {}", ErrorKind::For, "For loop expects iterable type"},
    {"fn f() { this } f()", ErrorKind::UnboundThis, "'this' not bound"},
    {"let x = -9223372036854775807 - 1; -x", ErrorKind::Arithmetic, "Negation overflow: --9223372036854775808"},
    {"1 / 0", ErrorKind::Arithmetic, "Division by zero: 1 / 0"},
    {"(-9223372036854775807 - 1) / -1", ErrorKind::Arithmetic, "Division overflow: -9223372036854775808 / -1"},
    {"5 % 0", ErrorKind::Arithmetic, "Modulo division by zero or overflow: 5 % 0"},
    {"2 ** -1", ErrorKind::Arithmetic, "Integer raised to a negative power: 2 ** -1"},
    {"2 ** 63", ErrorKind::Arithmetic, "Exponential overflow: 2 ** 63"},
    {"3000000000 * 4000000000", ErrorKind::Arithmetic, "Multiplication overflow: 3000000000 * 4000000000"},
    {"const A = [1]; A.push(2);", ErrorKind::NonPureOnConstant, "Non-pure method 'push' cannot be called on constant"},
    {"const A = [1]; push(A, 2);", ErrorKind::NonPureOnConstant, "Non-pure method 'push' cannot be called on constant"},
    {"fn g(f) { f.call() } let a = [1]; let f = || a.len(); a.g(f)", ErrorKind::DataRace, "Data race detected on variable 'a'"},
    {"throw #{code: 1}", ErrorKind::Runtime, "Runtime error: #{\"code\": 1}"},
    {"global::NOPE", ErrorKind::VariableNotFound, "Variable not found: global::NOPE"},
    {"Fn(\"while\")", ErrorKind::Parse, "'while' is a reserved keyword"},
    {"Fn(\"a b\")", ErrorKind::FunctionNotFound, "Function not found: a b"},
    {"Fn(\"null\")", ErrorKind::Parse, "'null' is a reserved keyword"},
    {"let a = [1, 2]; a?[5] ?? 9", ErrorKind::ArrayBounds, "Array index 5 out of bounds: only 2 elements in array"},
    {"let m = #{}; m.x.y = 1;", ErrorKind::PropertyNotFound,
     "No writable property 'y' - a setter is not registered for type '()' to handle 'i64'"},
};

TEST(RuntimeErrors, KindAndText) { testing::expect_errors(kRuntimeErrors); }

TEST(RuntimeErrors, CaughtErrorsBecomeMaps) {
    testing::Sandbox box;
    const Value v = box.run("let r; try { let a = [1]; a[5] } catch (e) { r = e; } r");
    EXPECT_EQ(to_debug(v),
              R"(#{"error": "ErrorArrayBounds", "index": 5, "length": 1, "line": 1, )"
              R"("message": "Array index 5 out of bounds: only 1 element in array", "position": 29})");
    // A try statement gives unit even when its catch block ends in an expression, which is why the
    // other rows take the value out through a variable.
    EXPECT_TRUE(box.run("try { throw 1; } catch (e) { e }").is_unit());
    // A bare throw inside catch rethrows the caught 1, so the outer catch sees 1 and r becomes 2.
    EXPECT_EQ(box.run("let r; try { try { throw 1; } catch { throw; } } catch (e) { r = e + 1; } r").as_int(), 2);
    // A value thrown inside a function reaches the caller's catch as itself, here the string "x",
    // not as an error map.
    EXPECT_EQ(box.run("fn f() { throw \"x\"; } let r; try { f() } catch (e) { r = e; } r").as_string(), "x");
}

}  // namespace
}  // namespace rhai
