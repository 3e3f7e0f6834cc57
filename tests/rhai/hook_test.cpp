/*
 * Drives compiled scripts the way the game runtime calls its hooks, and checks the conversion
 * between script values and JSON. Hook owns a sandboxed engine and one compiled script. Its call
 * method converts the event and state from JSON, adds a fixed random list, calls the named
 * function and turns the result back into JSON. The HookLife tests feed each result's state into
 * the next call, as the runtime does between ticks. The JsonConversion tests check that to_json,
 * write_json and json_form agree with each other, including on the values that have no JSON form.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/json_codec.hpp"
#include "core/json_writer.hpp"
#include "rhai/convert.hpp"
#include "rhai/text.hpp"
#include "test_engine.hpp"

// A hook's life as the game's script runtime drives it: convert the event,
// state and random list, call the hook after the top-level statements, and
// read the answer back as JSON.
namespace rhai {
namespace {

using core::json::Value;
using Json = core::json::Value;
using JsonArray = core::json::Array;
using JsonObject = core::json::Object;

// The script is compiled once in the constructor, so every call to a hook runs against the same
// compiled functions and top-level constants.
struct Hook {
    testing::Sandbox box;
    Script script;

    explicit Hook(std::string_view source) : script(box.engine.compile(source)) {}

    // Every hook takes three arguments in the order event, state, random. The random list is fixed
    // so results can be checked: element i is i * 1000, for i from 0 to 31.
    Json call(std::string_view name, const Json& event, const Json& state) {
        JsonArray random;
        for (int i = 0; i < 32; ++i) random.push_back(Json(i * 1000));
        return to_json(box.engine.call_fn(script, name, {from_json(event), from_json(state), from_json(Json(random))}));
    }
};

// Looks up one member of a JSON object. Used only where the test already expects the value to be
// an object.
const Json& field(const Json& object, const std::string& key) { return object.get_if<JsonObject>()->at(key); }

TEST(HookLife, CounterKeptInState) {
    Hook hook(R"(
        fn on_tick(event, state, random) {
            state.count = (state.count ?? 0) + 1;
            #{ commands: [], state: state }
        }
    )");
    Json state = JsonObject{};
    // The returned state is passed back in on the next call, so count goes 1, 2, 3 only if the
    // script's change to state survives the round trip through JSON.
    for (int i = 1; i <= 3; ++i) {
        const Json result = hook.call("on_tick", JsonObject{}, state);
        state = field(result, "state");
        EXPECT_EQ(*field(state, "count").get_if<std::int64_t>(), i);
    }
}

TEST(HookLife, SpreadOfProjectilesBuiltInALoop) {
    Hook hook(R"(
        const SPREAD = 5;
        fn on_fire(event, state, random) {
            let commands = [];
            for i in 0..global::SPREAD {
                commands.push(#{ op: "projectile", weapon: "mod:pellet", x: event.x, y: event.y,
                                 vx: (i - 2) * 2, vy: -8 + random[i] / 10000 });
            }
            #{ commands: commands, state: state }
        }
    )");
    // With the fixed random list, random[i] / 10000 is i * 1000 / 10000 in integer division, which
    // is 0 for i from 0 to 4. So vy is always -8, while vx runs -4, -2, 0, 2, 4.
    const Json result = hook.call("on_fire", JsonObject{{"x", Json(100)}, {"y", Json(200)}}, JsonObject{});
    const auto& commands = *field(result, "commands").get_if<JsonArray>();
    ASSERT_EQ(commands.size(), 5u);
    for (std::size_t i = 0; i < commands.size(); ++i) {
        EXPECT_EQ(*field(commands[i], "op").get_if<std::string>(), "projectile");
        EXPECT_EQ(*field(commands[i], "x").get_if<std::int64_t>(), 100);
        EXPECT_EQ(*field(commands[i], "vx").get_if<std::int64_t>(), (static_cast<std::int64_t>(i) - 2) * 2);
        EXPECT_EQ(*field(commands[i], "vy").get_if<std::int64_t>(), -8 + static_cast<std::int64_t>(i) / 10);
    }
}

TEST(HookLife, TargetSearchFiltersTheEventEntities) {
    Hook hook(R"(
        fn on_tick(event, state, random) {
            let alive = event.entities.filter(|e| e.kind == "enemy" && e.health > 0);
            let best = ();
            for e in alive {
                if best == () || e.y > best.y { best = e; }
            }
            let commands = [];
            if best != () { commands.push(#{ op: "damage", entity: best.id, amount: 5 }); }
            #{ commands: commands }
        }
    )");
    auto entity = [](int id, const char* kind, int health, int y) {
        return Json(JsonObject{{"id", Json(id)}, {"kind", Json(kind)}, {"health", Json(health)}, {"y", Json(y)}});
    };
    // Entity 8 is not an enemy and entity 9 has zero health, so both are filtered out. Of the
    // remaining 7 (y 50) and 10 (y 60), the higher y wins, and the hook damages entity 10.
    const Json event = JsonObject{{"entities", JsonArray{entity(7, "enemy", 10, 50), entity(8, "pickup", 1, 90),
                                                          entity(9, "enemy", 0, 95), entity(10, "enemy", 3, 60)}}};
    const Json result = hook.call("on_tick", event, JsonObject{});
    const auto& commands = *field(result, "commands").get_if<JsonArray>();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(*field(commands[0], "entity").get_if<std::int64_t>(), 10);
}

TEST(HookLife, BossPhaseFlag) {
    Hook hook(R"(
        fn on_tick(event, state, random) {
            if state.phase == () { state.phase = 1; }
            if state.phase == 1 && event.boss_health < 500 {
                state.phase = 2;
                return #{ commands: [#{ op: "sound", asset: 12 }], state: state };
            }
            #{ commands: [], state: state }
        }
    )");
    Json state = JsonObject{};
    std::vector<std::size_t> sounds;
    // Traced through the hook: 900 and 600 leave phase at 1 with no command. 400 is below 500, so
    // phase becomes 2 and one sound command is issued. At 300 the phase is already 2, so no
    // command is issued.
    for (int health : {900, 600, 400, 300}) {
        const Json result = hook.call("on_tick", JsonObject{{"boss_health", Json(health)}}, state);
        state = field(result, "state");
        sounds.push_back(field(result, "commands").get_if<JsonArray>()->size());
    }
    EXPECT_EQ(sounds, (std::vector<std::size_t>{0, 0, 1, 0}));
    EXPECT_EQ(*field(state, "phase").get_if<std::int64_t>(), 2);
}

// A top-level let binding is not visible inside functions, while a const can be reached through
// global::. The error message carries the position of the name inside sneaky.
TEST(HookLife, TopLevelRunsFirstAndFunctionsSeeOnlyParameters) {
    Hook hook(R"(
        let hidden = 5;
        const SHOWN = 6;
        fn visible(a, b, c) { global::SHOWN }
        fn sneaky(a, b, c) { hidden }
    )");
    EXPECT_EQ(*hook.call("visible", Json(), Json()).get_if<std::int64_t>(), 6);
    try {
        hook.call("sneaky", Json(), Json());
        FAIL() << "top-level variable was visible";
    } catch (const ScriptError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::VariableNotFound);
        EXPECT_EQ(std::string(e.what()), "Variable not found: hidden (line 5, position 30)");
    }
}

TEST(HookLife, ErrorInAHelperNamesTheCall) {
    Hook hook("fn helper() { missing }\nfn on_hit(a, b, c) {\n    helper()\n}");
    hook.script.set_source_name("modA/scripts/a.rhai");
    try {
        hook.call("on_hit", Json(), Json());
        FAIL();
    } catch (const ScriptError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Variable not found: missing @ 'modA/scripts/a.rhai' (line 1, position 15)\n"
                  "in call to function 'helper' (from 'modA/scripts/a.rhai') (line 3, position 5)");
    }
}

TEST(JsonConversion, IntoScriptValues) {
    // 2^63 does not fit a signed 64-bit integer, so it arrives as a float (9.223372036854776e18),
    // while 7 stays an integer. The debug text lists map keys in sorted order.
    const Json json = JsonObject{
        {"null", Json()},
        {"flag", Json(true)},
        {"int", Json(std::int64_t{-5})},
        {"big", Json(std::uint64_t{1} << 63)},
        {"small_unsigned", Json(std::uint64_t{7})},
        {"float", Json(1.5)},
        {"list", JsonArray{Json("a"), Json(1)}},
    };
    const rhai::Value v = from_json(json);
    EXPECT_EQ(to_debug(v),
              R"(#{"big": 9.223372036854776e18, "flag": true, "float": 1.5, "int": -5, "list": ["a", 1], "null": (), )"
              R"("small_unsigned": 7})");
}

TEST(JsonConversion, BackFromScriptValues) {
    testing::Sandbox box;
    // The keys come back sorted byte-wise, so the upper-case "B" comes before the lower-case keys.
    // A char becomes a one-letter string, unit becomes null, and infinities and NaN also become
    // null.
    const rhai::Value v = box.run(R"(#{ zeta: 1, alpha: [1.0 / 0.0, -1.0 / 0.0, 0.0 / 0.0, 2.5], "B": 'c', u: (), t: true })");
    const Json json = to_json(v);
    const auto& object = *json.get_if<JsonObject>();
    std::vector<std::string> keys;
    for (const auto& [k, item] : object) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"B", "alpha", "t", "u", "zeta"}));
    EXPECT_EQ(*object.at("B").get_if<std::string>(), "c");
    EXPECT_TRUE(object.at("u").is_null());
    const auto& alpha = *object.at("alpha").get_if<JsonArray>();
    EXPECT_TRUE(alpha[0].is_null());
    EXPECT_TRUE(alpha[1].is_null());
    EXPECT_TRUE(alpha[2].is_null());
    EXPECT_EQ(*alpha[3].get_if<double>(), 2.5);
}

TEST(JsonConversion, KindsWithoutJsonFormFail) {
    testing::Sandbox box;
    // A function pointer, a closure and a range have no JSON form, and each must fail with
    // MismatchOutputType rather than produce output.
    for (const char* script : {"Fn(\"f\")", "[|x| x]", "#{r: 1..2}"}) {
        try {
            to_json(box.run(script));
            FAIL() << script;
        } catch (const ScriptError& e) {
            EXPECT_EQ(e.kind(), ErrorKind::MismatchOutputType) << script;
        }
    }
}

// The hook runtime keeps states in their JSON form and measures them by
// their compact text without building the JSON: both must agree with to_json
// exactly, failures included.
TEST(JsonConversion, JsonFormAndTextAgreeWithToJson) {
    // For each script, the reference answer is taken from to_json: the compact text, plus the
    // debug form of converting that JSON back. An error message is recorded instead when to_json
    // throws.
    testing::Sandbox box;
    // The cases cover escapes, -0.0, non-finite and extreme floats, non-ASCII chars and the int64
    // bounds. They also include values that fail only deep inside a map or list, and nesting right
    // around the depth limit.
    for (const char* script : {
             "#{ n: 1, list: [1, 2.5, \"x\", (), true, #{ deep: [[-0.0]] }], s: \"q\\\"\\n\" }",
             "#{ c: 'c', inf: [1.0 / 0.0, 0.0 / 0.0], big: 1e300, tiny: 1.5e-7, whole: 3.0 }",
             "['é', \"é\", 9223372036854775807, -9223372036854775807 - 1]",
             "()",
             "#{ a: 'c', b: Fn(\"f\"), c: 1..2 }",
             "[1..2, Fn(\"f\")]",
             "#{ ok: 1, bad: [|x| x] }",
             "let a = []; for i in 0..1030 { a = [a]; } a",  // nested past the limit
             "let a = [1]; for i in 0..1023 { a = [a]; } a",  // a number at the limit
             "let a = [1]; for i in 0..1024 { a = [a]; } a",  // a number one past it
         }) {
        const rhai::Value value = box.run(script);
        std::string expected_text, expected_form, expected_error;
        try {
            const Json json = to_json(value);
            expected_text = core::json::to_compact(json);
            expected_form = to_debug(from_json(json));
        } catch (const ScriptError& e) {
            expected_error = e.what();
        }
        std::string text;
        core::json::Writer out(text);
        try {
            // write_json must either produce exactly the compact text or throw exactly the same
            // message that to_json threw.
            write_json(value, out);
            EXPECT_EQ(text, expected_text) << script;
        } catch (const ScriptError& e) {
            EXPECT_EQ(e.what(), expected_error) << script;
        }
        try {
            // json_form must likewise match the value that the JSON round trip gives, or fail with
            // the same message.
            const rhai::Value form = json_form(value);
            EXPECT_EQ(to_debug(form), expected_form) << script;
        } catch (const ScriptError& e) {
            EXPECT_EQ(e.what(), expected_error) << script;
        }
    }
}

TEST(JsonConversion, JsonFormOfPlainValuesSharesTheirContents) {
    testing::Sandbox box;
    const rhai::Value plain = box.run("#{ list: [1, 2], name: \"a\" }");
    // A value already in JSON form is returned sharing the same map, so no copy is made. A char
    // has to become a string, so that map must be rebuilt and its address differs.
    EXPECT_EQ(&json_form(plain).as_map(), &plain.as_map());
    const rhai::Value with_char = box.run("#{ list: [1, 2], letter: 'a' }");
    EXPECT_NE(&json_form(with_char).as_map(), &with_char.as_map());
}

}  // namespace
}  // namespace rhai
