/*
 * Feeds Rhai values to read_command and read_commands and compares the Command produced or the
 * exact refusal text. The values come from evaluating script text or are assembled directly. A
 * command is accepted either as a map whose "op" names the variant, or as an array with the op
 * first and the fields after it in order. The tests pin defaults for omitted fields, text given as
 * byte arrays, type and range errors for each numeric width, whole-list failure, and a nesting
 * limit.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "core/error.hpp"
#include "modding/command_reader.hpp"
#include "rhai/engine.hpp"

namespace modding {
namespace {

namespace c = command;

// A script value written as a Rhai expression.
rhai::Value eval(const std::string& expression) {
    // A fresh engine for each expression, so no state carries between cases.
    rhai::Engine engine;
    return engine.eval(engine.compile(expression));
}

// Returns the error text, or "accepted" when read_command returns normally, so each case compares
// one string either way.
std::string refusal(const rhai::Value& value) {
    try {
        read_command(value);
    } catch (const core::Error& error) {
        return error.what();
    }
    return "accepted";
}

struct Accepted {
    const char* script;
    Command expected;
};

TEST(CommandReader, ReadsMapsAndSequencesWithTheirDefaults) {
    // In sequence form the projectile's hostile flag may be left off and reads as false.
    // "complete" ignores extra fields of any shape. Effect kind defaults to AirBlast and may be a
    // name or a single-key map holding a unit or empty map. Arc ticks default to 3, and a unit
    // anchor counts as absent. The largest i64 passes as an entity, the smallest i32 as damage and
    // the largest u32 as a sound. Id and objective text are not checked for form.
    const Accepted cases[] = {
        {R"(#{op: "spawn", enemy: "base:u1", x: -3, y: 7})", c::Spawn{"base:u1", -3, 7}},
        {R"(["spawn", "base:u1", 1, 2])", c::Spawn{"base:u1", 1, 2}},
        {R"(["projectile", "m:w", 1, 2, 3, 4])", c::Projectile{"m:w", 1, 2, 3, 4, false}},
        {R"(#{op: "projectile", weapon: "m:w", x: 1, y: 2, vx: 3, vy: 4, hostile: true})",
         c::Projectile{"m:w", 1, 2, 3, 4, true}},
        {R"(#{op: "complete", anything: 1, more: [1, #{a: ()}]})", c::Complete{}},
        {R"(["fail"])", c::Fail{}},
        {R"(#{op: "effect", x: 1, y: 2})", c::Effect{1, 2, ScriptEffectKind::AirBlast}},
        {R"(#{op: "effect", x: 1, y: 2, kind: "sparkle"})", c::Effect{1, 2, ScriptEffectKind::Sparkle}},
        {R"(#{op: "effect", x: 1, y: 2, kind: #{flare: ()}})", c::Effect{1, 2, ScriptEffectKind::Flare}},
        {R"(#{op: "effect", x: 1, y: 2, kind: #{person: #{}}})", c::Effect{1, 2, ScriptEffectKind::Person}},
        {R"(#{op: "arc", x: 1, y: 2, to_x: 3, to_y: 4})", c::Arc{1, 2, 3, 4, 3, {}, {}}},
        {R"(#{op: "arc", x: 1, y: 2, to_x: 3, to_y: 4, anchor: (), to_anchor: 0, ticks: 12})",
         c::Arc{1, 2, 3, 4, 12, {}, 0}},
        {R"(#{op: "animation", entity: 5})", c::Animation{5, {}}},
        {R"(["animation", 5, ()])", c::Animation{5, {}}},
        {R"(["animation", 5, 2])", c::Animation{5, 2}},
        {R"(#{op: "give_item", item: "base:x", count: 0})", c::GiveItem{"base:x", 0}},
        {R"(#{op: "damage", entity: 9223372036854775807, amount: -2147483648})",
         c::Damage{9223372036854775807ull, -2147483648}},
        {R"(#{op: "spawn", enemy: "not an id", x: 0, y: 0})", c::Spawn{"not an id", 0, 0}},
        {R"(["objective", "", 4])", c::Objective{"", 4}},
        {R"(["sound", 4294967295])", c::Sound{4294967295u}},
    };
    for (const Accepted& test : cases) {
        SCOPED_TRACE(test.script);
        EXPECT_EQ(read_command(eval(test.script)), test.expected);
    }
}

TEST(CommandReader, TextFieldsTakeByteArraysOfValidUtf8) {
    rhai::Map map;
    map.emplace("op", rhai::Value::string("give_item"));
    // A blob of valid UTF-8 is taken where a string field is expected.
    map.emplace("item", rhai::Value::blob({'b', 'a', 's', 'e', ':', 'x'}));
    map.emplace("count", rhai::Value::integer(1));
    EXPECT_EQ(read_command(rhai::Value::map(map)), Command(c::GiveItem{"base:x", 1}));

    // A lone 0xFF byte is not valid UTF-8, so the blob is refused as a string.
    map["item"] = rhai::Value::blob({0xFF});
    EXPECT_EQ(refusal(rhai::Value::map(map)), "Syntax error: invalid value: byte array, expected a string");
}

struct Refused {
    const char* script;
    const char* message;
};

TEST(CommandReader, RefusalsCarryTheirExactTexts) {
    // Traced: with unknown fields zz and z, z is named, as it sorts first. A one- or two-field set
    // reads "expected `amount`" or "`entity` or `amount`". A sequence one short names the struct
    // variant, while one too long gives a plain element count. A non-string op, or a Fn value,
    // fails with "Output type incorrect" instead of a syntax error. With p sorting after op, the
    // unknown op is reported before the Fn is reached.
    const Refused cases[] = {
        {"#{}", "Syntax error: missing field `op`"},
        {"[]", "Syntax error: missing field `op`"},
        {R"(#{op: "Spawn"})",
         "Syntax error: unknown variant `Spawn`, expected one of `spawn`, `projectile`, `damage`, `despawn`, "
         "`move`, `velocity`, `animation`, `give_item`, `consume_item`, `credits`, `shield`, `effect`, `arc`, "
         "`sound`, `play_sound`, `objective`, `complete`, `fail`"},
        {R"(["fail", 1])", "Syntax error: invalid length 1, expected 0 elements in sequence"},
        {R"(#{op: "spawn", enemy: "a:b", x: 1})", "Syntax error: missing field `y`"},
        {R"(#{op: "spawn", x: 1})", "Syntax error: missing field `enemy`"},
        {R"(#{op: "spawn", x: 1, z: 2})", "Syntax error: unknown field `z`, expected one of `enemy`, `x`, `y`"},
        {R"(#{op: "spawn", zz: 1, z: 2})", "Syntax error: unknown field `z`, expected one of `enemy`, `x`, `y`"},
        {R"(#{op: "credits", value: 1})", "Syntax error: unknown field `value`, expected `amount`"},
        {R"(#{op: "damage", hit: 1})", "Syntax error: unknown field `hit`, expected `entity` or `amount`"},
        {R"(#{op: "spawn", enemy: "a:b", x: 1.0, y: 2})", "Syntax error: invalid type: floating point `1.0`, expected i32"},
        {R"(#{op: "spawn", enemy: "a:b", x: 2147483648, y: 2})",
         "Syntax error: invalid value: integer `2147483648`, expected i32"},
        {R"(#{op: "despawn", entity: -1})", "Syntax error: invalid value: integer `-1`, expected u64"},
        {R"(#{op: "give_item", item: "a:b", count: 4294967296})",
         "Syntax error: invalid value: integer `4294967296`, expected u32"},
        {R"(#{op: "give_item", item: 'x', count: 1})", "Syntax error: invalid type: character `x`, expected a string"},
        {R"(#{op: "projectile", weapon: "a:b", x: 1, y: 2, vx: 3, vy: 4, hostile: 1})",
         "Syntax error: invalid type: integer `1`, expected a boolean"},
        {R"(#{op: "effect", x: 1, y: 2, kind: ()})", "Syntax error: invalid type: unit value, expected string or map"},
        {R"(#{op: "effect", x: 1, y: 2, kind: 5})", "Syntax error: invalid type: integer `5`, expected string or map"},
        {R"(#{op: "effect", x: 1, y: 2, kind: "Flare"})",
         "Syntax error: unknown variant `Flare`, expected one of `ground_blast`, `small_ground`, `large_air`, "
         "`medium_air`, `small_air`, `air_blast`, `energy`, `person`, `platoon`, `flare`, `sparkle`"},
        {R"(#{op: "effect", x: 1, y: 2, kind: #{}})", "Syntax error: invalid value: map, expected map with a single key"},
        {R"(#{op: "effect", x: 1, y: 2, kind: #{flare: (), person: ()}})",
         "Syntax error: invalid value: map, expected map with a single key"},
        {R"(#{op: "effect", x: 1, y: 2, kind: #{flare: 1}})", "Syntax error: invalid type: integer `1`, expected unit"},
        {R"(#{op: "arc", x: 1, y: 2, to_x: 3, to_y: 4, ticks: ()})",
         "Syntax error: invalid type: unit value, expected u32"},
        {R"(["animation", 5])", "Syntax error: invalid length 1, expected struct variant Command::Animation with 2 elements"},
        {R"(["despawn"])", "Syntax error: invalid length 0, expected struct variant Command::Despawn with 1 element"},
        {R"(["spawn", "a:b", 1])", "Syntax error: invalid length 2, expected struct variant Command::Spawn with 3 elements"},
        {R"(["spawn", "a:b", 1, 2, 3])", "Syntax error: invalid length 4, expected 3 elements in sequence"},
        {R"(["credits", 1, 2])", "Syntax error: invalid length 2, expected 1 element in sequence"},
        {"5", "Syntax error: invalid type: integer `5`, expected internally tagged enum Command"},
        {"'c'", "Syntax error: invalid type: string \"c\", expected internally tagged enum Command"},
        {R"("spawn")", "Syntax error: invalid type: string \"spawn\", expected internally tagged enum Command"},
        {"()", "Syntax error: invalid type: unit value, expected internally tagged enum Command"},
        {R"(#{op: 1})", "Output type incorrect: i64 (expecting string)"},
        {R"(#{op: "complete", f: Fn("x")})", "Output type incorrect: Fn (expecting data)"},
        // A value without data form is met before the op name that sorts after it.
        {R"(#{a: Fn("x"), op: "nothing"})", "Output type incorrect: Fn (expecting data)"},
        {R"(#{op: "nothing", p: Fn("x")})",
         "Syntax error: unknown variant `nothing`, expected one of `spawn`, `projectile`, `damage`, `despawn`, "
         "`move`, `velocity`, `animation`, `give_item`, `consume_item`, `credits`, `shield`, `effect`, `arc`, "
         "`sound`, `play_sound`, `objective`, `complete`, `fail`"},
        {R"(Fn("x"))", "Output type incorrect: Fn (expecting Command)"},
    };
    for (const Refused& test : cases) {
        SCOPED_TRACE(test.script);
        EXPECT_EQ(refusal(eval(test.script)), test.message);
    }
}

TEST(CommandReader, ACommandListFailsWhole) {
    // Two valid entries, in map and array form, read as a two-command list.
    EXPECT_EQ(read_commands(eval(R"([#{op: "credits", amount: 1}, ["fail"]])")).size(), 2u);
    try {
        // The third entry lacks amount, so the whole call throws with that entry's message and no
        // command is returned for the first two.
        read_commands(eval(R"([#{op: "credits", amount: 1}, ["fail"], #{op: "credits"}])"));
        FAIL() << "accepted";
    } catch (const core::Error& error) {
        EXPECT_STREQ(error.what(), "Syntax error: missing field `amount`");
    }
}

TEST(CommandReader, DeepNestingIsRefusedWithoutExhaustingTheStack) {
    rhai::Value deep = rhai::Value::integer(1);
    // 2000 arrays nested around an integer, put in an extra field of "complete", which ignores its
    // extra fields otherwise, so the depth alone causes the refusal.
    for (int i = 0; i < 2000; ++i) deep = rhai::Value::array({deep});
    rhai::Map map;
    map.emplace("op", rhai::Value::string("complete"));
    map.emplace("x", deep);
    EXPECT_EQ(refusal(rhai::Value::map(map)), "Syntax error: value nests too deeply");
}

}  // namespace
}  // namespace modding
