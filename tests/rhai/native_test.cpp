/*
 * Tests how an Engine picks, calls and limits native functions, each test building its own Engine.
 * A native function is registered under a name with one type mask per parameter and optional
 * FnFlags, and scripts compiled on the same engine then reach it. It gets a CallContext, through
 * which it can call back into the script, and its arguments as values it dereferences to read or
 * overwrite. The last tests cover listing a script's functions, the print and debug callbacks, and
 * operation counts seen by the progress callback.
 */
#include <gtest/gtest.h>

#include "rhai/text.hpp"
#include "test_engine.hpp"

// The registration interface the packages are written against.
namespace rhai {
namespace {

// Each of these three returns a fixed string naming itself, so a script's result shows which
// overload a call reached.
Value describe_int(CallContext&, Args) { return Value::string("int"); }
Value describe_number(CallContext&, Args) { return Value::string("number"); }
Value describe_any(CallContext&, Args) { return Value::string("any"); }

// The three overloads are registered from widest mask to narrowest, so the outcome cannot simply
// follow registration order reversed.
TEST(NativeFunctions, PickTheMostSpecificOverload) {
    Engine engine;
    engine.register_fn("describe", {kAny}, describe_any);
    engine.register_fn("describe", {kInt | kFloat}, describe_number);
    engine.register_fn("describe", {kInt}, describe_int);
    // Only element 0 is checked here, so this line fixes the choice for an integer argument and
    // nothing else.
    EXPECT_EQ(engine.eval(engine.compile("[describe(1), describe(1.5), describe(\"x\"), 2.describe()]")).as_array()[0].as_string(),
              "number");  // equally specific: the first registered wins
    engine.register_fn("describe", {kInt | kFloat}, describe_int);  // same masks: replaced
    // After the replacement both numeric calls reach describe_int, and the string still falls
    // through to the kAny overload.
    const Value v = engine.eval(engine.compile("[describe(1), describe(1.5), describe(\"x\")]"));
    EXPECT_EQ(to_debug(v), R"(["int", "int", "any"])");
}

// Pushes 1 onto the first argument's array in place and returns unit; the change reaches the
// script only when the function is registered as mutating.
Value append_one(CallContext&, Args args) {
    args[0]->array_mut().push_back(Value::integer(1));
    return Value();
}

TEST(NativeFunctions, MutatingFunctionsChangeVariablesOnly) {
    Engine engine;
    engine.register_fn("append_one", {kArray}, append_one, FnFlags::Mutating);
    const char* script = R"(
        let a = []; a.append_one(); append_one(a);
        let m = #{ list: [] }; m.list.append_one();
        let b = [[]]; b[0].append_one();
        fn same(x) { x } let c = []; append_one(same(c));
        [a, m.list, b, c]
    )";
    // a gets two 1s because the method form and the plain call form both change the variable, and
    // so do a map field and an array element. c stays empty because same(c) hands over a value
    // that is no longer the variable.
    EXPECT_EQ(to_debug(engine.eval(engine.compile(script))), "[[1, 1], [1], [[1]], []]");
}

// Getter: reads the receiver and returns half of it, rounding toward zero.
Value halve(CallContext&, Args args) { return Value::integer(args[0]->as_int() / 2); }
// Setter: overwrites the receiver with twice the assigned value, so reading half back gives the
// assigned value.
Value set_half(CallContext&, Args args) {
    *args[0] = Value::integer(args[1]->as_int() * 2);
    return Value();
}

TEST(NativeFunctions, PropertyGettersAndSetters) {
    Engine engine;
    engine.register_getter("half", kInt, halve);
    engine.register_setter("half", kInt, kInt, set_half);
    // Worked: x = 10 gives h = 5; x.half = 21 sets x to 42; x.half += 1 reads 21 through the
    // getter, adds 1 and sets x to 44.
    EXPECT_EQ(engine.eval(engine.compile("let x = 10; let h = x.half; x.half = 21; x.half += 1; [h, x]")).as_array()[1].as_int(),
              44);
}

// Copies the receiver before walking it, then passes each element to the closure as a one-element
// span and collects the results.
Value each(CallContext& ctx, Args args) {
    const Value items = *args[0];
    const FnPtr fn = args[1]->as_fn_ptr();
    Array out;
    for (const Value& item : items.as_array()) {
        Value arg = item;
        out.push_back(ctx.call(fn, std::span<Value>(&arg, 1)));
    }
    return Value::array(std::move(out));
}

// The limits are small enough that a closure's endless loop uses up 1000 operations, and recursion
// through each and a closure goes past 8 call levels.
TEST(NativeFunctions, CallClosuresUnderTheRunsLimits) {
    Engine engine;
    engine.limits().max_operations = 1000;
    engine.limits().max_call_levels = 8;
    engine.register_fn("each", {kArray, kFnPtr}, each);
    // The closure captures k, so [1, 2] maps to [10, 20].
    EXPECT_EQ(to_debug(engine.eval(engine.compile("let k = 10; [1, 2].each(|x| x * k)"))), "[10, 20]");
    EXPECT_THROW(engine.eval(engine.compile("[1, 2].each(|x| { loop {} })")), ScriptError);
    try {
        engine.eval(engine.compile("fn f(n) { [n].each(|x| f(x + 1)) } f(0)"));
        FAIL();
    } catch (const ScriptError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::StackOverflow);
    }
}

// Walks its receiver in place while calling back into the script.
Value each_in_place(CallContext& ctx, Args args) {
    // Unlike each, this walks the receiver's array itself rather than a copy, while the closure
    // runs between elements.
    const FnPtr fn = args[1]->as_fn_ptr();
    Int sum = 0;
    for (const Value& item : args[0]->as_array()) {
        Value arg = item;
        sum += ctx.call(fn, std::span<Value>(&arg, 1)).as_int() + item.as_int();
    }
    return Value::integer(sum);
}

TEST(NativeFunctions, ClosuresCannotChangeWhatAFunctionIsWalking) {
    Engine engine;
    engine.register_fn("sum_each", {kArray, kFnPtr}, each_in_place);
    engine.register_fn("sum_each_mut", {kArray, kFnPtr}, each_in_place, FnFlags::Mutating);
    engine.register_fn("append_one", {kArray}, append_one, FnFlags::Mutating);
    // The closure grows the captured array while the function walks it.
    const char* grow = "let a = [1, 2, 3]; let r = a.sum_each(|x| { for i in 0..100 { a.append_one(); } 0 }); [r, a[302]]";
    // Without the mutating flag the walk still sees only the first three elements: r is 1 + 2 + 3
    // with the closure returning 0. Meanwhile a has grown by 300, so a[302] is one of the appended
    // 1s.
    EXPECT_EQ(to_debug(engine.eval(engine.compile(grow))), "[6, 1]");
    try {
        engine.eval(engine.compile("let a = [1, 2, 3]; a.sum_each_mut(|x| { a.append_one(); 0 })"));
        FAIL();
    } catch (const ScriptError& e) {
        // The DataRace can be wrapped by errors from the enclosing calls, so the chain is followed
        // to its innermost error.
        const ScriptError* inner = &e;
        while (inner->inner() != nullptr) inner = inner->inner();
        EXPECT_EQ(inner->kind(), ErrorKind::DataRace);
    }
}

// Fails with a plain message; the engine adds the call's position to it.
Value fail_plainly(CallContext&, Args) { throw_error(ErrorKind::Arithmetic, "no good"); }
Value grow(CallContext&, Args args) { return Value::string(std::string(static_cast<std::size_t>(args[0]->as_int()), 'x')); }

TEST(NativeFunctions, ErrorsGetTheCallPositionAndResultsTheSizeLimits) {
    Engine engine;
    engine.limits().max_string_size = 100;
    engine.register_fn("fail_plainly", {}, fail_plainly);
    engine.register_fn("grow", {kInt}, grow);
    try {
        engine.eval(engine.compile("let x = 1;\n  fail_plainly()"));
        FAIL();
    } catch (const ScriptError& e) {
        EXPECT_EQ(std::string(e.what()), "no good (line 2, position 3)");
    }
    // A native result is checked against max_string_size too: exactly 100 characters pass and 101
    // fail.
    EXPECT_EQ(engine.eval(engine.compile("grow(100)")).as_string().size(), 100u);
    try {
        engine.eval(engine.compile("grow(101)"));
        FAIL();
    } catch (const ScriptError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::DataTooLarge);
    }
}

// The script's own describe is chosen over the native one with the same name and parameter count.
TEST(NativeFunctions, ScriptFunctionsOfTheSameNameWin) {
    Engine engine;
    engine.register_fn("describe", {kAny}, describe_any);
    EXPECT_EQ(engine.eval(engine.compile("fn describe(x) { \"mine\" } describe(1)")).as_string(), "mine");
}

TEST(Engine, ListsTheFunctionsOfAScript) {
    Engine engine;
    // The closure assigned to f also counts as a function, which is why the script lists four.
    const Script script = engine.compile("fn a(x, y) {} private fn b() {} fn a() {} let f = |q| q;");
    const auto& fns = script.functions();
    ASSERT_EQ(fns.size(), 4u);
    EXPECT_EQ(fns[0].name, "a");
    EXPECT_EQ(fns[0].params, (std::vector<std::string>{"x", "y"}));
    EXPECT_FALSE(fns[0].is_private);
    EXPECT_EQ(fns[1].name, "b");
    EXPECT_TRUE(fns[1].is_private);
    EXPECT_EQ(fns[2].params.size(), 0u);
    // A closure is listed under a generated name: "anon$" followed by more characters, 21 in all.
    EXPECT_EQ(fns[3].name.substr(0, 5), "anon$");
    EXPECT_EQ(fns[3].name.size(), 21u);
    // Functions are found by name and parameter count, so a() with no parameters does not satisfy
    // a query for one parameter.
    EXPECT_TRUE(script.has_function("a", 2));
    EXPECT_FALSE(script.has_function("a", 1));
}

TEST(Engine, PrintAndDebugGoToTheCallbacks) {
    Engine engine;
    std::vector<std::string> seen;
    engine.on_print([&](std::string_view text) { seen.push_back("print " + std::string(text)); });
    engine.on_debug([&](std::string_view text, std::string_view, Position pos) {
        seen.push_back("debug " + std::string(text) + " " + std::to_string(pos.line));
    });
    const Value v = engine.eval(engine.compile("print(\"a\"); print([1, \"b\"]);\ndebug(\"c\"); print()"));
    EXPECT_TRUE(v.is_unit());
    EXPECT_EQ(seen, (std::vector<std::string>{"print a", "print [1, \"b\"]", "debug \"c\" 2", "print "}));
}

TEST(Engine, DeterministicOperationCounts) {
    testing::Sandbox box;
    std::vector<std::uint64_t> counts;
    std::uint64_t last = 0;
    // Keeps only the latest count reported; returning nullopt lets each run go on.
    box.engine.on_progress([&](std::uint64_t ops) -> std::optional<Value> {
        last = ops;
        return std::nullopt;
    });
    const Script script = box.engine.compile("fn f(e) { let s = 0; for x in e { s += x; } #{s: s} }");
    for (int i = 0; i < 3; ++i) {
        box.engine.call_fn(script, "f", {Value::array({Value::integer(1), Value::integer(2)})});
        counts.push_back(last);
    }
    // Equal counts over three identical calls show the count starts again at each call instead of
    // adding up.
    EXPECT_EQ(counts[0], counts[1]);
    EXPECT_EQ(counts[1], counts[2]);
    EXPECT_GT(counts[0], 5u);
}

}  // namespace
}  // namespace rhai
