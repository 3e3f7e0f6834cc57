/*
 * Pins the JSON Schema text that content::root_schema_text produces for the roots listed in
 * content::root_schemas. root_named finds a root by file name and read_golden loads expected text
 * from the source tree. The sound and music documents are compared against inline text and the
 * pack's document against a golden file. js::root_document then splits each root into its body and
 * definitions, which must match the matching pieces of the pack's document.
 */
#include "content/schema.hpp"

#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace {

namespace js = core::json_schema;

// Linear search by file name. Throwing for an unknown name makes a misspelt name fail the test
// with a message instead of yielding a missing root.
const content::RootSchema& root_named(std::string_view file_name) {
    for (const content::RootSchema& root : content::root_schemas) {
        if (root.file_name == file_name) return root;
    }
    throw std::runtime_error("no root schema " + std::string(file_name));
}

std::string read_golden(const char* name) {
    // The path is built from MV_SOURCE_DIR, so the result does not depend on the working
    // directory. Binary mode keeps the bytes as stored, so line endings compare exactly against
    // the generated text.
    std::ifstream in(std::string(MV_SOURCE_DIR) + "/tests/content/golden/" + name, std::ios::binary);
    // A missing or unreadable file gives an empty string rather than an error, which is why the
    // caller asserts non-empty before comparing.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ContentSchemaDocuments, SoundAndMusicDocumentsReadInFull) {
    // Compared whole: the required list and the properties both come out in sorted key order. The
    // unsigned priority field carries a uint32 format with a minimum of 0.0, while the signed
    // fields carry int32 and no bound.
    EXPECT_EQ(content::root_schema_text(*root_named("sound-v1.json").definition), R"({
  "$schema": "http://json-schema.org/draft-07/schema#",
  "title": "SoundDef",
  "type": "object",
  "required": [
    "file",
    "id",
    "name"
  ],
  "properties": {
    "file": {
      "type": "string"
    },
    "id": {
      "type": "string"
    },
    "name": {
      "type": "string"
    },
    "pan": {
      "default": 127,
      "type": "integer",
      "format": "int32"
    },
    "pitch": {
      "default": 128,
      "type": "integer",
      "format": "int32"
    },
    "priority": {
      "default": 1,
      "type": "integer",
      "format": "uint32",
      "minimum": 0.0
    },
    "volume": {
      "default": 127,
      "type": "integer",
      "format": "int32"
    }
  },
  "additionalProperties": false
})");
    // Here the document also carries a field description and a boolean default of true, so both
    // must come through into the text.
    EXPECT_EQ(content::root_schema_text(*root_named("music-v1.json").definition), R"({
  "$schema": "http://json-schema.org/draft-07/schema#",
  "title": "MusicDef",
  "type": "object",
  "required": [
    "file",
    "id",
    "name"
  ],
  "properties": {
    "file": {
      "description": "Package-local checked MUS score, played through original GENMIDI FM.",
      "type": "string"
    },
    "id": {
      "type": "string"
    },
    "looping": {
      "default": true,
      "type": "boolean"
    },
    "name": {
      "type": "string"
    }
  },
  "additionalProperties": false
})");
}

// The content pack's document holds every record's piece once; it is pinned
// whole, and written twice it reads the same.
TEST(ContentSchemaDocuments, ContentPackDocumentMatchesItsGoldenText) {
    const std::string golden = read_golden("content-v1.json");
    // Without this, a missing golden file would show up as a long diff against an empty string
    // instead of a clear failure.
    ASSERT_FALSE(golden.empty());
    const std::string text = content::root_schema_text(*root_named("content-v1.json").definition);
    EXPECT_EQ(text, golden);
    EXPECT_EQ(content::root_schema_text(content::content_pack_schema), text);
}

// Every other root document is its record's piece from the pack's document,
// titled, with exactly the definitions that piece needs.
TEST(ContentSchemaDocuments, RootDocumentsHoldTheirPieceAndOnlyTheDefinitionsTheyNeed) {
    // The pack's document is the reference. Each root's definitions and body are compared against
    // the pieces stored here.
    const js::Document pack = js::root_document(content::content_pack_schema);
    // Listed in the same order as content::root_schemas, because the loop below also checks that
    // order by index.
    const struct {
        const char* file_name;
        const char* title;
        std::set<std::string> definitions;
    } cases[] = {
        {"content-v1.json",
         "ContentPack",
         {"Art", "CampaignDef", "EnemyDef", "ItemDef", "MissionDef", "MusicDef", "SoundDef", "SpawnDef", "Target",
          "TileDef", "WeaponBehavior", "WeaponDef"}},
        {"weapon-projectile-v1.json", "WeaponDef", {"Art", "Target", "WeaponBehavior"}},
        {"item-v1.json", "ItemDef", {"Art"}},
        {"enemy-v1.json", "EnemyDef", {"Art"}},
        {"mission-v1.json", "MissionDef", {"Art", "SpawnDef", "TileDef"}},
        {"campaign-v1.json", "CampaignDef", {"Art"}},
        {"sound-v1.json", "SoundDef", {}},
        {"music-v1.json", "MusicDef", {}},
    };
    // Equal sizes plus the per-index name check mean that every root is covered once, in export
    // order.
    ASSERT_EQ(std::size(cases), content::root_schemas.size());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.file_name);
        EXPECT_EQ(content::root_schemas[i].file_name, c.file_name);  // export order
        // Looked up by name rather than by index, so a wrong order fails only the order check
        // above and the remaining checks still run.
        const js::Document document = js::root_document(*root_named(c.file_name).definition);
        EXPECT_EQ(document.root.title, c.title);

        std::set<std::string> names;
        for (const auto& [name, piece] : document.definitions) {
            names.insert(name);
            // Each definition a root carries must render identically to the pack's definition of
            // the same name. at() throws if the root holds a name the pack lacks.
            EXPECT_EQ(js::to_pretty(piece), js::to_pretty(pack.definitions.at(name))) << name;
        }
        EXPECT_EQ(names, c.definitions);

        // The expected set for content-v1.json holds no ContentPack definition, so the pack's own
        // root skips this step. For every other root, the body with its title dropped must equal
        // the pack's definition named by that title.
        if (pack.definitions.count(c.title) != 0) {
            js::Schema untitled = document.root;
            untitled.title.reset();
            EXPECT_EQ(js::to_pretty(untitled), js::to_pretty(pack.definitions.at(c.title)));
        }
    }
}

}  // namespace
