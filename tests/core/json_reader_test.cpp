/*
 * Tests the strict JSON reader. `parse` turns text into a `Value`, which is checked by writing it
 * back compactly; malformed text must throw a `core::Error` whose message names the problem and
 * its line and column. The helpers `error_of` and `compact` reduce both outcomes to strings, so
 * tables of cases can be compared in loops. Later tests pin exact 64-bit integers, a nesting limit
 * of 127 levels, string scanning across eight-byte word boundaries, and the pull-style `Reader`,
 * whose begin, next and end calls must come in document order.
 */
#include "core/json_reader.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/error.hpp"
#include "core/json_writer.hpp"

namespace {

using core::json::Value;

// Returns the message of the `core::Error` that `parse` throws, or "no error" when `parse`
// succeeds; an exception of any other type is not caught and fails the test.
std::string error_of(std::string_view text) {
    try {
        core::json::parse(text);
    } catch (const core::Error& error) {
        return error.what();
    }
    return "no error";
}

// Writes a parsed `Value` back through a `Writer` built with only an output string, which gives
// compact text with object keys in byte order, so the expected strings in the tables follow that
// order.
std::string compact(const Value& value) {
    std::string out;
    core::json::Writer writer(out);
    writer.value(value);
    return out;
}

// One input text and the compact text its parsed value must write back as.
struct Accepted {
    std::string_view text;
    std::string_view compact;
};

TEST(JsonReader, AcceptsStrictDocuments) {
    const Accepted cases[] = {
        {"{}", "{}"},
        {" \t\r\n[ ] \n", "[]"},
        {"[1,-2,3.5,true,false,null,\"x\"]", "[1,-2,3.5,true,false,null,\"x\"]"},
        {"{\"b\":1,\"a\":{\"c\":[]}}", "{\"a\":{\"c\":[]},\"b\":1}"},  // keys in byte order
        {"{\"a\":1,\"a\":2}", "{\"a\":2}"},                          // the last duplicate wins
        {"\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u0041\\u00e9\"", "\"\\\"\\\\/\\b\\f\\n\\r\\tAé\""},
        {"\"\\ud83d\\ude00\"", "\"\xF0\x9F\x98\x80\""},
        {"\"\xE2\x82\xAC \xF4\x8F\xBF\xBF\"", "\"\xE2\x82\xAC \xF4\x8F\xBF\xBF\""},
        {"\"\\u0000\"", "\"\\u0000\""},
        {"0", "0"},
        {"-0", "-0.0"},
        {"1E2", "100.0"},
        {"1e-400", "0.0"},
        {"-1e-400", "-0.0"},
    };
    for (const auto& c : cases) {
        // Labels any failure with the input, since one test reports every case of the table.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(compact(core::json::parse(c.text)), c.compact);
    }
}

TEST(JsonReader, IntegersAreExactAndKeepTheirKind) {
    // The largest unsigned 64-bit value must stay an unsigned integer rather than fall to a float.
    Value max_u = core::json::parse("18446744073709551615");
    ASSERT_TRUE(max_u.is_uint());
    EXPECT_EQ(*max_u.get_if<std::uint64_t>(), UINT64_MAX);
    Value max_i = core::json::parse("9223372036854775807");
    ASSERT_TRUE(max_i.is_int());
    EXPECT_EQ(*max_i.get_if<std::int64_t>(), INT64_MAX);
    // The most negative int64 must parse as a signed integer, so the negative path must take its
    // magnitude without overflowing.
    Value min_i = core::json::parse("-9223372036854775808");
    ASSERT_TRUE(min_i.is_int());
    EXPECT_EQ(*min_i.get_if<std::int64_t>(), INT64_MIN);
    // 9007199254740993 is not a double: an integer read through one would lose the 3.
    EXPECT_EQ(*core::json::parse("9007199254740993").get_if<std::int64_t>(), 9007199254740993);
    // Beyond 64 bits a number becomes a float, as in every JSON reader that keeps u64.
    EXPECT_TRUE(core::json::parse("18446744073709551616").is_float());
    // One below INT64_MIN falls to a float as well, just as one above UINT64_MAX does on the
    // positive side.
    EXPECT_TRUE(core::json::parse("-9223372036854775809").is_float());
    // Each decimal text must equal the same literal compiled as a double, so the reader's
    // conversion rounds as the compiler does.
    EXPECT_EQ(*core::json::parse("0.1").get_if<double>(), 0.1);
    EXPECT_EQ(*core::json::parse("2.2250738585072011e-308").get_if<double>(), 2.2250738585072011e-308);
}

// One input text and the complete message its error must carry.
struct Refused {
    std::string_view text;
    std::string_view message;
};

TEST(JsonReader, RefusesMalformedTextWithPosition) {
    // The columns in this table are 1-based byte positions of the offending byte, or the count of
    // bytes read when input ends early; "{} {}" fails at column 4, the second brace. A leading
    // byte-order mark, comments, single quotes, NaN, Infinity and leading plus signs or zeros are
    // all refused.
    const Refused cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"   ", "EOF while parsing a value at line 1 column 3"},
        {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
        {"{} {}", "trailing characters at line 1 column 4"},
        {"[1] x", "trailing characters at line 1 column 5"},
        {"// c\n{}", "expected value at line 1 column 1"},
        {"[1,]", "trailing comma at line 1 column 4"},
        {"{\"a\":1,}", "trailing comma at line 1 column 8"},
        {"[1 2]", "expected `,` or `]` at line 1 column 4"},
        {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
        {"{\"a\" 1}", "expected `:` at line 1 column 6"},
        {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
        {"{1:2}", "key must be a string at line 1 column 2"},
        {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
        {"[1", "EOF while parsing a list at line 1 column 2"},
        {"[1,", "EOF while parsing a value at line 1 column 3"},
        {"[,1]", "expected value at line 1 column 2"},
        {"NaN", "expected value at line 1 column 1"},
        {"Infinity", "expected value at line 1 column 1"},
        {"+1", "expected value at line 1 column 1"},
        {".5", "expected value at line 1 column 1"},
        {"01", "invalid number at line 1 column 2"},
        {"-01", "invalid number at line 1 column 3"},
        {"-", "EOF while parsing a value at line 1 column 1"},
        {"-x", "invalid number at line 1 column 2"},
        {"1.", "EOF while parsing a value at line 1 column 2"},
        {"1.x", "invalid number at line 1 column 3"},
        {"1e", "EOF while parsing a value at line 1 column 2"},
        {"1e+", "EOF while parsing a value at line 1 column 3"},
        {"1ex", "invalid number at line 1 column 3"},
        {"1e400", "number out of range at line 1 column 5"},
        {"-1e400", "number out of range at line 1 column 6"},
        {"nul", "EOF while parsing a value at line 1 column 3"},
        {"nulx", "expected ident at line 1 column 4"},
        {"True", "expected value at line 1 column 1"},
        {"\"abc", "EOF while parsing a string at line 1 column 4"},
        {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        {"\"\\x\"", "invalid escape at line 1 column 3"},
        {"\"\\u12G4\"", "invalid escape at line 1 column 6"},
        {"\"\\u12", "EOF while parsing a string at line 1 column 5"},
        {"\"\\udc00\"", "lone leading surrogate in hex escape at line 1 column 7"},
        {"\"\\ud800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
        {"\"\\ud800x\"", "unexpected end of hex escape at line 1 column 8"},
        {"\"\\ud800\\n\"", "unexpected end of hex escape at line 1 column 9"},
        {"'a'", "expected value at line 1 column 1"},
        // UTF-8 is checked per string and reported after its closing quote.
        {"\"\xFF\"", "invalid unicode code point at line 1 column 3"},
        {"\"\xC0\xAF\"", "invalid unicode code point at line 1 column 4"},          // overlong
        {"\"\xED\xA0\x80\"", "invalid unicode code point at line 1 column 5"},      // surrogate
        {"\"\xF4\x90\x80\x80\"", "invalid unicode code point at line 1 column 6"},  // past U+10FFFF
        {"\"\xE2\x82\"", "invalid unicode code point at line 1 column 4"},          // cut short
        {"{\"\xFF\":1}", "invalid unicode code point at line 1 column 4"},
        // Lines count from 1, columns in bytes from the line's start.
        {"{\n  \"a\": [1,\n    2,,\n  ]\n}", "expected value at line 3 column 7"},
        {"[\"\xC3\xA9\", x]", "expected value at line 1 column 8"},
    };
    // Each case is labelled with its input so a mismatch names the text that caused it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(error_of(c.text), c.message);
    }
    // An empty file's bytes may have no buffer at all.
    EXPECT_EQ(error_of(std::string_view()), "EOF while parsing a value at line 1 column 0");
}

// 127 open brackets followed by 127 closers parse without error.
TEST(JsonReader, NestingStopsAt127Levels) {
    std::string deepest_allowed = std::string(127, '[') + std::string(127, ']');
    EXPECT_NO_THROW(core::json::parse(deepest_allowed));
    std::string objects;
    // Each "{\"a\":" opens one object level, so 127 of them reach the limit through objects as
    // well as through arrays.
    for (int i = 0; i < 127; ++i) objects += "{\"a\":";
    objects += "1" + std::string(127, '}');
    EXPECT_NO_THROW(core::json::parse(objects));

    // The 128th '[' sits at column 128, and entering its level is what raises the error.
    EXPECT_EQ(error_of(std::string(128, '[') + std::string(128, ']')),
              "recursion limit exceeded at line 1 column 128");
    // A deep attack fails at the same place without walking further.
    EXPECT_EQ(error_of(std::string(1'000'000, '[')), "recursion limit exceeded at line 1 column 128");
    // The 65th byte opens the first object; byte 66 is another '{' where a string key is required,
    // so the key error comes first, well inside the depth limit.
    EXPECT_EQ(error_of(std::string(64, '[') + std::string(64, '{')),
              "key must be a string at line 1 column 66");
}

// Wraps raw bytes in double quotes without escaping them, so a test controls every byte the string
// scanner sees.
std::string in_quotes(std::string_view body) {
    std::string text(1, '"');
    text += body;
    text += '"';
    return text;
}

TEST(JsonReader, LongStringsWithEscapesAndUtf8AcrossWordBoundaries) {
    // The scanner takes eight bytes at a time; put every kind of byte at
    // every offset of a word.
    const std::string pieces[] = {"\\n", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\\u00e9", "abc"};
    for (const auto& piece : pieces) {
        for (std::size_t pad = 0; pad < 9; ++pad) {
            // The piece starts after 0 to 8 'x' bytes and the padding always totals nine bytes, so
            // across the loop it begins at every offset within an eight-byte word.
            std::string body = std::string(pad, 'x') + piece + std::string(9 - pad, 'y');
            Value value = core::json::parse(in_quotes(body));
            ASSERT_TRUE(value.is_string()) << body;
            std::string decoded = *value.get_if<std::string>();
            // Only the padding at both ends is checked, because the decoded middle differs by
            // piece: escapes shrink and raw UTF-8 passes through unchanged.
            EXPECT_EQ(decoded.substr(0, pad), std::string(pad, 'x'));
            EXPECT_EQ(decoded.substr(decoded.size() - (9 - pad)), std::string(9 - pad, 'y'));
        }
    }
    for (std::size_t pad = 0; pad < 9; ++pad) {
        // A byte that cannot start a UTF-8 sequence is placed after 0 to 8 'x' bytes, followed by
        // nine 'y' bytes.
        std::string bad = in_quotes(std::string(pad, 'x') + "\x80" + std::string(9, 'y'));
        // The opening quote (1), the pad, the bad byte (1), nine 'y' bytes and the closing quote
        // (1) sum to pad + 12, the column of the closing quote, where UTF-8 errors are reported.
        EXPECT_EQ(error_of(bad), "invalid unicode code point at line 1 column " + std::to_string(pad + 12));
    }
}

TEST(JsonReader, PullsObjectsMemberByMember) {
    // The reader is pulled one token at a time; whitespace before and after the document is
    // accepted, and `finish` at the end requires nothing else to follow.
    core::json::Reader reader(" {\"n\": 5, \"s\" : \"t\", \"l\": [true]} ");
    std::string key;
    reader.begin_object("a map");
    // `next_key` returns true and fills `key` while members remain; the member's value must be
    // read before `next_key` is called again.
    ASSERT_TRUE(reader.next_key(key));
    EXPECT_EQ(key, "n");
    EXPECT_EQ(reader.read_integer<std::uint8_t>(), 5);
    // The second key is not checked here; only its string value is read.
    ASSERT_TRUE(reader.next_key(key));
    EXPECT_EQ(reader.read_string(), "t");
    ASSERT_TRUE(reader.next_key(key));
    // The third member's value is an array, walked with `next_element`, which returns false at
    // ']'; `end_array` must follow before the object continues.
    reader.begin_array("a sequence");
    ASSERT_TRUE(reader.next_element());
    EXPECT_TRUE(reader.read_bool());
    EXPECT_FALSE(reader.next_element());
    reader.end_array();
    // After the last member `next_key` returns false at '}', and `end_object` then closes the
    // object before `finish`.
    EXPECT_FALSE(reader.next_key(key));
    reader.end_object();
    reader.finish();
}

}  // namespace
