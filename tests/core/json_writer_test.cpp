/*
 * Tests the JSON writer. It covers shortest round-trip float text, string escaping, and the
 * token-by-token `Writer` in compact and pretty styles or building a `Value`. It also covers round
 * trips through `parse`, refusal of misplaced tokens, and `Value` equality. Several tests parse
 * the writer's output back, so reader and writer are checked against each other.
 */
#include "core/json_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/error.hpp"
#include "core/json_reader.hpp"

namespace {

using core::json::Value;

// Whole values keep ".0". Plain decimal notation holds from 1e15 down to 0.00001; beyond those,
// the exponent form is used, with no '+' sign and no leading zeros in the exponent.
TEST(JsonWriter, FloatsAreShortestRoundTripText) {
    const std::pair<double, std::string_view> cases[] = {
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {1.0, "1.0"},
        {-2.5, "-2.5"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.3333333333333333"},
        {100.0, "100.0"},
        {1e15, "1000000000000000.0"},
        {1e16, "1e16"},
        {1.5e16, "1.5e16"},
        {123456789012345680.0, "1.2345678901234568e17"},
        {0.0001, "0.0001"},
        {0.00001, "0.00001"},
        {0.000001, "1e-6"},
        {1.5e-7, "1.5e-7"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e308"},
        {9007199254740993.0, "9007199254740992.0"},
    };
    for (const auto& [value, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(core::json::format_double(value), text);
        // Each expected text must parse back to the identical double, which proves the round trip.
        EXPECT_EQ(*core::json::parse(text).get_if<double>(), value);
    }
    // `format_float` finds the shortest text for float precision, so 0.1f gives "0.1" and not the
    // longer digits of its widened double.
    EXPECT_EQ(core::json::format_float(0.1f), "0.1");
    EXPECT_EQ(core::json::format_float(1e13f), "1e13");
    EXPECT_EQ(core::json::format_float(16777216.0f), "16777216.0");
}

// Infinities and NaN, for both double and float, have no JSON form and are written as null.
TEST(JsonWriter, NonFiniteNumbersBecomeNull) {
    std::string out;
    core::json::Writer writer(out);
    writer.begin_array();
    writer.number(std::numeric_limits<double>::infinity());
    writer.number(std::nan(""));
    writer.number(-std::numeric_limits<float>::infinity());
    writer.end_array();
    EXPECT_EQ(out, "[null,null,null]");
}

TEST(JsonWriter, StringEscapes) {
    std::string out;
    using namespace std::string_literals;
    core::json::append_quoted(out, "q\" b\\ \b\t\n\f\r \x01\x1f\x7f / \xC3\xA9 \0."s);
    EXPECT_EQ(out, "\"q\\\" b\\\\ \\b\\t\\n\\f\\r \\u0001\\u001f\x7f / \xC3\xA9 \\u0000.\"");
}

// One fixed token sequence shared by three tests, so compact text, pretty text and a built `Value`
// all come from the same calls.
void write_sample(core::json::Writer& writer) {
    writer.begin_object();
    writer.key("name");
    writer.string("x");
    writer.key("list");
    writer.begin_array();
    // The writer's integer overloads are exercised for a plain int, an int64 and, further down,
    // UINT64_MAX.
    writer.integer(1);
    writer.integer(std::int64_t{-2});
    writer.begin_object();
    writer.end_object();
    writer.end_array();
    writer.key("empty");
    writer.begin_array();
    writer.end_array();
    writer.key("big");
    writer.integer(UINT64_MAX);
    writer.key("flag");
    writer.boolean(false);
    writer.key("none");
    writer.null();
    writer.end_object();
}

// Pretty style indents two spaces per level and puts ": " after each key; empty containers stay on
// one line as "[]" and "{}".
TEST(JsonWriter, CompactAndPrettyLayouts) {
    std::string compact;
    core::json::Writer compact_writer(compact);
    write_sample(compact_writer);
    EXPECT_EQ(compact, R"({"name":"x","list":[1,-2,{}],"empty":[],"big":18446744073709551615,"flag":false,"none":null})");

    std::string pretty;
    core::json::Writer pretty_writer(pretty, core::json::Style::Pretty);
    write_sample(pretty_writer);
    EXPECT_EQ(pretty,
              "{\n"
              "  \"name\": \"x\",\n"
              "  \"list\": [\n"
              "    1,\n"
              "    -2,\n"
              "    {}\n"
              "  ],\n"
              "  \"empty\": [],\n"
              "  \"big\": 18446744073709551615,\n"
              "  \"flag\": false,\n"
              "  \"none\": null\n"
              "}");
}

TEST(JsonWriter, BuildsFreeFormValues) {
    Value built;
    // A `Writer` made over a `Value` builds that value from the tokens instead of writing text.
    core::json::Writer writer(built);
    write_sample(writer);
    std::string compact;
    core::json::Writer compact_writer(compact);
    write_sample(compact_writer);
    EXPECT_EQ(built, core::json::parse(compact));
    // The value keeps its keys in byte order.
    std::string sorted;
    core::json::Writer sorted_writer(sorted);
    sorted_writer.value(built);
    // Writing the built value gives keys in byte order, not the order they were written in.
    EXPECT_EQ(sorted, R"({"big":18446744073709551615,"empty":[],"flag":false,"list":[1,-2,{}],"name":"x","none":null})");
}

TEST(JsonWriter, FreeFormValuesRoundTrip) {
    // Both texts are already compact and sorted, so writing them back must reproduce them exactly,
    // including -0.0, 1e100 and the extreme integers.
    const std::string_view texts[] = {
        R"({"a":[1,-1,18446744073709551615,-9223372036854775808,0.5,1e100,"é\n"],"b":{"c":null,"d":true}})",
        R"([[],{},"",0,-0.0,1.0])",
    };
    for (auto text : texts) {
        std::string out;
        core::json::Writer writer(out);
        writer.value(core::json::parse(text));
        EXPECT_EQ(out, text);
    }
}

// Inside an object, a value without a key, an `end_array`, and a second key in a row each throw
// `core::Error`.
TEST(JsonWriter, RefusesMisplacedTokens) {
    std::string out;
    core::json::Writer writer(out);
    writer.begin_object();
    EXPECT_THROW(writer.integer(1), core::Error);
    EXPECT_THROW(writer.end_array(), core::Error);
    writer.key("a");
    EXPECT_THROW(writer.key("b"), core::Error);
}

// Signed and unsigned integers compare equal by value, an integer never equals a float, and NaN is
// unequal to itself; arrays compare in order, while object equality ignores whitespace.
TEST(JsonValue, EqualityComparesNumbersByValue) {
    EXPECT_EQ(Value(std::int64_t{5}), Value(std::uint64_t{5}));
    EXPECT_NE(Value(std::int64_t{-1}), Value(UINT64_MAX));
    EXPECT_NE(Value(1), Value(1.0));
    EXPECT_NE(Value(std::nan("")), Value(std::nan("")));
    EXPECT_EQ(core::json::parse(R"({"a":[1,2]})"), core::json::parse(R"({ "a" : [ 1 , 2 ] })"));
    EXPECT_NE(core::json::parse(R"({"a":[1,2]})"), core::json::parse(R"({"a":[2,1]})"));
    Value object = core::json::parse(R"({"n":7,"u":18446744073709551615})");
    // `find` returns a pointer that is null for a missing key, and `as_u64` and `as_i64` return
    // optionals; UINT64_MAX does not fit int64, so `as_i64` gives nullopt.
    EXPECT_EQ(object.find("n")->as_u64(), 7u);
    EXPECT_EQ(object.find("u")->as_i64(), std::nullopt);
    EXPECT_EQ(object.find("missing"), nullptr);
}

}  // namespace
