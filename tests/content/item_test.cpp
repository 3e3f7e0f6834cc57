/*
 * Checks ItemDef::resale_price: the other IDs here get half the price per initial unit, rounded
 * down, while exactly "base:energy" and "base:super_shield" get half the full price.
 */
#include "content/item.hpp"

#include <gtest/gtest.h>

namespace {

TEST(ItemDef, ResalePrice) {
    struct Case {
        const char* id;
        std::uint32_t price;
        std::uint32_t initial_count;
        std::uint32_t expected;
    };
    // 1000 over 25 is 40, halved to 20; a count of 0 gives half the price, 500; "BASE:energy"
    // shows the match is case-sensitive.
    const Case cases[] = {
        {"mod:ammo", 1000, 25, 20},
        {"mod:ammo", 999, 1, 499},
        {"mod:ammo", 1, 1, 0},
        {"mod:ammo", 1000, 0, 500},
        {"mod:ammo", 4294967295u, 1, 2147483647u},
        {"base:energy", 1000, 25, 500},
        {"base:super_shield", 1000, 25, 500},
        {"base:energy_pack", 1000, 25, 20},
        {"BASE:energy", 1000, 25, 20},
    };
    for (const auto& c : cases) {
        content::ItemDef item;
        item.id = content::ContentId(c.id);
        item.price = c.price;
        item.initial_count = c.initial_count;
        EXPECT_EQ(item.resale_price(), c.expected) << c.id << " " << c.price << "/" << c.initial_count;
    }
}

}  // namespace
