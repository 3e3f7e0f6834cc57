/*
 * Tests the string package by running scripts whose printed results must match the expected text,
 * or whose errors must match the expected kind and message. The cases cover char-based positions,
 * the + operator choosing its behaviour per call, searching, splitting and replacing, Unicode case
 * mapping, the fixed text of floats, and the string size limit.
 */
#include "script_cases.hpp"

namespace rhai::testing {
namespace {

TEST(StringPackage, PositionsCountCharactersNotBytes) {
    // "héllo" has 5 chars but 6 bytes, because é takes two bytes in UTF-8. A negative position
    // counts from the end, so get(-1) is 'o', and -6 is out of range and gives (). set at 9
    // changes nothing. index_of from -1 starts at the last char and so misses 'a', while a start
    // of -9 clamps to 0. sub_string(-99, 2) clamps its start to 0, and crop(2..9) clamps its end.
    // pop(2) returns the last two chars as a string.
    const ValueCase cases[] = {
        {R"x(let s = "héllo"; [s.len, s.bytes, len(s), s.is_empty, "".is_empty])x", "[5, 6, 5, false, true]"},
        {R"x(let s = "héllo"; [s.get(1), s.get(-1), s.get(5), s.get(-6)])x", "['é', 'o', (), ()]"},
        {R"x(let s = "héllo"; s.set(1, 'e'); s.set(9, 'x'); s)x", R"x("hello")x"},
        {R"x("héllo".to_chars())x", "['h', 'é', 'l', 'l', 'o']"},
        {R"x(let s = "aéb"; [s.index_of('b'), s.index_of("éb"), s.index_of('z'), s.index_of('a', -1), s.index_of('b', 3), s.index_of('a', -9)])x",
         "[2, 1, -1, -1, -1, 0]"},
        {R"x(let s = "héllo"; [s.sub_string(1, 3), s.sub_string(-2), s.sub_string(3), s.sub_string(2, 0), s.sub_string(9), s.sub_string(1..=2), s.sub_string(-99, 2)])x",
         R"x(["éll", "lo", "lo", "", "", "él", "hé"])x"},
        {R"x(let s = "héllo"; s.crop(1, 2); let t = "héllo"; t.crop(-2); let u = "héllo"; u.crop(2..9); [s, t, u])x", R"x(["él", "lo", "llo"])x"},
        {R"x(let s = "héllo"; s.truncate(2); let t = "abc"; t.truncate(0); [s, t])x", R"x(["hé", ""])x"},
        {R"x(let s = "héllo"; let p = s.pop(); let q = s.pop(2); let r = "ab".pop(0); let e = ""; [p, q, r, s, e.pop()])x", R"x(['o', "ll", "", "hé", ()])x"},
    };
    expect_values(cases);
}

// One `+` in a function meets operands of every kind in turn: each call
// picks the operator for its own kinds.
TEST(StringPackage, OneOperatorSiteServesEveryKind) {
    // The choice of operator is made again on each call. After add(1, 2) gives 3, add("k", -7)
    // still concatenates, and "k" + () leaves "k" unchanged.
    const ValueCase cases[] = {
        {R"x(fn add(a, b) { a + b }
             [add("k", 7), add(1, 2), add("k", -7), add("a", "b"), add(1.5, 2), add('c', "d"), add("k", 'x'), add([1], [2]), add("k", 0)])x",
         R"x(["k7", 3, "k-7", "ab", 3.5, "cd", "kx", [1, 2], "k0"])x"},
        {R"x(let r = []; for v in ["a", 1, 2.5, 'c', (), true] { r.push("k" + v); } r)x",
         R"x(["ka", "k1", "k2.5", "kc", "k", "ktrue"])x"},
    };
    expect_values(cases);
}

TEST(StringPackage, SearchSplitAndReplace) {
    // A split limit of 2 keeps the rest of the string in the last piece, and a limit of 0 keeps
    // the whole string. An empty separator adds empty pieces at both ends. split_rev matches from
    // the end, so "aaa" splits as "a" then "". An integer splits at that char position, counting
    // from the end when negative and clamping when out of range. Replacing "" inserts between
    // every pair of chars and at both ends. trim also removes the no-break space.
    const ValueCase cases[] = {
        {R"x(let s = "hello"; [s.contains("ell"), s.contains('z'), 'e' in s, "lo" in s, s.starts_with('h'), s.ends_with("lo"), s.starts_with("x")])x",
         "[true, false, true, true, true, true, false]"},
        {R"x(["a,b,,c".split(","), "a,b,c".split(',', 2), "a,b,c".split(",", 0), "".split(","), "abc".split("")])x",
         R"x([["a", "b", "", "c"], ["a", "b,c"], ["a,b,c"], [""], ["", "a", "b", "c", ""]])x"},
        {R"x(["a,b,c".split_rev(","), "a,b,c".split_rev(',', 2), "aaa".split_rev("aa")])x", R"x([["c", "b", "a"], ["c", "a,b"], ["", "a"]])x"},
        {R"x([" a \t b\n".split(), "héllo".split(2), "hello".split(-2), "hello".split(0), "hi".split(-9)])x",
         R"x([["a", "b"], ["hé", "llo"], ["hel", "lo"], ["hello", ""], ["", "hi"]])x"},
        {R"x(let s = "hello"; s.replace("l", "LL"); let t = "hello"; t.replace('l', 'x'); let u = "ab"; u.replace("", "-"); let v = "abc"; v.replace('b', "") ; [s, t, u, v])x",
         R"x(["heLLLLo", "hexxo", "-a-b-", "ac"])x"},
        {R"x(let s = "banana"; s.remove("an"); let t = "banana"; t.remove('a'); [s, t])x", R"x(["ba", "bnn"])x"},
        {R"x(let s = " \u00A0 hi there \n"; s.trim(); s)x", R"x("hi there")x"},
    };
    expect_values(cases);
}

TEST(StringPackage, CaseAndOrdering) {
    // 'ß' as a char stays as it is, because its upper case is more than one char. min("b", "B")
    // gives "B", because strings compare by code point and capitals come first.
    const ValueCase cases[] = {
        {R"x(["Hello, World".to_upper(), "ÀÉÎ ΣΑΣ Жук".to_lower(), 'q'.to_upper(), 'ß'.to_upper()])x", R"x(["HELLO, WORLD", "àéî σας жук", 'Q', 'ß'])x"},
        {R"x(let s = "abc"; s.make_upper(); let c = 'Ä'; c.make_lower(); [s, c])x", R"x(["ABC", 'ä'])x"},
        {R"x([max("apple", "banana"), min("apple", "banana"), max('a', 'b'), min("b", "B")])x", R"x(["banana", "apple", 'b', "B"])x"},
    };
    expect_values(cases);
}

// Case follows the one Unicode table: full mappings for strings (a char
// whose mapping is several chars stays as it is), no language tailoring,
// and a capital sigma that ends a word lower-cases to the final form.
TEST(StringPackage, CaseFollowsTheUnicodeTable) {
    // These numbers are char codes from to_int. Lowering "İ" gives 'i' followed by code 775, which
    // makes two chars, while the char form stays 'İ'. "ΐ" upper-cases to three chars. Sigma takes
    // its final form only before a non-letter or the end, so "ΑΣ." lowers to "ας.", while "ΑΣ'Α"
    // keeps σ.
    const ValueCase cases[] = {
        {R"x(["Жук щука Ёж".to_upper(), "ЖУК ЩУКА ЁЖ".to_lower(), 'ж'.to_upper(), 'Ё'.to_lower()])x",
         R"x(["ЖУК ЩУКА ЁЖ", "жук щука ёж", 'Ж', 'ё'])x"},
        {R"x(["ΟΔΟΣ ΣΑΣ".to_lower(), "ΑΣΑ".to_lower(), "Σ".to_lower(), "ΑΣ.".to_lower(), "ΑΣ'Α".to_lower(), 'Σ'.to_lower(), "ς".to_upper()])x",
         R"x(["οδος σας", "ασα", "σ", "ας.", "ασ'α", 'σ', "Σ"])x"},
        {R"x(let s = "straße"; s.make_upper(); let c = 'ß'; c.make_upper(); [s, s.len, "straße".len, c])x",
         R"x(["STRASSE", 7, 6, 'ß'])x"},
        {R"x(let s = "İ".to_lower(); [s.len, s.to_chars()[0], s.to_chars()[1].to_int(), 'İ'.to_lower(), "ı".to_upper(), 'ı'.to_upper(), "I".to_lower()])x",
         R"x([2, 'i', 775, 'İ', "I", 'I', "i"])x"},
        {R"x(let s = "ΐ".to_upper(); [s.len, s.to_chars()[0].to_int(), s.to_chars()[1].to_int(), s.to_chars()[2].to_int(), 'ΐ'.to_upper(), "ﬃ".to_upper()])x",
         R"x([3, 921, 776, 769, 'ΐ', "FFI"])x"},
    };
    expect_values(cases);
}

TEST(StringPackage, GrowthAndConversion) {
    // pad repeats a multi-char filler and cuts it at the target length: "ab" padded to 7 with
    // "xyz" becomes "abxyzxy". A target shorter than the string does nothing. () appends nothing
    // and prints as an empty string, but its debug form is "()". to_hex of -1 shows all 64 bits.
    const ValueCase cases[] = {
        {R"x(let s = "ab"; s.pad(5, '.'); let t = "ab"; t.pad(7, "xyz"); let u = "abc"; u.pad(2, '.'); [s, t, u])x", R"x(["ab...", "abxyzxy", "abc"])x"},
        {R"x(let s = "n="; s.append(4); s.append([1, 'c']); s.append(()); s)x", R"x("n=4[1, c]")x"},
        {R"x(["x" + [1, "a"], #{a: 1} + "!", 1.5 + "s", "s" + (), "ab".to_blob() + "c", "s" + "ab".to_blob()])x",
         R"x(["x[1, \"a\"]", "#{\"a\": 1}!", "1.5s", "s", "abc", "sab"])x"},
        {R"x([to_string(()), to_debug(()), to_string("q"), to_debug("q\n"), 1.5.to_string(), [1.0].to_string()])x",
         R"x(["", "()", "q", "\"q\\n\"", "1.5", "[1.0]"])x"},
        {R"x([255.to_hex(), (-1).to_hex(), 8.to_octal(), 5.to_binary(), 'A'.to_int(), 'é'.to_int()])x",
         R"x(["ff", "ffffffffffffffff", "10", "101", 65, 233])x"},
    };
    expect_values(cases);
}

// Floats reach saved state through their text, so the text is fixed: the
// shortest digits that read back exactly, switching to an exponent outside
// 1e-13..1e13 (1e-4..1e16 in the debug form).
TEST(StringPackage, FloatsPrintOneFixedWay) {
    // 1e13 still prints in plain digits while 1.5e13 switches to an exponent, and 1e-13 is plain
    // while 1.5e-14 is not. In the debug form the limits are 1e16 and 1e-5. The plain form prints
    // -0.0 as "0.0", but the debug form keeps the sign.
    const ValueCase cases[] = {
        {"[1e13.to_string(), 1.5e13.to_string(), 1e-13.to_string(), 1.5e-14.to_string(), 123456789.125.to_string(), (-0.0).to_string()]",
         R"x(["10000000000000.0", "1.5e13", "0.0000000000001", "1.5e-14", "123456789.125", "0.0"])x"},
        {"[(1.0 / 3.0).to_string(), 5e-324.to_string(), 1.7976931348623157e308.to_string(), (0.0 / 0.0).to_string(), (-1.0 / 0.0).to_string()]",
         R"x(["0.3333333333333333", "5e-324", "1.7976931348623157e308", "NaN", "-inf"])x"},
        {"[1e15.to_debug(), 1e16.to_debug(), 0.0001.to_debug(), 0.00001.to_debug(), (-0.0).to_debug(), `${0.1 + 0.2}`]",
         R"x(["1000000000000000.0", "1e16", "0.0001", "1e-5", "-0.0", "0.30000000000000004"])x"},
    };
    expect_values(cases);
}

// Growth is refused before it happens, so a huge request fails quickly
// instead of allocating.
TEST(StringPackage, GrowthStopsAtTheStringLimit) {
    // Padding "x" to 9000 chars with 'é' gives 1 + 8999 × 2 = 17999 bytes. That fails even though
    // 9000 chars is under 16384, so the limit counts bytes. In the replace cases, 5000 'a' chars
    // each growing by two gives 20000, and inserting "xyz" at the 5001 gaps of a 5000-char string
    // gives 20003.
    const ErrorCase cases[] = {
        {R"x(let s = "x"; s.pad(16385, '.'); s)x", ErrorKind::DataTooLarge, "Length of string too large"},
        {R"x(let s = "x"; s.pad(9223372036854775807, "ab"); s)x", ErrorKind::DataTooLarge, "Length of string too large"},
        {R"x(let s = "x"; s.pad(9000, 'é'); s)x", ErrorKind::DataTooLarge, "Length of string too large"},
        {R"x(let s = ""; s.pad(10000, "ab"); s.replace("a", "xyz"); s)x", ErrorKind::DataTooLarge,
         "Length of string too large"},
        {R"x(let s = ""; s.pad(5000, "abcd"); s.replace("", "xyz"); s)x", ErrorKind::DataTooLarge, "Length of string too large"},
        {R"x(let s = ""; s.pad(9000, "a"); s.append(s); s)x", ErrorKind::DataTooLarge, "Length of string too large"},
        {R"x(let s = ""; s.pad(9000, "a"); s + s)x", ErrorKind::DataTooLarge, "Length of string too large"},
    };
    expect_errors(cases);
    // A string of exactly 16384 chars fits, so the limit allows its bound and refuses only what
    // goes past it.
    const ValueCase fits[] = {{R"x(let s = "x"; s.pad(16384, '.'); s.len)x", "16384"}};
    expect_values(fits);
}

}  // namespace
}  // namespace rhai::testing
