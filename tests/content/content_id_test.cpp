/*
 * Checks ContentId: which texts pass validation and with which message, that make validates while
 * the plain constructor stores any text, how the text splits into namespace and name, that
 * ordering compares raw bytes, and that fmt formatting honours width, fill and precision.
 */
#include "content/content_id.hpp"

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "core/error.hpp"

namespace {

using content::ContentId;

// Gives an empty string when validate accepts the text and the error's message otherwise, so an
// empty expected message in a case means the ID is valid.
std::string validation_message(const std::string& text) {
    try {
        ContentId(text).validate();
        return "";
    } catch (const core::Error& error) {
        return error.what();
    }
}

TEST(ContentId, ValidationRules) {
    // Five bytes of "base:" plus 123 letters make 128 bytes, the longest text accepted here; the
    // next case adds one byte and is refused.
    const std::string longest = "base:" + std::string(123, 'a');
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"base:enemy_bullet", ""},
        {"my-mod:weapons/laser.v2", ""},
        {longest, ""},
        {longest + "a", "invalid content ID " + longest + "a"},
        {"", "content IDs require namespace:name"},
        {"base", "content IDs require namespace:name"},
        {"base:", "invalid content ID base:"},
        {":laser", "invalid content ID :laser"},
        {"base:a:b", "invalid content ID base:a:b"},
        {"base:Laser", "invalid content ID base:Laser"},
        {"base:big gun", "invalid content ID base:big gun"},
        {"base:caf\xc3\xa9", "invalid content ID base:caf\xc3\xa9"},
        {"base:tab\t", "invalid content ID base:tab\t"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(validation_message(c.text), c.message) << c.text;
        // is_valid must agree with validate on every case.
        EXPECT_EQ(ContentId(c.text).is_valid(), c.message.empty()) << c.text;
    }
}

TEST(ContentId, MakeValidatesAndUncheckedConstructionDoesNot) {
    EXPECT_EQ(ContentId::make("base:energy").str(), "base:energy");
    EXPECT_THROW(ContentId::make("Words With Capitals"), core::Error);
    EXPECT_EQ(ContentId("Words With Capitals").str(), "Words With Capitals");
}

TEST(ContentId, PartsSplitAtTheFirstColon) {
    const ContentId id("my_mod:boss/phase.2");
    EXPECT_EQ(id.namespace_name(), "my_mod");
    EXPECT_EQ(id.name(), "boss/phase.2");
    EXPECT_EQ(ContentId("nocolon").name(), "");
}

// Byte comparison puts "wave_10" first because '1' is below '2'; a prefix sorts before any longer
// text.
TEST(ContentId, OrdersByUnsignedBytesNotNumbers) {
    EXPECT_LT(ContentId("base:wave_10"), ContentId("base:wave_2"));
    EXPECT_LT(ContentId("base:a"), ContentId("base:ab"));
    // A byte above 0x7f sorts after every ASCII byte.
    EXPECT_LT(ContentId("base:z"), ContentId("base:\xc3\xa9"));
    std::map<ContentId, int> ordered{{ContentId("b:x"), 1}, {ContentId("a:y"), 2}, {ContentId("a:x"), 3}};
    std::string walk;
    for (const auto& [id, value] : ordered) walk += id.str() + " ";
    EXPECT_EQ(walk, "a:x a:y b:x ");
}

TEST(ContentId, PrintsWithWidthFillAndPrecision) {
    const ContentId id("base:enemy_bullet");
    // The ID is 17 bytes, so width 20 adds three fill characters; precision 4 keeps the first four
    // bytes.
    EXPECT_EQ(fmt::format("{:>20}", id), "   base:enemy_bullet");
    EXPECT_EQ(fmt::format("{:*<20}", id), "base:enemy_bullet***");
    EXPECT_EQ(fmt::format("{:.4}", id), "base");
    EXPECT_EQ(fmt::format("duplicate definition {}", id), "duplicate definition base:enemy_bullet");
}

}  // namespace
