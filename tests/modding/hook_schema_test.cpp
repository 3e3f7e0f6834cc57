/*
 * Checks the hook result schema that HookResult::root_schema builds in three ways: its
 * pretty-printed text must match the pinned golden file byte for byte, its definitions must be
 * exactly the command union and the effect kinds, and a list of JSON instances must each be judged
 * valid or invalid as the list says. The instances go through test_support::check_schemas against
 * the same text. That helper reports one line for the schema, then one line per case in the given
 * order.
 */
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "modding/hook_result.hpp"
#include "support/schema_check.hpp"

namespace modding {
namespace {

// The golden comparison and the validator both read this text, so they check the same bytes.
std::string hook_document() { return core::json_schema::to_pretty(HookResult::root_schema()); }

TEST(HookSchema, DocumentMatchesThePublishedTextByteForByte) {
    // Binary mode keeps line endings as stored, which a byte-for-byte comparison needs.
    std::ifstream in(std::string(MV_SOURCE_DIR) + "/tests/modding/golden/hook-v1.json", std::ios::binary);
    const std::string golden(std::istreambuf_iterator<char>(in), {});
    // A missing or unreadable file reads as an empty string, so this check stops the test there
    // instead of reporting a mismatch against nothing.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(hook_document(), golden);
}

TEST(HookSchema, DefinitionsAreTheCommandUnionAndTheEffectKinds) {
    const core::json_schema::Document document = HookResult::root_schema();
    ASSERT_EQ(document.definitions.size(), 2u);
    const core::json_schema::Schema& command = document.definitions.at("Command");
    // There must be one alternative per command op name. A keyword count of one means the Command
    // definition carries its oneOf and nothing else.
    EXPECT_EQ(command.one_of.size(), command_op_names.size());
    EXPECT_EQ(core::json_schema::keyword_count(command), 1u);
    EXPECT_EQ(document.definitions.at("ScriptEffectKind").enumeration.size(), script_effect_kind_names.size());
}

// One instance as JSON text, with whether the validator must accept it.
struct Case {
    const char* instance;
    bool valid;
};

// Instances checked by an independent draft-07 validator against the document.
constexpr Case cases[] = {
    {R"({})", true},
    {R"({"commands": [], "state": null})", true},
    {R"({"commands": [], "state": {"a": [1, 2.5]}})", true},
    {R"({"commands": [], "other": 1})", false},
    {R"({"commands": [{"x": 1}]})", false},
    {R"({"commands": [{"op": "jump"}]})", false},
    {R"({"commands": [{"op": "spawn", "enemy": "a:b", "x": 1, "y": 2, "z": 3}]})", false},
    {R"({"commands": [{"op": "complete"}, {"op": "fail"}]})", true},
    {R"({"commands": [{"op": "complete", "x": 1}]})", false},
    {R"({"commands": [{"op": "fail", "x": 1}]})", false},
    {R"({"commands": [{"op": "arc", "x": 1, "y": 2, "to_x": 3, "to_y": 4}]})", true},
    {R"({"commands": [{"op": "arc", "x": 1, "y": 2, "to_x": 3, "to_y": 4, "ticks": 0}]})", false},
    {R"({"commands": [{"op": "arc", "x": 1, "y": 2, "to_x": 3, "to_y": 4, "ticks": 13}]})", false},
    {R"({"commands": [{"op": "arc", "x": 1, "y": 2, "to_x": 3, "to_y": 4, "anchor": null}]})", true},
    {R"({"commands": [{"op": "animation", "entity": 3}]})", true},
    {R"({"commands": [{"op": "animation", "entity": 3, "frame": null}]})", true},
    {R"({"commands": [{"op": "despawn", "entity": -1}]})", false},
    {R"({"commands": [{"op": "give_item", "item": "a:b", "count": -1}]})", false},
    {R"({"commands": [{"op": "sound", "asset": -1}]})", false},
    {R"({"commands": [{"op": "credits", "amount": -1}]})", true},
    {R"({"commands": [{"op": "spawn", "enemy": "a:b", "x": -40000, "y": 0}]})", true},
    {R"({"commands": [{"op": "velocity", "entity": 1, "vx": -500, "vy": 0}]})", true},
    {R"({"commands": [{"op": "effect", "x": 1, "y": 2, "kind": "flare"}]})", true},
    {R"({"commands": [{"op": "effect", "x": 1, "y": 2, "kind": "Flare"}]})", false},
};

// Every case is checked against the one document, and the report holds one line more than there
// are cases.
TEST(HookSchema, ValidatesTheShapesTheReaderTakes) {
    std::vector<test_support::SchemaCase> listed;
    for (const Case& c : cases) listed.push_back({"hook-v1.json", c.instance});
    const std::vector<std::string> lines = test_support::check_schemas({{"hook-v1.json", hook_document()}}, listed);
    ASSERT_EQ(lines.size(), std::size(cases) + 1);
    EXPECT_EQ(lines[0], "schema hook-v1.json ok");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string expected = "case " + std::to_string(i) + (cases[i].valid ? " valid" : " invalid");
        // Only the start of each line is compared, for example "case 3 invalid", so any text the
        // validator adds after the verdict does not matter.
        EXPECT_EQ(lines[i + 1].substr(0, expected.size()), expected) << cases[i].instance;
    }
}

}  // namespace
}  // namespace modding
