/*
 * Tests Payload, the keyed entries that a hook event carries, by checking that every way of
 * reading one agrees with the JSON object it should equal. Entries can be given inline, added
 * later with add(), or taken from a JSON Value. In every case the first value given for a key
 * wins, keys read back in the Object's order, and signed and unsigned integers keep their kind.
 */
#include "simulation/payload.hpp"

#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/json_writer.hpp"
#include "tick_fixture.hpp"

namespace {

using core::json::Object;
using core::json::Value;
using simulation::Payload;

// The JSON text with every integer marked by its kind ("i" signed, "u"
// unsigned), since value equality lets 2 and 2u pass for each other.
std::string typed(const Value& value) {
    // Objects print member by member, so integers nested inside them get their marks too.
    if (const auto* object = value.get_if<Object>()) {
        std::string text = "{";
        for (const auto& [key, item] : *object) text += key + ":" + typed(item) + ",";
        return text + "}";
    }
    if (const auto* i = value.get_if<std::int64_t>()) return fmt::format("i{}", *i);
    if (const auto* u = value.get_if<std::uint64_t>()) return fmt::format("u{}", *u);
    std::string text;
    core::json::Writer(text).value(value);
    return text;
}

// Every way of reading a payload agrees with the JSON object it stands for.
void expect_reads_as(const Payload& payload, const Value& expected) {
    // The marked text is compared first, because the plain equality on the next line would let a
    // signed 2 match an unsigned 2.
    EXPECT_EQ(typed(payload.to_json()), typed(expected));
    EXPECT_EQ(payload, expected);
    std::vector<std::string> keys;
    // for_each may visit only keys of the expected object, with matching kinds. The key lists
    // compared at the end also require the same order.
    payload.for_each([&](std::string_view key, const Value& value) {
        keys.emplace_back(key);
        const Value* member = expected.find(key);
        ASSERT_NE(member, nullptr) << key;
        EXPECT_EQ(typed(value), typed(*member)) << key;
    });
    std::vector<std::string> expected_keys;
    for (const auto& [key, value] : *expected.get_if<Object>()) {
        expected_keys.push_back(key);
        const std::optional<Value> found = payload.find(key);
        ASSERT_TRUE(found.has_value()) << key;
        EXPECT_EQ(typed(*found), typed(value)) << key;
        // find_u64 has to agree with as_u64 on the JSON member, whatever the member's kind.
        EXPECT_EQ(payload.find_u64(key), value.as_u64()) << key;
    }
    EXPECT_EQ(keys, expected_keys);
    EXPECT_FALSE(payload.find("absent").has_value());
    EXPECT_FALSE(payload.find_u64("absent").has_value());
}

struct Case {
    const char* what;
    Payload payload;
    Value expected;
};

TEST(Payload, InlineEntriesReadAsTheirJsonObject) {
    const std::string text = "test:a_weapon_id_too_long_for_a_short_string";
    Payload added{{"x", std::int64_t{4}}};
    // Adding a key that already exists leaves the first value, so x still reads 4.
    added.add({"weapon", text});
    added.add({"x", std::int64_t{5}});
    added.add({"entity", std::uint64_t{7}});
    const std::vector<Case> cases{
        {"nothing", Payload{}, Value(Object{})},
        {"keys out of order, kinds kept",
         Payload{{"y", std::int64_t{-3}}, {"weapon", text}, {"entity", std::uint64_t{2}}, {"hostile", true},
                 {"damage", std::int64_t{0}}},
         Value(Object{{"damage", std::int64_t{0}},
                      {"entity", std::uint64_t{2}},
                      {"hostile", true},
                      {"weapon", text},
                      {"y", std::int64_t{-3}}})},
        {"the first of one key counts", Payload{{"x", std::int64_t{1}}, {"tick", false}, {"x", std::int64_t{2}}},
         Value(Object{{"tick", false}, {"x", std::int64_t{1}}})},
        {"entries added later", added,
         Value(Object{{"entity", std::uint64_t{7}}, {"weapon", text}, {"x", std::int64_t{4}}})},
        // Past what fits inline the payload holds JSON; nothing else changes.
        {"two texts", Payload{{"b", "t:two"}, {"a", "t:one"}, {"b", "t:three"}, {"c", std::uint64_t{1}}},
         Value(Object{{"a", "t:one"}, {"b", "t:two"}, {"c", std::uint64_t{1}}})},
        {"nine entries",
         Payload{{"i", std::int64_t{9}}, {"h", std::int64_t{8}}, {"g", std::int64_t{7}}, {"f", std::int64_t{6}},
                 {"e", std::int64_t{5}}, {"d", std::int64_t{4}}, {"c", std::int64_t{3}}, {"b", std::int64_t{2}},
                 {"a", std::uint64_t{1}}, {"i", std::int64_t{0}}},
         Value(Object{{"a", std::uint64_t{1}}, {"b", std::int64_t{2}}, {"c", std::int64_t{3}}, {"d", std::int64_t{4}},
                      {"e", std::int64_t{5}}, {"f", std::int64_t{6}}, {"g", std::int64_t{7}}, {"h", std::int64_t{8}},
                      {"i", std::int64_t{9}}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_reads_as(c.payload, c.expected);
        // A copy is independent of its original's text.
        Payload copy = c.payload;
        expect_reads_as(copy, c.expected);
    }
}

TEST(Payload, JsonPayloadsKeepTheValueTheyWereMadeFrom) {
    // An object Value is kept as JSON, so json() is not null, and it reads back unchanged, nested
    // array included.
    const Value nested(Object{{"entity", std::int64_t{-1}}, {"list", core::json::Array{1, "a"}}, {"tick", 3u}});
    Payload object(nested);
    ASSERT_NE(object.json(), nullptr);
    expect_reads_as(object, nested);
    // On a JSON payload add() also keeps an existing key, so entity stays -1 and only weapon is
    // new.
    object.add({"entity", std::uint64_t{5}});
    object.add({"weapon", "test:w"});
    Value grown = nested;
    grown.get_if<Object>()->emplace("weapon", "test:w");
    expect_reads_as(object, grown);

    // Anything else is kept too; it reads as holding no entries.
    for (const Value& other : {Value(), Value(5), Value(core::json::Array{Value(Object{})})}) {
        Payload payload(other);
        // add() changes nothing here, and to_json below still gives back the Value as it was made.
        payload.add({"x", std::int64_t{1}});
        EXPECT_EQ(typed(payload.to_json()), typed(other));
        EXPECT_FALSE(payload.find("x").has_value());
        EXPECT_FALSE(payload.find_u64("x").has_value());
        int visits = 0;
        payload.for_each([&visits](std::string_view, const Value&) { ++visits; });
        EXPECT_EQ(visits, 0);
    }
    // A default payload holds no JSON.
    EXPECT_EQ(Payload().json(), nullptr);
}

}  // namespace
