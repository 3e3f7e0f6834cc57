/*
 * Tests the JSON Schema builder and writer. Helper functions build `js::Schema` values,
 * `write_schema` emits one through a `core::json::Writer`, and `to_pretty` gives indented text.
 * The tests pin a fixed keyword order and floating-point bounds. They check how a "$ref" is moved
 * into "allOf" when other keywords sit beside it, and how `nullable` and `string_enum` rewrite a
 * schema. They also check which record fields become required and how a `Generator` collects
 * recursive definitions into a root document.
 */
#include "core/json_schema.hpp"

#include "core/json_writer.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace js = core::json_schema;
using core::json::Array;
using core::json::Null;
using core::json::Object;
using core::json::Value;

// Builds a schema holding only a reference to a named entry under "#/definitions/".
js::Schema ref(const char* name) {
    js::Schema schema;
    schema.ref = std::string("#/definitions/") + name;
    return schema;
}

// Writes a schema as compact text, with no whitespace between tokens.
std::string compact(const js::Schema& schema) {
    std::string text;
    core::json::Writer out(text);
    js::write_schema(out, schema);
    return text;
}

// Every keyword is set, in an order unlike the output, to show that the writer emits keywords in
// one fixed sequence; required names and property keys come out sorted by byte, so "B" precedes
// "a".
TEST(JsonSchemaWriter, KeywordsFollowTheFixedOrderWhateverTheyHold) {
    js::Schema items = js::int32();
    js::Schema schema;
    // `additional_properties` and `items` are boxed because a `Schema` holds schemas of its own
    // type.
    schema.additional_properties = js::Box<js::Schema>(js::boolean());
    schema.properties = std::vector<js::Property>{{"b", js::string()}, {"B", js::string()}, {"a", js::boolean()}};
    schema.required = {"b", "a"};
    schema.min_items = 1;
    schema.max_items = 3;
    schema.items = js::Box<js::Schema>(items);
    schema.minimum = 1.0;
    schema.maximum = 12.0;
    schema.one_of = {js::string()};
    schema.any_of = {js::boolean()};
    // The `uint32` helper brings its own "format" and a "minimum" of 0.0, which show up inside
    // "allOf" in the expected text.
    schema.all_of = {js::uint32()};
    schema.enumeration = {Value("x"), Value(2)};
    schema.format = "int32";
    schema.type = {"integer", "null"};
    // The default object's keys are written sorted, "a" before "z", whatever order they were built
    // in.
    schema.default_value = Value(Object{{"z", Value(1)}, {"a", Value(Array{})}});
    schema.description = "quote \" slash \\ tab \t bell \x07 text \xc3\xa9";
    schema.title = "T";

    EXPECT_EQ(js::to_pretty(schema), R"({
  "title": "T",
  "description": "quote \" slash \\ tab \t bell \u0007 text é",
  "default": {
    "a": [],
    "z": 1
  },
  "type": [
    "integer",
    "null"
  ],
  "format": "int32",
  "enum": [
    "x",
    2
  ],
  "allOf": [
    {
      "type": "integer",
      "format": "uint32",
      "minimum": 0.0
    }
  ],
  "anyOf": [
    {
      "type": "boolean"
    }
  ],
  "oneOf": [
    {
      "type": "string"
    }
  ],
  "maximum": 12.0,
  "minimum": 1.0,
  "items": {
    "type": "integer",
    "format": "int32"
  },
  "maxItems": 3,
  "minItems": 1,
  "required": [
    "a",
    "b"
  ],
  "properties": {
    "B": {
      "type": "string"
    },
    "a": {
      "type": "boolean"
    },
    "b": {
      "type": "string"
    }
  },
  "additionalProperties": {
    "type": "boolean"
  }
})");
}

TEST(JsonSchemaWriter, BoundsAreWrittenAsFloatingPointNumbers) {
    const struct {
        double bound;
        const char* text;
    } cases[] = {{0.0, "0.0"}, {12.0, "12.0"}, {-3.0, "-3.0"}, {1.5, "1.5"}, {4294967295.0, "4294967295.0"}};
    for (const auto& c : cases) {
        js::Schema schema;
        schema.minimum = c.bound;
        EXPECT_EQ(compact(schema), std::string("{\"minimum\":") + c.text + "}") << c.text;
    }
}

// When a reference has any sibling keyword, the reference moves into "allOf" and the siblings stay
// outside it.
TEST(JsonSchemaWriter, AReferenceNeverStandsBesideOtherKeywords) {
    js::Schema with_all_of = ref("A");
    // A schema that already has its own "allOf" gets the reference placed first in that list,
    // before its other elements.
    with_all_of.all_of = {ref("B")};
    const struct {
        const char* name;
        js::Schema schema;
        const char* text;
    } cases[] = {
        {"alone", ref("A"), R"({"$ref":"#/definitions/A"})"},
        {"with a default", js::with_default(ref("A"), Value("x")),
         R"({"default":"x","allOf":[{"$ref":"#/definitions/A"}]})"},
        {"with a description", js::described(ref("A"), "d"),
         R"({"description":"d","allOf":[{"$ref":"#/definitions/A"}]})"},
        {"with an allOf of its own", with_all_of,
         R"({"allOf":[{"$ref":"#/definitions/A"},{"$ref":"#/definitions/B"}]})"},
        {"inside a property", js::record({js::defaulted("p", ref("A"), Null{})}),
         R"({"type":"object","properties":{"p":{"default":null,"allOf":[{"$ref":"#/definitions/A"}]}},)"
         R"("additionalProperties":false})"},
    };
    // Each case is labelled with its name so a failing case can be told apart.
    for (const auto& c : cases) EXPECT_EQ(compact(c.schema), c.text) << c.name;
}

// `nullable` appends "null" to a schema's type and keeps its other keywords; applying it twice
// adds "null" once. A reference becomes an "anyOf" of itself and a null type, with description and
// default kept outside the union. A schema without a type, such as `any`, is left as it is.
TEST(JsonSchemaWriter, NullableAddsNullToTheTypeOrUnitesWithNull) {
    const struct {
        const char* name;
        js::Schema schema;
        const char* text;
    } cases[] = {
        {"typed keeps format and bound", js::nullable(js::uint32()),
         R"({"type":["integer","null"],"format":"uint32","minimum":0.0})"},
        {"twice adds null once", js::nullable(js::nullable(js::string())), R"({"type":["string","null"]})"},
        {"reference", js::nullable(ref("Art")), R"({"anyOf":[{"$ref":"#/definitions/Art"},{"type":"null"}]})"},
        {"metadata stays outside the union", js::nullable(js::with_default(js::described(ref("Art"), "d"), Null{})),
         R"({"description":"d","default":null,"anyOf":[{"$ref":"#/definitions/Art"},{"type":"null"}]})"},
        {"any value already admits null", js::nullable(js::described(js::any(), "d")), R"({"description":"d"})"},
        {"map", js::nullable(js::map(js::string())),
         R"({"type":["object","null"],"additionalProperties":{"type":"string"}})"},
    };
    // Each case is labelled with its name so a failing case can be told apart.
    for (const auto& c : cases) EXPECT_EQ(compact(c.schema), c.text) << c.name;
}

// In these cases, values without a description share one "enum". Each described value gets an
// alternative of its own, carrying its description, inside "oneOf"; the shared group comes first,
// then the described values in input order.
TEST(JsonSchemaWriter, StringEnumsSplitDescribedValuesIntoAlternatives) {
    const struct {
        const char* name;
        std::vector<js::EnumValue> values;
        const char* text;
    } cases[] = {
        {"none described", {{"air", {}}, {"ground", {}}}, R"({"type":"string","enum":["air","ground"]})"},
        {"some described",
         {{"a", {}}, {"s", "d1"}, {"b", {}}, {"t", "d2"}},
         R"({"oneOf":[{"type":"string","enum":["a","b"]},{"description":"d1","type":"string","enum":["s"]},)"
         R"({"description":"d2","type":"string","enum":["t"]}]})"},
        {"all described", {{"s", "d"}}, R"({"oneOf":[{"description":"d","type":"string","enum":["s"]}]})"},
    };
    // Each case is labelled with its name so a failing case can be told apart.
    for (const auto& c : cases) EXPECT_EQ(compact(js::string_enum(c.values)), c.text) << c.name;
}

// Only fields made with `required` are listed, sorted so "Alpha" precedes "zed". An `optional`
// field gets a nullable type, a `defaulted` field gets a "default" ahead of its type, and
// `.describe` adds a description to a property.
TEST(JsonSchemaWriter, RecordsRequireExactlyTheFieldsWithoutDefaultOrNull) {
    const js::Schema schema = js::record({
        js::required("zed", js::string()),
        js::optional("maybe", js::uint64()),
        js::defaulted("count", js::uint32(), 1),
        js::required("Alpha", js::boolean()).describe("first"),
    });
    EXPECT_EQ(compact(schema),
              R"({"type":"object","required":["Alpha","zed"],"properties":{)"
              R"("Alpha":{"description":"first","type":"boolean"},)"
              R"("count":{"default":1,"type":"integer","format":"uint32","minimum":0.0},)"
              R"("maybe":{"type":["integer","null"],"format":"uint64","minimum":0.0},)"
              R"("zed":{"type":"string"}},"additionalProperties":false})");

    // No required field, no fields at all: the keys that stay are still written.
    EXPECT_EQ(compact(js::record({})), R"({"type":"object","properties":{},"additionalProperties":false})");
}

// Recursive types: a node holds a list of nodes and an optional leaf, and a
// leaf refers back to the node.
js::Schema build_node(js::Generator& generator);
// Both builders are declared first because each refers to the other's `Definition`.
js::Schema build_leaf(js::Generator& generator);
// A `Definition` pairs the name used in "#/definitions/" with the function that builds its schema.
const js::Definition node{"Node", &build_node};
const js::Definition leaf{"Leaf", &build_leaf};

// A node has a "children" array of node references, defaulting to empty, and an optional "leaf".
js::Schema build_node(js::Generator& generator) {
    return js::record({
        js::defaulted("children", js::array(generator.reference(node)), Array{}),
        js::optional("leaf", generator.reference(leaf)),
    });
}

// A leaf refers both to the node type and to itself.
js::Schema build_leaf(js::Generator& generator) {
    return js::record({js::required("owner", generator.reference(node)), js::required("again", generator.reference(leaf))});
}

// `reference` returns only a "$ref". On first use of a name it runs that name's builder: building
// "Leaf" asks for "Node", which asks for "Leaf" again, which must then count as already known so
// the recursion ends. Each name lands in `definitions` once.
TEST(JsonSchemaWriter, GeneratorBuildsEachDefinitionOnceEvenWhenRecursive) {
    js::Generator generator;
    EXPECT_EQ(compact(generator.reference(leaf)), R"({"$ref":"#/definitions/Leaf"})");
    ASSERT_EQ(generator.definitions().size(), 2u);
    EXPECT_EQ(compact(generator.definitions().at("Leaf")),
              R"({"type":"object","required":["again","owner"],"properties":{)"
              R"("again":{"$ref":"#/definitions/Leaf"},"owner":{"$ref":"#/definitions/Node"}},)"
              R"("additionalProperties":false})");
    // "Node" was built only as a side effect of building "Leaf".
    EXPECT_TRUE(generator.definitions().count("Node"));
}

TEST(JsonSchemaWriter, RootDocumentPutsSchemaFirstAndDefinitionsLast) {
    // A root that refers to itself finds itself among the definitions too.
    std::string text;
    core::json::Writer out(text);
    // `root_document` writes "$schema" and "title" first, then the root's own schema keywords at
    // top level, then "definitions".
    js::write_document(out, js::root_document(leaf));
    // The Leaf schema's body without braces, which appears twice: at top level and under
    // "definitions".
    const std::string leaf_piece =
        R"("type":"object","required":["again","owner"],"properties":{"again":{"$ref":"#/definitions/Leaf"},)"
        R"("owner":{"$ref":"#/definitions/Node"}},"additionalProperties":false)";
    EXPECT_EQ(text, R"({"$schema":"http://json-schema.org/draft-07/schema#","title":"Leaf",)" + leaf_piece +
                        R"(,"definitions":{"Leaf":{)" + leaf_piece +
                        R"(},"Node":{"type":"object","properties":{"children":{"default":[],"type":"array",)"
                        R"("items":{"$ref":"#/definitions/Node"}},"leaf":{"anyOf":[{"$ref":"#/definitions/Leaf"},)"
                        R"({"type":"null"}]}},"additionalProperties":false}}})");

    // Without references there is no "definitions" key.
    const js::Definition plain{"Plain", [](js::Generator&) { return js::record({js::required("a", js::string())}); }};
    // The pretty form shows "$schema" and "title" leading and the record's keywords following,
    // with no "definitions" key.
    EXPECT_EQ(js::to_pretty(js::root_document(plain)), R"({
  "$schema": "http://json-schema.org/draft-07/schema#",
  "title": "Plain",
  "type": "object",
  "required": [
    "a"
  ],
  "properties": {
    "a": {
      "type": "string"
    }
  },
  "additionalProperties": false
})");
}

}  // namespace
