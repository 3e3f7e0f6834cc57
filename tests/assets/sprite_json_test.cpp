/*
 * Tests the JSON form of a sprite. Writing gives a compact object with width, height and pixels in
 * that order. Reading accepts either that object, with fields in any order and unknown fields
 * skipped, or a three-element array. Malformed input is refused with a message ending in its line
 * and column. Successful cases are read and then written back, so each table row compares text.
 */
#include "assets/sprite_json.hpp"

#include <string>

#include <gtest/gtest.h>

#include "core/error.hpp"

namespace {

using assets::Sprite;

// Pixel 256 shows that values wider than a byte are kept. The default sprite and a 3x0 sprite with
// no pixels show that empty sizes round-trip too.
TEST(SpriteJson, WritesCompactAndReadsBack) {
    const Sprite two{.width = 2, .height = 1, .pixels = {7, 256}};
    EXPECT_EQ(assets::sprite_to_json(two), R"({"width":2,"height":1,"pixels":[7,256]})");
    const Sprite empty{};
    for (const Sprite& sprite : {two, empty, Sprite{.width = 3, .height = 0, .pixels = {}}}) {
        EXPECT_EQ(assets::sprite_from_json(assets::sprite_to_json(sprite)), sprite);
    }
}

TEST(SpriteJson, Reading) {
    struct Case {
        std::string text;
        // A read that succeeds is written back as compact JSON, so a success and an error message
        // fit in the same column.
        std::string outcome;  // the sprite written back, or the error
    };
    // The 4294967296x4294967296 row matters because 2^32 times 2^32 wraps to 0 in 64-bit
    // arithmetic, matching the 0 pixels given, yet it must still be refused.
    const Case cases[] = {
        {R"( {"pixels":[1],"extra":{"a":[1,{}]},"height":1,"width":1} )", R"({"width":1,"height":1,"pixels":[1]})"},
        {R"([2,1,[4,5]])", R"({"width":2,"height":1,"pixels":[4,5]})"},
        {R"({"width":1,"height":1})", "missing field `pixels` at line 1 column 21"},
        {R"({"width":1,"width":1})", "duplicate field `width` at line 1 column 18"},
        {R"([1,1])", "invalid length 2, expected struct Sprite with 3 elements at line 1 column 4"},
        {R"([1,1,[],2])", "trailing characters at line 1 column 9"},
        {R"({"width":1,"height":1,"pixels":[65536]})",
         "invalid value: integer `65536`, expected u16 at line 1 column 37"},
        {R"({"width":-1,"height":1,"pixels":[]})", "invalid value: integer `-1`, expected u64 at line 1 column 11"},
        {R"({"width":1,"height":1,"pixels":[9]} x)", "trailing characters at line 1 column 37"},
        {R"("sprite")", R"(invalid type: string "sprite", expected struct Sprite at line 1 column 8)"},
        // The pixels must fill the size, however large the size claims to be.
        {R"({"width":2,"height":2,"pixels":[1,2,3]})", "sprite of 2x2 holds 3 pixels at line 1 column 39"},
        {R"([3,0,[65535]])", "sprite of 3x0 holds 1 pixels at line 1 column 13"},
        {R"([0,5,[1]])", "sprite of 0x5 holds 1 pixels at line 1 column 9"},
        {R"([4294967296,4294967296,[]])", "sprite of 4294967296x4294967296 holds 0 pixels at line 1 column 26"},
        {R"([2,2,[1,2,3,4]] x)", "trailing characters at line 1 column 17"},
    };
    for (const auto& c : cases) {
        std::string outcome;
        // Only core::Error is caught, so any other exception from reading or writing fails the
        // whole test.
        try {
            outcome = assets::sprite_to_json(assets::sprite_from_json(c.text));
        } catch (const core::Error& error) {
            outcome = error.what();
        }
        EXPECT_EQ(outcome, c.outcome) << c.text;
    }
}

}  // namespace
