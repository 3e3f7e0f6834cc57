#include "assets/sprite_json.hpp"

#include <string>

#include <gtest/gtest.h>

#include "core/error.hpp"

namespace {

using assets::Sprite;

TEST(SpriteJson, WritesCompactAndReadsBack) {
    const Sprite two{.width = 2, .height = 1, .pixels = {7, 256}};
    EXPECT_EQ(assets::sprite_to_json(two), R"({"width":2,"height":1,"pixels":[7,256]})");
    const Sprite empty{};
    for (const Sprite& sprite : {two, empty, Sprite{.width = 3, .height = 0, .pixels = {65535}}}) {
        EXPECT_EQ(assets::sprite_from_json(assets::sprite_to_json(sprite)), sprite);
    }
}

TEST(SpriteJson, Reading) {
    struct Case {
        std::string text;
        std::string outcome;  // the sprite written back, or the error
    };
    const Case cases[] = {
        {R"( {"pixels":[1],"extra":{"a":[1,{}]},"height":1,"width":1} )", R"({"width":1,"height":1,"pixels":[1]})"},
        {R"([4,5,[]])", R"({"width":4,"height":5,"pixels":[]})"},
        {R"({"width":1,"height":1})", "missing field `pixels` at line 1 column 21"},
        {R"({"width":1,"width":1})", "duplicate field `width` at line 1 column 18"},
        {R"([1,1])", "invalid length 2, expected struct Sprite with 3 elements at line 1 column 4"},
        {R"([1,1,[],2])", "trailing characters at line 1 column 9"},
        {R"({"width":1,"height":1,"pixels":[65536]})",
         "invalid value: integer `65536`, expected u16 at line 1 column 37"},
        {R"({"width":-1,"height":1,"pixels":[]})", "invalid value: integer `-1`, expected u64 at line 1 column 11"},
        {R"({"width":1,"height":1,"pixels":[]} x)", "trailing characters at line 1 column 36"},
        {R"("sprite")", R"(invalid type: string "sprite", expected struct Sprite at line 1 column 8)"},
    };
    for (const auto& c : cases) {
        std::string outcome;
        try {
            outcome = assets::sprite_to_json(assets::sprite_from_json(c.text));
        } catch (const core::Error& error) {
            outcome = error.what();
        }
        EXPECT_EQ(outcome, c.outcome) << c.text;
    }
}

}  // namespace
