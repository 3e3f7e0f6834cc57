/*
 * Checks how lists of mod pins (id, version, hash) are written to and read from JSON.
 * write_pin_list_json produces a compact array. write_pin_list_entry_pretty appends a "mods" key
 * and its array to an open writer. read_pin_list_json reads either form back from a
 * core::json::Reader. The helpers wrap a list in a pilot-like object, read a whole text as one
 * list, and turn a core::Error into its message.
 */
#include "modding/mod_pin.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/error.hpp"
#include "core/json_reader.hpp"

namespace {

using modding::ModPin;
using testing::StartsWith;

// This is the hash length used for written pins; reading also accepts shorter hashes such as
// "DEADBEEF".
const std::string kHash(64, 'a');

ModPin pin(std::string id) { return ModPin{std::move(id), "1.0.0", kHash}; }

// A pilot-like object holding the list under "mods", written in `style`.
std::string pilot_like(const std::vector<ModPin>& pins, core::json::Style style) {
    std::string out;
    core::json::Writer writer(out, style);
    writer.begin_object();
    writer.key("version");
    writer.integer(1);
    // The list is a member of the object here, so its indentation follows the object's depth.
    modding::write_pin_list_entry_pretty(writer, "mods", pins);
    writer.end_object();
    return out;
}

std::vector<ModPin> read_list(std::string_view text) {
    core::json::Reader reader(text);
    auto pins = modding::read_pin_list_json(reader);
    reader.finish();
    return pins;
}

// Returns the core::Error message, or "no error" when reading succeeds, so the StartsWith match
// fails visibly on accepted text.
std::string read_error(std::string_view text) {
    try {
        read_list(text);
    } catch (const core::Error& error) {
        return error.what();
    }
    return "no error";
}

TEST(ModPinWrite, CompactPinHasThreeKeysInOrderWithoutSpaces) {
    // Keys come in the fixed order id, version, hash, with no whitespace and only a comma between
    // pins.
    EXPECT_EQ(modding::write_pin_list_json({pin("abc")}),
              "[{\"id\":\"abc\",\"version\":\"1.0.0\",\"hash\":\"" + kHash + "\"}]");
    EXPECT_EQ(modding::write_pin_list_json({pin("a"), pin("b")}),
              "[{\"id\":\"a\",\"version\":\"1.0.0\",\"hash\":\"" + kHash + "\"},{\"id\":\"b\",\"version\":\"1.0.0\","
              "\"hash\":\"" + kHash + "\"}]");
}

TEST(ModPinWrite, PrettyListNestsEachPinOneLevelDeeper) {
    // Pretty style indents two spaces per level, and each pin object sits one level inside the
    // "mods" array.
    EXPECT_EQ(pilot_like({pin("abc")}, core::json::Style::Pretty),
              "{\n"
              "  \"version\": 1,\n"
              "  \"mods\": [\n"
              "    {\n"
              "      \"id\": \"abc\",\n"
              "      \"version\": \"1.0.0\",\n"
              "      \"hash\": \"" + kHash + "\"\n"
              "    }\n"
              "  ]\n"
              "}");
}

TEST(ModPinWrite, EmptyListIsBracketsInBothForms) {
    // In pretty style too, an empty list stays on one line as [].
    EXPECT_EQ(modding::write_pin_list_json({}), "[]");
    EXPECT_EQ(pilot_like({}, core::json::Style::Pretty), "{\n  \"version\": 1,\n  \"mods\": []\n}");
}

TEST(ModPinRead, BothWrittenFormsRoundTrip) {
    // The second pin has a hyphenated id, prerelease and build parts in its version, and an
    // uppercase hash, all of which must come back as written.
    const std::vector<ModPin> pins{pin("abc"), ModPin{"x-y", "2.0.0-beta.1+b", std::string(64, 'F')}};
    EXPECT_EQ(read_list(modding::write_pin_list_json(pins)), pins);

    // To read the pretty form, the reader is walked into the object, past "version" and its value,
    // and up to "mods", where read_pin_list_json takes over.
    const std::string pretty = pilot_like(pins, core::json::Style::Pretty);
    core::json::Reader reader(pretty);
    reader.begin_object("a pilot");
    std::string key;
    ASSERT_TRUE(reader.next_key(key));
    reader.skip_value();
    ASSERT_TRUE(reader.next_key(key));
    EXPECT_EQ(modding::read_pin_list_json(reader), pins);
}

TEST(ModPinRead, AcceptedShapes) {
    const ModPin expected{"abc", "1.0.0", "DEADBEEF"};
    struct Case {
        const char* name;
        std::string text;
    };
    // Keys may come in any order, unknown keys are skipped however deeply their values nest, and a
    // three-element array in id, version, hash order also reads as a pin.
    const std::vector<Case> cases{
        {"written order", R"([{"id":"abc","version":"1.0.0","hash":"DEADBEEF"}])"},
        {"other order", R"([{"hash":"DEADBEEF","id":"abc","version":"1.0.0"}])"},
        {"unknown keys skipped whatever they hold",
         R"([{"comment":{"a":[1,{"b":null}]},"id":"abc","version":"1.0.0","note":"x","hash":"DEADBEEF"}])"},
        {"array form", R"([["abc","1.0.0","DEADBEEF"]])"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read_list(c.text), std::vector<ModPin>{expected}) << c.name;
    }
    // The element form serves a record written as an array.
    core::json::Reader reader(R"([["abc","1.0.0","DEADBEEF"]])");
    EXPECT_EQ(modding::read_pin_list_element_json(reader), std::vector<ModPin>{expected});
}

TEST(ModPinRead, RefusedShapesNameTheFault) {
    struct Case {
        std::string text;
        std::string message;
    };
    // A short array names the expected length, a four-element array reports trailing characters,
    // and a top level that is not a list reports that a sequence was expected.
    const std::vector<Case> cases{
        {R"([{"id":"a","version":"1.0.0"}])", "missing field `hash`"},
        {R"([{"id":"a","id":"b","version":"1.0.0","hash":"h"}])", "duplicate field `id`"},
        {R"([{"id":1,"version":"1.0.0","hash":"h"}])", "invalid type: integer `1`, expected a string"},
        {R"([["a","1.0.0"]])", "invalid length 2, expected struct ModPin with 3 elements"},
        {R"([["a","1.0.0","h","extra"]])", "trailing characters"},
        {R"([5])", "invalid type: integer `5`, expected struct ModPin"},
        {R"("abc")", "invalid type: string \"abc\", expected a sequence"},
    };
    for (const auto& c : cases) {
        EXPECT_THAT(read_error(c.text), StartsWith(c.message + " at line 1 column ")) << c.text;
    }
}

}  // namespace
