/*
 * Runs every published root document and every entry of the case table through
 * test_support::check_schemas once for the suite, then reads verdicts back from the report lines.
 * One test requires each document to be accepted as a schema, and requires a deliberately
 * malformed one to be rejected. The other requires each case's report line to read valid or
 * invalid according to its verdict, and the C++ readers to accept exactly the cases not marked
 * refused. Cases are tied to report lines only by their position in the table, so "case i" always
 * means cases[i].
 */
#include "content/schema.hpp"

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "content/content_pack.hpp"
#include "content/record_json.hpp"
#include "core/json_codec.hpp"
#include "support/schema_check.hpp"

// The published documents checked by an independent draft-07 validator
// (Python's jsonschema): each must be a valid schema, and content must
// validate exactly when the record readers take it, in the object form the
// schemas describe.
namespace {

// What the schema and the record readers make of a document. The readers
// also take a pack or a record as the array of its values, a form the
// published schemas leave out.
enum Verdict { taken, refused, array_form };

// One instance checked against one root document.
struct Case {
    const char* name;
    // A root file name. It must be a key of both the documents map and the readers map, or the
    // case finds no report line or makes readers_take throw.
    const char* schema;
    const char* instance;
    Verdict verdict;
};

// Art, weapon and the other records in full, every field given.
#define FULL_WEAPON                                                                                              \
    R"({"id":"m:gun","name":"Gun","damage":-3,"speed":6,"cooldown":4,"behavior":"scripted","target":"all",)"  \
    R"("art":{"asset":null,"png":"art/shot.png","hd_png":"hd/shot.png","logical_width":4,"logical_height":8,)" \
    R"("frames":2,"nearest":true},"offsets":[[-4,0],[4,0]],"script":"gun.rhai","legacy":3})"

// Position in this array becomes the case number in the report. Inserting a case renumbers the
// later ones, but pairing still holds because both the listing and the check iterate this same
// array. Refused cases each break one rule that the readers also enforce, such as an unknown or
// wrongly cased key, a missing required field, a null where no null is allowed, a negative or
// fractional integer, or a pair of the wrong length.
const Case cases[] = {
    // Content packs.
    {"empty pack", "content-v1.json", "{}", taken},
    {"every list empty", "content-v1.json",
     R"({"music":[],"sounds":[],"weapons":[],"items":[],"enemies":[],"missions":[],"campaigns":[],"overrides":[]})",
     taken},
    {"every field of every record", "content-v1.json",
     R"({"music":[{"id":"m:theme","name":"Theme","file":"music/theme.mus","looping":false}],)"
     R"("sounds":[{"id":"m:zap","name":"Zap","file":"sfx/zap.wav","volume":100,"pan":0,"pitch":255,"priority":4}],)"
     R"("weapons":[)" FULL_WEAPON R"(],)"
     R"("items":[{"id":"m:pod","name":"Pod","description":"A pod.","price":500,"max_count":3,"initial_count":1,)"
     R"("weapon":"m:gun","shield":-10,"credits":0,"consumable":true,"special":true,)"
     R"("art":{"asset":4096,"logical_width":16,"logical_height":16},"script":null,"legacy":null}],)"
     R"("enemies":[{"id":"m:drone","name":"Drone","health":-5,"speed":3,"reward":10,"ground":true,"boss":false,)"
     R"("cooldown":20,"path":[[0,40],[-20,80]],"repeat":true,"weapon":"m:gun","drop":"m:pod","art":null,)"
     R"("script":"drone.rhai"}],)"
     R"("missions":[{"id":"m:wave_1","name":"Wave","art":{"png":"art/brief.png","logical_width":320,)"
     R"("logical_height":200},"duration":18446744073709551615,"auto_complete":false,)"
     R"("spawns":[{"tick":0,"enemy":"m:drone","x":-16,"y":-32,"difficulty":2}],)"
     R"("tiles":[{"art":{"asset":7,"logical_width":32,"logical_height":32},"health":10,"reward":50,)"
     R"("destroyed":{"asset":8,"logical_width":32,"logical_height":32}}],"columns":9,)"
     R"("layout":[0,0,0,0,0,0,0,0,0],"next":"base:sector_1_wave_2","music":null,"music_track":"m:theme",)"
     R"("script":"wave.rhai","legacy_map":null}],)"
     R"("campaigns":[{"id":"m:tour","name":"Tour","art":null,"missions":["m:wave_1"]}],)"
     R"("overrides":["base:forward_guns"]})",
     taken},
    {"only required fields", "content-v1.json",
     R"({"music":[{"id":"m:a","name":"A","file":"a.mus"}],"sounds":[{"id":"m:s","name":"S","file":"s.wav"}],)"
     R"("weapons":[{"id":"m:w","name":"W","damage":1,"speed":1,"cooldown":0,"behavior":"energy_grab",)"
     R"("target":"air"}],"items":[{"id":"m:i","name":"I","price":0}],"enemies":[{"id":"m:e","name":"E"}],)"
     R"("missions":[{"id":"m:m","name":"M","duration":0,"tiles":[{"art":{"logical_width":32,)"
     R"("logical_height":32}}]}],"campaigns":[{"id":"m:c","name":"C","missions":[]}]})",
     taken},
    {"unknown pack key", "content-v1.json", R"({"Music":[]})", refused},
    {"pack as an array", "content-v1.json", "[[],[]]", array_form},
    {"null list", "content-v1.json", R"({"weapons":null})", refused},
    {"unknown enemy key", "content-v1.json", R"({"enemies":[{"id":"m:e","name":"E","legacy":null}]})", refused},
    {"unknown key in a tile's art", "content-v1.json",
     R"({"missions":[{"id":"m:m","name":"M","duration":1,"tiles":[{"art":{"logical_width":32,)"
     R"("logical_height":32,"source":"x"}}]}]})",
     refused},
    {"second sound without file", "content-v1.json",
     R"({"sounds":[{"id":"m:s","name":"S","file":"s.wav"},{"id":"m:t","name":"T"}]})", refused},
    {"tile without art", "content-v1.json",
     R"({"missions":[{"id":"m:m","name":"M","duration":1,"tiles":[{"health":1}]}]})", refused},
    {"art without logical_height", "content-v1.json",
     R"({"items":[{"id":"m:i","name":"I","price":1,"art":{"png":"a.png","logical_width":8}}]})", refused},
    {"campaign without missions", "content-v1.json", R"({"campaigns":[{"id":"m:c","name":"C"}]})", refused},
    {"mission without duration", "content-v1.json", R"({"missions":[{"id":"m:m","name":"M"}]})", refused},
    {"offset of three numbers", "content-v1.json",
     R"({"weapons":[{"id":"m:w","name":"W","damage":1,"speed":1,"cooldown":0,"behavior":"beam","target":"air",)"
     R"("offsets":[[1,2,3]]}]})",
     refused},
    {"behaviour with a hyphen", "content-v1.json",
     R"({"weapons":[{"id":"m:w","name":"W","damage":1,"speed":1,"cooldown":0,"behavior":"energy-grab",)"
     R"("target":"air"}]})",
     refused},
    {"target in capitals", "content-v1.json",
     R"({"weapons":[{"id":"m:w","name":"W","damage":1,"speed":1,"cooldown":0,"behavior":"beam","target":"AIR"}]})",
     refused},
    {"negative priority", "content-v1.json", R"({"sounds":[{"id":"m:s","name":"S","file":"s.wav","priority":-1}]})",
     refused},
    {"fractional duration", "content-v1.json", R"({"missions":[{"id":"m:m","name":"M","duration":1.5}]})", refused},
    {"null description", "content-v1.json", R"({"items":[{"id":"m:i","name":"I","price":1,"description":null}]})",
     refused},
    {"null looping", "content-v1.json", R"({"music":[{"id":"m:a","name":"A","file":"a.mus","looping":null}]})",
     refused},
    {"record in array form", "content-v1.json", R"({"sounds":[["m:s","S","s.wav"]]})", array_form},
    // The records' own documents.
    {"sound", "sound-v1.json", R"({"id":"m:s","name":"S","file":"s.wav"})", taken},
    {"sound with a capitalised key", "sound-v1.json", R"({"id":"m:s","name":"S","file":"s.wav","Volume":1})", refused},
    {"music", "music-v1.json", R"({"id":"m:a","name":"A","file":"a.mus","looping":true})", taken},
    {"music without file", "music-v1.json", R"({"id":"m:a","name":"A"})", refused},
    {"weapon", "weapon-projectile-v1.json", FULL_WEAPON, taken},
    {"weapon without target", "weapon-projectile-v1.json",
     R"({"id":"m:w","name":"W","damage":1,"speed":1,"cooldown":0,"behavior":"beam"})", refused},
    {"item", "item-v1.json", R"({"id":"m:i","name":"I","price":5,"weapon":null})", taken},
    {"item with a price key in capitals", "item-v1.json", R"({"id":"m:i","name":"I","price":5,"Price":5})", refused},
    {"enemy", "enemy-v1.json", R"({"id":"m:e","name":"E","path":[[0,40]]})", taken},
    {"enemy with a one-number point", "enemy-v1.json", R"({"id":"m:e","name":"E","path":[[0]]})", refused},
    {"mission", "mission-v1.json",
     R"({"id":"m:m","name":"M","duration":5,"spawns":[{"tick":1,"enemy":"m:e","x":0,"y":0}]})", taken},
    {"spawn without x", "mission-v1.json",
     R"({"id":"m:m","name":"M","duration":5,"spawns":[{"tick":1,"enemy":"m:e","y":0}]})", refused},
    {"campaign", "campaign-v1.json", R"({"id":"m:c","name":"C","missions":["m:m"]})", taken},
    {"campaign art of negative width", "campaign-v1.json",
     R"({"id":"m:c","name":"C","missions":[],"art":{"asset":1,"logical_width":-1,"logical_height":2}})", refused},
};

#undef FULL_WEAPON

// Both tests share the one report, computed before any test in the suite runs.
class ContentSchemaValidation : public testing::Test {
protected:
    // The validator's report: one line per document, then one per case.
    static void SetUpTestSuite() {
        // File name to schema text, rendered the same way the document test pins it.
        std::map<std::string, std::string> documents;
        for (const content::RootSchema& root : content::root_schemas) {
            documents.emplace(root.file_name, content::root_schema_text(*root.definition));
        }
        // Proves the validator does reject a malformed schema.
        documents.emplace("broken.json", R"({"type": 12})");
        // Built in table order, so the validator numbers the cases the same way the table indexes
        // them.
        std::vector<test_support::SchemaCase> listed;
        for (const Case& c : cases) listed.push_back({c.schema, c.instance});
        // The validator runs once for all documents and cases. The tests afterwards only search
        // the returned lines.
        report_ = test_support::check_schemas(documents, listed);
    }

    // rfind(prefix, 0) == 0 is a starts-with test. Callers end each prefix with a space, so "case
    // 1 " cannot match the line for case 10. The fallback text matches no expected line, so a
    // missing report line fails with a readable message.
    static std::string line_starting(const std::string& prefix) {
        for (const std::string& line : report_) {
            if (line.rfind(prefix, 0) == 0) return line;
        }
        return "(no line " + prefix + ")";
    }

    // Declared inline so the static needs no separate definition. It is filled in SetUpTestSuite
    // before either test reads it.
    static inline std::vector<std::string> report_;
};

TEST_F(ContentSchemaValidation, EveryDocumentIsAValidDraft07Schema) {
    for (const content::RootSchema& root : content::root_schemas) {
        // The trailing space keeps one file name from matching the line of another name that
        // starts with it.
        const std::string prefix = "schema " + std::string(root.file_name) + " ";
        EXPECT_EQ(line_starting(prefix), prefix + "ok");
    }
    // The broken document must yield a line beginning with "schema broken.json bad:". This shows
    // the validator can reject a schema, so the "ok" lines above carry weight.
    EXPECT_EQ(line_starting("schema broken.json ").rfind("schema broken.json bad:", 0), 0u);
}

// Whether the readers take `instance`: a pack as a mod's content is read, a
// record's own document through its codec.
bool readers_take(std::string_view schema, std::string_view instance) {
    namespace json = core::json;
    // Each reader call discards its result. Only whether it throws matters. The lambdas capture
    // instance by reference, which holds because the map lives only for this call.
    const std::map<std::string_view, std::function<void()>> readers = {
        {"content-v1.json", [&] { content::ContentPack::from_json(instance); }},
        {"sound-v1.json", [&] { json::from_json<content::SoundDef>(instance); }},
        {"music-v1.json", [&] { json::from_json<content::MusicDef>(instance); }},
        {"weapon-projectile-v1.json", [&] { json::from_json<content::WeaponDef>(instance); }},
        {"item-v1.json", [&] { json::from_json<content::ItemDef>(instance); }},
        {"enemy-v1.json", [&] { json::from_json<content::EnemyDef>(instance); }},
        {"mission-v1.json", [&] { json::from_json<content::MissionDef>(instance); }},
        {"campaign-v1.json", [&] { json::from_json<content::CampaignDef>(instance); }},
    };
    try {
        // An unknown schema name makes at() throw std::out_of_range. That is not a core::Error, so
        // it escapes and fails the test instead of counting as a refusal.
        readers.at(schema)();
        return true;
    } catch (const core::Error&) {
        return false;
    }
}

TEST_F(ContentSchemaValidation, ContentValidatesExactlyWhenTheRecordReadersTakeItsObjectForm) {
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const std::string line = line_starting("case " + std::to_string(i) + " ");
        // array_form cases expect "invalid", since the published schemas describe only the object
        // form.
        const std::string expected = "case " + std::to_string(i) + (c.verdict == taken ? " valid" : " invalid");
        EXPECT_EQ(line.substr(0, expected.size()), expected) << c.name << ": " << line;
        // The readers must take both taken and array_form cases and throw only for refused ones.
        // array_form is thus the one verdict where schema and readers are expected to disagree.
        EXPECT_EQ(readers_take(c.schema, c.instance), c.verdict != refused) << c.name;
    }
}

}  // namespace
