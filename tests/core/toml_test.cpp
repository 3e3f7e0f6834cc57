/*
 * Checks the TOML layer in both directions. parse builds a Value whose entries keep document order
 * and source positions. Table reads typed fields and reports failures naming the dotted key path
 * and its line and column. Writer emits a fixed-order document that parse reads back. read_record
 * shows the reading pattern the tests share: parse, wrap the root in a Table, reject unknown keys,
 * then read required and optional fields. Messages are compared exactly, so a wording change in
 * the reader, the writer or the parser fails here.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/toml_reader.hpp"
#include "core/toml_writer.hpp"

namespace {

namespace toml = core::toml;

// Returns the core::Error text, or "(no error)" so that a case that succeeds shows up as a
// mismatch. Other exception types propagate and fail the test.
std::string error_of(auto&& body) {
    try {
        body();
    } catch (const core::Error& error) {
        return error.what();
    }
    return "(no error)";
}

struct Record {
    std::string name;
    // The field defaults are what survives when `read` finds no key; the defaulted == lets
    // EXPECT_EQ compare whole records.
    std::uint8_t volume = 85;
    std::vector<std::string> mods;
    std::map<std::string, std::string> keys;
    friend bool operator==(const Record&, const Record&) = default;
};

// This order is the order listed in "expected one of" messages.
constexpr std::array<std::string_view, 4> record_keys{"name", "volume", "mods", "keys"};

Record read_record(std::string_view text) {
    const toml::Value document = toml::parse(text);
    const toml::Table root(document);
    // This runs before any field is read, so a document with both an unknown key and a missing
    // name reports the unknown key.
    root.expect_only(record_keys);
    Record out;
    // required throws "missing field" when the key is absent, while read leaves the target
    // unchanged.
    out.name = root.required<std::string>("name");
    root.read("volume", out.volume);
    root.read("mods", out.mods);
    root.read("keys", out.keys);
    return out;
}

TEST(TomlReader, DottedKeysInlineTablesAndHeadersReadAlike) {
    const Record expected{"a", 3, {"x", "y"}, {{"fire", "Z"}, {"up", "Up"}}};
    // Dotted keys, an inline table and a [keys] header with reordered keys must all give the same
    // record; the map comparison ignores key order.
    for (std::string_view text : {
             "name = \"a\"\nvolume = 3\nmods = [\"x\", \"y\"]\nkeys.fire = \"Z\"\nkeys.up = \"Up\"\n",
             "name = \"a\"\nvolume = 3\nmods = [\"x\", \"y\"]\nkeys = { up = \"Up\", fire = \"Z\" }\n",
             "mods = [\n  \"x\",\n  \"y\",\n]\nvolume = 3\nname = \"a\"\n[keys]\nup = \"Up\"\nfire = \"Z\"\n",
         }) {
        EXPECT_EQ(read_record(text), expected) << text;
    }
    // Absent keys keep the record's defaults; an empty document is an empty table.
    EXPECT_EQ(read_record("name = 'b'"), (Record{"b", 85, {}, {}}));
    EXPECT_TRUE(toml::parse("").entries.empty());
}

TEST(TomlReader, EntriesKeepDocumentOrder) {
    const toml::Value document = toml::parse("zeta = 1\nalpha.x = 2\n[mid]\n");
    ASSERT_EQ(document.entries.size(), 3u);
    EXPECT_EQ(document.entries[0].key, "zeta");
    // The dotted key alpha.x adds one entry keyed "alpha", not "alpha.x".
    EXPECT_EQ(document.entries[1].key, "alpha");
    EXPECT_EQ(document.entries[2].key, "mid");
    EXPECT_EQ(document.entries[2].at, (toml::Position{3, 2}));
}

TEST(TomlReader, RefusalsNameTheKeyWithItsPlace) {
    struct Case {
        std::string_view text;
        std::string_view error;
    };
    // Type errors point at the value: column 8 follows "name = ". Unknown fields, and a dotted key
    // that makes a table, point at column 1 of the line. Array elements add [index] to the path
    // and point at the element. Keys that need quotes are quoted in the path.
    const Case cases[] = {
        {"name = 5", "invalid type: integer `5`, expected a string for key `name` at line 1 column 8"},
        {"name = 'a'\nvolume = 256", "invalid value: integer `256`, expected u8 for key `volume` at line 2 column 10"},
        {"name = 'a'\nvolume = -1", "invalid value: integer `-1`, expected u8 for key `volume` at line 2 column 10"},
        {"name = 'a'\nvolume = 1.5",
         "invalid type: floating point `1.5`, expected u8 for key `volume` at line 2 column 10"},
        {"name = 'a'\nvolume = nan",
         "invalid type: floating point `nan`, expected u8 for key `volume` at line 2 column 10"},
        {"name = 'a'\nvolume = '1'", "invalid type: string \"1\", expected u8 for key `volume` at line 2 column 10"},
        {"name = 1979-05-27", "invalid type: date `1979-05-27`, expected a string for key `name` at line 1 column 8"},
        {"name = [1]", "invalid type: an array, expected a string for key `name` at line 1 column 8"},
        {"name.x = 'a'", "invalid type: a table, expected a string for key `name` at line 1 column 1"},
        {"name = 'a'\nmods = ['x', 2]",
         "invalid type: integer `2`, expected a string for key `mods[1]` at line 2 column 14"},
        {"name = 'a'\nkeys = 'Z'", "invalid type: string \"Z\", expected a table for key `keys` at line 2 column 8"},
        {"name = 'a'\n[keys]\nfire = true",
         "invalid type: boolean `true`, expected a string for key `keys.fire` at line 3 column 8"},
        {"name = 'a'\nkeys.\"Left Ctrl\" = 1",
         "invalid type: integer `1`, expected a string for key `keys.\"Left Ctrl\"` at line 2 column 20"},
        {"name = 'a'\nauthor = 'me'\nzz = 1",
         "unknown field `author`, expected one of `name`, `volume`, `mods`, `keys` at line 2 column 1"},
        {"name = 'a'\n\"a\\u0001\" = 1",
         "unknown field `\"a\\u0001\"`, expected one of `name`, `volume`, `mods`, `keys` at line 2 column 1"},
        {"volume = 1", "missing field `name`"},
        // The parser's own refusals.
        {"name = 'a'\nname = 'b'",
         "Error while parsing key-value pair: cannot redefine existing string 'name' at line 2 column 8"},
        {"name = ", "Error while parsing key-value pair: encountered end-of-file for key `name` at line 1 column 8"},
        {"name = 'a'\nvolume = 99999999999999999999",
         "Error while parsing decimal integer: '99999999999999999999' is not representable in 64 bits for key "
         "`volume` at line 2 column 30"},
        {"name = 'a'\nname.x = 1",
         "Error while parsing key-value pair: cannot redefine existing string as dotted key-value pair for key "
         "`name.x` at line 2 column 1"},
        // The key of a value that spans lines, found past strings, comments
        // and brackets that hold '=', '[' and '#'.
        {"name = '''a = [\nb'''\nmods = [ # x = 1\n  \"]=#\",\n  1e999,\n]",
         "Error while parsing floating-point: '1e999' could not be interpreted as a value for key `mods` at line 5 "
         "column 8"},
        {"[keys]\n\"Left Ctrl\" = { a = 99999999999999999999 }",
         "Error while parsing decimal integer: '99999999999999999999' is not representable in 64 bits for key "
         "`keys.\"Left Ctrl\"` at line 2 column 41"},
        // On a table header there is no key/value pair to name.
        {"name = 'a'\n[name]", "Error while parsing table header: cannot redefine existing string 'name' as table at "
                               "line 2 column 1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(error_of([&] { read_record(c.text); }), c.error) << c.text;
    }
}

TEST(TomlReader, NestedRecordsAndIntegerWidths) {
    // Integers parse as signed 64-bit: the first value is the largest one, and -129 is one below
    // int8's range.
    const toml::Value document = toml::parse("[a.b]\nbig = 9223372036854775807\nsmall = -128\nlow = -129\n");
    // Each nested Table carries its dotted path, and that path prefixes the keys in its messages.
    const auto b = toml::Table(document).required<toml::Table>("a").required<toml::Table>("b");
    EXPECT_EQ(b.path(), "a.b");
    EXPECT_EQ(b.required<std::uint64_t>("big"), 9223372036854775807u);
    EXPECT_EQ(b.required<std::int8_t>("small"), -128);
    EXPECT_EQ(error_of([&] { b.required<std::int8_t>("low"); }),
              "invalid value: integer `-129`, expected i8 for key `a.b.low` at line 4 column 7");
    EXPECT_EQ(error_of([&] { b.required<std::int8_t>("gone"); }), "missing field `a.b.gone`");
    std::array<std::string_view, 1> only{"big"};
    EXPECT_EQ(error_of([&] { b.expect_only(only); }),
              "unknown field `a.b.small`, expected `big` at line 3 column 1");
}

// Scalars and arrays appear in call order. Empty and one-element arrays stay inline, while longer
// ones take one item per line with a trailing comma. string_table opens a header after a blank
// line and sorts its keys, quoting any that are not bare. table() quotes "my.mod" so its dot is
// not a separator, and the later string lands in that table.
TEST(TomlWriter, WritesFixedOrderDocument) {
    toml::Writer writer;
    writer.boolean("hd_mode", false);
    writer.integer("scale", std::uint64_t{4});
    writer.integer("offset", std::int32_t{-3});
    writer.string("control", "keyboard");
    const std::vector<std::string> none;
    const std::vector<std::string> one{"a"};
    const std::vector<std::string> two{"a", "b"};
    writer.string_array("none", none);
    writer.string_array("one", one);
    writer.string_array("two", two);
    writer.string_table("bindings", {{"up", "Up"}, {"fire", "\\"}, {"a b", "x"}});
    writer.table(std::array<std::string_view, 2>{"deps", "my.mod"});
    writer.string("v", "1");
    EXPECT_EQ(writer.text(),
              "hd_mode = false\n"
              "scale = 4\n"
              "offset = -3\n"
              "control = \"keyboard\"\n"
              "none = []\n"
              "one = [\"a\"]\n"
              "two = [\n"
              "    \"a\",\n"
              "    \"b\",\n"
              "]\n"
              "\n"
              "[bindings]\n"
              "\"a b\" = \"x\"\n"
              "fire = \"\\\\\"\n"
              "up = \"Up\"\n"
              "\n"
              "[deps.\"my.mod\"]\n"
              "v = \"1\"\n");
}

TEST(TomlWriter, EveryStringReadsBackAsWritten) {
    const std::string tricky[] = {
        "",
        "plain",
        "quote \" and back\\slash",
        std::string("nul \0 byte", 10),
        "\b\t\n\f\r\x01\x1F\x7F",
        "caf\xC3\xA9 \xF0\x9F\x98\x80",
        "'''",
        "\"\"\"",
    };
    for (const std::string& text : tricky) {
        toml::Writer writer;
        writer.string("value", text);
        // The same text serves as both key and value, so escaping is checked in key position too.
        writer.string_table("table", {{text, text}});
        // The cases include NUL, control bytes, DEL and runs of quotes that could close a
        // multi-line string.
        const toml::Value document = toml::parse(writer.text());
        const toml::Table root(document);
        EXPECT_EQ(root.required<std::string>("value"), text);
        const auto table = root.required<std::map<std::string, std::string>>("table");
        EXPECT_EQ(table, (std::map<std::string, std::string>{{text, text}}));
    }
}

TEST(TomlWriter, RefusesWhatTomlCannotHold) {
    // The writer validates UTF-8 before writing anything; the index counts bytes of the raw
    // string.
    EXPECT_EQ(error_of([] { toml::Writer().string("control", "bad \xFF"); }),
              "cannot write key `control`: invalid utf-8 sequence of 1 bytes from index 4");
    EXPECT_EQ(error_of([] {
                  toml::Writer writer;
                  writer.string_table("bindings", {{"k\xC3", "x"}});
              }),
              "cannot write key `bindings.\"k\xEF\xBF\xBD\"`: incomplete utf-8 byte sequence from index 1");
    EXPECT_EQ(error_of([] { toml::Writer().integer("scale", std::uint64_t{9223372036854775808u}); }),
              "cannot write key `scale`: integer `9223372036854775808` is beyond TOML's 64-bit signed range");
    toml::Writer writer;
    // Exactly INT64_MAX is accepted, one below the refused value above.
    writer.integer("max", std::uint64_t{9223372036854775807u});
    EXPECT_EQ(writer.text(), "max = 9223372036854775807\n");
}

}  // namespace
