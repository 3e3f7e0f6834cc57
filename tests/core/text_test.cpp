/*
 * Checks the text helpers: UTF-8 validation whose messages name the bad sequence's length and
 * start index, lossy repair that puts one U+FFFD in place of each invalid part, code-point
 * stepping that must agree with that repair, Unicode White_Space trimming and splitting, and
 * ASCII-only case mapping. The table-driven test checks utf8_fault and require_utf8 against the
 * same expected text, so the returned message and the thrown one must stay identical.
 */
#include "core/text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Utf8, FaultsNameTheSequenceAndIndex) {
    struct Case {
        std::string bytes;
        std::string expected;  // empty: valid
    };
    // The reported length counts the lead byte plus the continuation bytes accepted before the bad
    // one: "x\xE2\x82y" fails at index 1 with 2 bytes. A lead whose second byte is out of range
    // counts as 1 byte. "incomplete" is reported only when the input ends inside a sequence.
    const Case cases[] = {
        {"plain ascii", ""},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", ""},
        {"ab\xFF", "invalid utf-8 sequence of 1 bytes from index 2"},
        {"\xC0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},      // overlong lead
        {"\xE0\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0"},  // overlong second byte
        {"\xED\xA0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},  // surrogate
        {"x\xE2\x82y", "invalid utf-8 sequence of 2 bytes from index 1"},
        {"\xF0\x9F\x98z", "invalid utf-8 sequence of 3 bytes from index 0"},
        {"\xF4\x90\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0"},  // above U+10FFFF
        {"ok\xE2\x82", "incomplete utf-8 byte sequence from index 2"},
        {"\xC3", "incomplete utf-8 byte sequence from index 0"},
        {"\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
        // Long ASCII runs, read eight bytes at a time, before and around faults.
        {"0123456789\xFF", "invalid utf-8 sequence of 1 bytes from index 10"},
        {"abcdefg\xC3\xA9" "bcdefgh", ""},
        {"01234567\xC3\xA9" "abcdefgh\xE2\x82", "incomplete utf-8 byte sequence from index 18"},
        {"0123456\x80" "abcdefgh", "invalid utf-8 sequence of 1 bytes from index 7"},
    };
    for (const auto& c : cases) {
        const auto fault = core::utf8_fault(c.bytes);
        // A missing fault maps to "", so valid cases compare against their empty expectation;
        // streaming c.bytes names the failing case.
        EXPECT_EQ(fault ? fault->message() : "", c.expected) << c.bytes;
        if (c.expected.empty()) {
            EXPECT_NO_THROW(core::require_utf8(c.bytes));
        } else {
            try {
                core::require_utf8(c.bytes);
                // ADD_FAILURE rather than FAIL, so the loop goes on to the remaining cases.
                ADD_FAILURE() << "accepted " << c.bytes;
            } catch (const core::Error& error) {
                // The exception text must equal the fault message exactly, with nothing added in
                // front.
                EXPECT_EQ(error.what(), c.expected);
            }
        }
    }
}

TEST(Utf8, LossyReplacesEachMaximalInvalidPart) {
    EXPECT_EQ(core::utf8_lossy("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
    // A truncated two-byte run before 'z' becomes a single replacement, not one per byte.
    EXPECT_EQ(core::utf8_lossy("\xE2\x82z"), "\xEF\xBF\xBDz");
    EXPECT_EQ(core::utf8_lossy("\xC3"), "\xEF\xBF\xBD");
    EXPECT_EQ(core::utf8_lossy("caf\xC3\xA9"), "caf\xC3\xA9");
}

TEST(Utf8, NextCodePointStepsLikeLossy) {
    const std::string_view text = "a\xFF\xE2\x82z\xC3\xA9\xF0\x9F\x98\x80\xC3";
    std::vector<char32_t> read;
    // The loop has no increment: next_code_point must advance `at` itself, or the loop never ends.
    // Thirteen bytes give seven values, and the lone trailing lead byte yields one 0xFFFD.
    for (std::size_t at = 0; at < text.size();) read.push_back(core::next_code_point(text, at));
    EXPECT_EQ(read, (std::vector<char32_t>{U'a', 0xFFFD, 0xFFFD, U'z', 0xE9, 0x1F600, 0xFFFD}));
}

TEST(WhiteSpace, TrimAndSplitUseTheUnicodeSet) {
    // NBSP, NEL, ideographic space, line separator, vertical tab.
    const std::string spaces = "\xC2\xA0\xC2\x85\xE3\x80\x80\xE2\x80\xA8\x0B \t\r";
    // Multi-byte white space goes from both ends, while the inner ASCII space stays.
    EXPECT_EQ(core::trim_white_space(spaces + "a b" + spaces), "a b");
    EXPECT_EQ(core::trim_white_space(spaces), "");
    // Any run of White_Space is one separator, including the three-byte one after "1536". The
    // pieces are views into the input, and no piece is empty.
    EXPECT_EQ(core::split_white_space(spaces + "c2" + spaces + "1536\xE2\x80\x83" "dir/x" + spaces),
              (std::vector<std::string_view>{"c2", "1536", "dir/x"}));
    EXPECT_TRUE(core::split_white_space(spaces).empty());
    // Zero-width space and BOM are not White_Space.
    EXPECT_EQ(core::split_white_space("a\xE2\x80\x8B" "b \xEF\xBB\xBF"),
              (std::vector<std::string_view>{"a\xE2\x80\x8B" "b", "\xEF\xBB\xBF"}));
    // These code points are outside the literal set above, so they test is_white_space directly.
    for (char32_t c : {U'\u1680', U'\u2000', U'\u200A', U'\u2029', U'\u202F', U'\u205F', U'\u000C'}) {
        EXPECT_TRUE(core::is_white_space(c)) << static_cast<unsigned>(c);
    }
    for (char32_t c : {U'\u200B', U'\u180E', U'\uFEFF', U'\u0008', U'\u000E'}) {
        EXPECT_FALSE(core::is_white_space(c)) << static_cast<unsigned>(c);
    }
}

TEST(WhiteSpace, AsciiCaseLeavesOtherBytes) {
    // Only ASCII letters change. UTF-8 bytes pass through untouched, and '@' and '[', which sit
    // next to 'A' and 'Z', stay as they are.
    EXPECT_EQ(core::ascii_upper("ship.pic \xC3\xA9z"), "SHIP.PIC \xC3\xA9Z");
    EXPECT_EQ(core::ascii_lower("[KeyBoard] \xC3\x89Z@["), "[keyboard] \xC3\x89z@[");
}

}  // namespace
