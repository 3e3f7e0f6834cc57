#include "content/schema.hpp"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/schema_check.hpp"

// The published documents checked by an independent draft-07 validator
// (Python's jsonschema): each must be a valid schema, and content written as
// the record readers take it must validate while bad content must not.
namespace {

struct Case {
    const char* name;
    const char* schema;
    const char* instance;
    bool valid;
};

// Art, weapon and the other records in full, every field given.
#define FULL_WEAPON                                                                                              \
    R"({"id":"m:gun","name":"Gun","damage":-3,"speed":6,"cooldown":4,"behavior":"scripted","target":"all",)"  \
    R"("art":{"asset":null,"png":"art/shot.png","hd_png":"hd/shot.png","logical_width":4,"logical_height":8,)" \
    R"("frames":2,"nearest":true},"offsets":[[-4,0],[4,0]],"script":"gun.rhai","legacy":3})"

const Case cases[] = {
    // Content packs.
    {"empty pack", "content-v1.json", "{}", true},
    {"every list empty", "content-v1.json",
     R"({"music":[],"sounds":[],"weapons":[],"items":[],"enemies":[],"missions":[],"campaigns":[],"overrides":[]})",
     true},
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
     true},
    {"only required fields", "content-v1.json",
     R"({"music":[{"id":"m:a","name":"A","file":"a.mus"}],"sounds":[{"id":"m:s","name":"S","file":"s.wav"}],)"
     R"("weapons":[{"id":"m:w","name":"W","damage":1,"speed":1,"cooldown":0,"behavior":"energy_grab",)"
     R"("target":"air"}],"items":[{"id":"m:i","name":"I","price":0}],"enemies":[{"id":"m:e","name":"E"}],)"
     R"("missions":[{"id":"m:m","name":"M","duration":0,"tiles":[{"art":{"logical_width":32,)"
     R"("logical_height":32}}]}],"campaigns":[{"id":"m:c","name":"C","missions":[]}]})",
     true},
    {"unknown pack key", "content-v1.json", R"({"Music":[]})", false},
    {"pack as an array", "content-v1.json", "[[],[]]", false},
    {"null list", "content-v1.json", R"({"weapons":null})", false},
    {"unknown enemy key", "content-v1.json", R"({"enemies":[{"id":"m:e","name":"E","legacy":null}]})", false},
    {"unknown key in a tile's art", "content-v1.json",
     R"({"missions":[{"id":"m:m","name":"M","duration":1,"tiles":[{"art":{"logical_width":32,)"
     R"("logical_height":32,"source":"x"}}]}]})",
     false},
    {"second sound without file", "content-v1.json",
     R"({"sounds":[{"id":"m:s","name":"S","file":"s.wav"},{"id":"m:t","name":"T"}]})", false},
    {"tile without art", "content-v1.json",
     R"({"missions":[{"id":"m:m","name":"M","duration":1,"tiles":[{"health":1}]}]})", false},
    {"art without logical_height", "content-v1.json",
     R"({"items":[{"id":"m:i","name":"I","price":1,"art":{"png":"a.png","logical_width":8}}]})", false},
    {"campaign without missions", "content-v1.json", R"({"campaigns":[{"id":"m:c","name":"C"}]})", false},
    {"mission without duration", "content-v1.json", R"({"missions":[{"id":"m:m","name":"M"}]})", false},
    {"offset of three numbers", "content-v1.json",
     R"({"weapons":[{"id":"m:w","name":"W","damage":1,"speed":1,"cooldown":0,"behavior":"beam","target":"air",)"
     R"("offsets":[[1,2,3]]}]})",
     false},
    {"behaviour with a hyphen", "content-v1.json",
     R"({"weapons":[{"id":"m:w","name":"W","damage":1,"speed":1,"cooldown":0,"behavior":"energy-grab",)"
     R"("target":"air"}]})",
     false},
    {"target in capitals", "content-v1.json",
     R"({"weapons":[{"id":"m:w","name":"W","damage":1,"speed":1,"cooldown":0,"behavior":"beam","target":"AIR"}]})",
     false},
    {"negative priority", "content-v1.json", R"({"sounds":[{"id":"m:s","name":"S","file":"s.wav","priority":-1}]})",
     false},
    {"fractional duration", "content-v1.json", R"({"missions":[{"id":"m:m","name":"M","duration":1.5}]})", false},
    {"null description", "content-v1.json", R"({"items":[{"id":"m:i","name":"I","price":1,"description":null}]})",
     false},
    {"null looping", "content-v1.json", R"({"music":[{"id":"m:a","name":"A","file":"a.mus","looping":null}]})",
     false},
    {"record in array form", "content-v1.json", R"({"sounds":[["m:s","S","s.wav"]]})", false},
    // The records' own documents.
    {"sound", "sound-v1.json", R"({"id":"m:s","name":"S","file":"s.wav"})", true},
    {"sound with a capitalised key", "sound-v1.json", R"({"id":"m:s","name":"S","file":"s.wav","Volume":1})", false},
    {"music", "music-v1.json", R"({"id":"m:a","name":"A","file":"a.mus","looping":true})", true},
    {"music without file", "music-v1.json", R"({"id":"m:a","name":"A"})", false},
    {"weapon", "weapon-projectile-v1.json", FULL_WEAPON, true},
    {"weapon without target", "weapon-projectile-v1.json",
     R"({"id":"m:w","name":"W","damage":1,"speed":1,"cooldown":0,"behavior":"beam"})", false},
    {"item", "item-v1.json", R"({"id":"m:i","name":"I","price":5,"weapon":null})", true},
    {"item with a price key in capitals", "item-v1.json", R"({"id":"m:i","name":"I","price":5,"Price":5})", false},
    {"enemy", "enemy-v1.json", R"({"id":"m:e","name":"E","path":[[0,40]]})", true},
    {"enemy with a one-number point", "enemy-v1.json", R"({"id":"m:e","name":"E","path":[[0]]})", false},
    {"mission", "mission-v1.json",
     R"({"id":"m:m","name":"M","duration":5,"spawns":[{"tick":1,"enemy":"m:e","x":0,"y":0}]})", true},
    {"spawn without x", "mission-v1.json",
     R"({"id":"m:m","name":"M","duration":5,"spawns":[{"tick":1,"enemy":"m:e","y":0}]})", false},
    {"campaign", "campaign-v1.json", R"({"id":"m:c","name":"C","missions":["m:m"]})", true},
    {"campaign art of negative width", "campaign-v1.json",
     R"({"id":"m:c","name":"C","missions":[],"art":{"asset":1,"logical_width":-1,"logical_height":2}})", false},
};

#undef FULL_WEAPON

class ContentSchemaValidation : public testing::Test {
protected:
    // The validator's report: one line per document, then one per case.
    static void SetUpTestSuite() {
        std::map<std::string, std::string> documents;
        for (const content::RootSchema& root : content::root_schemas) {
            documents.emplace(root.file_name, content::root_schema_text(*root.definition));
        }
        // Proves the validator does reject a malformed schema.
        documents.emplace("broken.json", R"({"type": 12})");
        std::vector<test_support::SchemaCase> listed;
        for (const Case& c : cases) listed.push_back({c.schema, c.instance});
        report_ = test_support::check_schemas(documents, listed);
    }

    static std::string line_starting(const std::string& prefix) {
        for (const std::string& line : report_) {
            if (line.rfind(prefix, 0) == 0) return line;
        }
        return "(no line " + prefix + ")";
    }

    static inline std::vector<std::string> report_;
};

TEST_F(ContentSchemaValidation, EveryDocumentIsAValidDraft07Schema) {
    for (const content::RootSchema& root : content::root_schemas) {
        const std::string prefix = "schema " + std::string(root.file_name) + " ";
        EXPECT_EQ(line_starting(prefix), prefix + "ok");
    }
    EXPECT_EQ(line_starting("schema broken.json ").rfind("schema broken.json bad:", 0), 0u);
}

TEST_F(ContentSchemaValidation, ContentValidatesExactlyWhenTheRecordReadersWouldTakeIt) {
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string line = line_starting("case " + std::to_string(i) + " ");
        const std::string expected = "case " + std::to_string(i) + (cases[i].valid ? " valid" : " invalid");
        EXPECT_EQ(line.substr(0, expected.size()), expected) << cases[i].name << ": " << line;
    }
}

}  // namespace
