/*
 * Tests the JSON form of RngMap, which maps string keys to LegacyRng generators. The read helper
 * parses a map and then calls finish, so the whole text must be one map. A generator is accepted
 * as an object with a seed field, with other fields skipped, or as a one-element array. Every
 * refusal is a core::Error carrying the reader's message and position. The writers emit keys in
 * sorted order in both compact and pretty styles, and the compact text reads back to an equal map.
 */
#include "simulation/rng_map.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/error.hpp"
#include "core/json_reader.hpp"
#include "core/json_writer.hpp"

namespace {

using simulation::LegacyRng;
using simulation::RngMap;

// finish runs after the map is read, so text after the closing brace also fails.
RngMap read(const std::string& text) {
    core::json::Reader reader(text);
    RngMap map = simulation::read_rng_map_json(reader);
    reader.finish();
    return map;
}

TEST(RngMap, ReadsEveryAcceptedForm) {
    // The seed cases cover both ends of the int32 range, a negative seed, and skipped fields
    // holding nested arrays, objects and null.
    const std::vector<std::pair<std::string, RngMap>> cases{
        {R"({})", {}},
        {R"({"m/a.rhai":{"seed":5}})", {{"m/a.rhai", LegacyRng{5}}}},
        // Other keys are skipped with their values, before or after the seed.
        {R"({"m/a.rhai":{"note":[1,{"x":null}],"seed":-5,"more":"text"}})", {{"m/a.rhai", LegacyRng{-5}}}},
        {R"({"m/a.rhai":[7]})", {{"m/a.rhai", LegacyRng{7}}}},
        {R"({"m/a.rhai":[-2147483648],"m/b.rhai":{"seed":2147483647}})",
         {{"m/a.rhai", LegacyRng{-2147483647 - 1}}, {"m/b.rhai", LegacyRng{2147483647}}}},
        // A key given twice keeps its later generator.
        {R"({"k":{"seed":1},"j":[3],"k":[2]})", {{"j", LegacyRng{3}}, {"k", LegacyRng{2}}}},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(read(text), expected) << text;
    }
}

TEST(RngMap, RefusesOtherFormsWithTheReaderMessage) {
    // Columns point at where the reader stopped. A missing seed is reported at the generator
    // object's closing brace, and an out-of-range or fractional seed where that number ends.
    const std::vector<std::pair<std::string, std::string>> cases{
        {R"({"k":{}})", "missing field `seed` at line 1 column 6"},
        {R"({"k":{"other":1}})", "missing field `seed` at line 1 column 15"},
        {R"({"k":{"seed":1,"seed":2}})", "duplicate field `seed` at line 1 column 21"},
        {R"({"k":[]})", "invalid length 0, expected struct LegacyRng with 1 element at line 1 column 6"},
        {R"({"k":[1,2]})", "trailing characters at line 1 column 9"},
        {R"({"k":5})", "invalid type: integer `5`, expected struct LegacyRng at line 1 column 6"},
        {R"({"k":"5"})", "invalid type: string \"5\", expected struct LegacyRng at line 1 column 8"},
        {R"({"k":null})", "invalid type: null, expected struct LegacyRng at line 1 column 9"},
        {R"({"k":{"seed":2147483648}})", "invalid value: integer `2147483648`, expected i32 at line 1 column 23"},
        {R"({"k":{"seed":1.5}})", "invalid type: floating point `1.5`, expected i32 at line 1 column 16"},
        {R"([])", "invalid type: sequence, expected a map at line 1 column 0"},
    };
    for (const auto& [text, message] : cases) {
        // If read returns, the case is marked failed; only core::Error is caught, so another
        // exception type ends the test.
        try {
            read(text);
            ADD_FAILURE() << "accepted " << text;
        } catch (const core::Error& error) {
            EXPECT_EQ(error.message(), message) << text;
        }
    }
}

TEST(RngMap, WritesCompactAndPrettyForms) {
    // Given zed before alpha, the written text lists alpha first, which shows keys come out
    // sorted.
    const RngMap map{{"zed/b.rhai", LegacyRng{-1}}, {"alpha/a.rhai", LegacyRng{12345}}};
    EXPECT_EQ(simulation::rng_map_to_json(map), R"({"alpha/a.rhai":{"seed":12345},"zed/b.rhai":{"seed":-1}})");
    EXPECT_EQ(simulation::rng_map_to_json({}), "{}");

    // Nests the entry inside an outer object after another key, so its indentation and separating
    // comma are checked at depth one.
    const auto pretty = [](const RngMap& m) {
        std::string text;
        core::json::Writer writer(text, core::json::Style::Pretty);
        writer.begin_object();
        writer.key("credits");
        writer.integer(3);
        simulation::write_rng_map_entry_pretty(writer, "script_rng", m);
        writer.end_object();
        return text;
    };
    EXPECT_EQ(pretty(map),
              "{\n"
              "  \"credits\": 3,\n"
              "  \"script_rng\": {\n"
              "    \"alpha/a.rhai\": {\n"
              "      \"seed\": 12345\n"
              "    },\n"
              "    \"zed/b.rhai\": {\n"
              "      \"seed\": -1\n"
              "    }\n"
              "  }\n"
              "}");
    // An empty map stays on one line as {} even in the pretty style.
    EXPECT_EQ(pretty({}), "{\n  \"credits\": 3,\n  \"script_rng\": {}\n}");
    EXPECT_EQ(read(simulation::rng_map_to_json(map)), map);
}

}  // namespace
