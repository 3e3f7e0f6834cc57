/*
 * Tests hd::LruCache, where each insert names its own byte cost against a budget. Over budget,
 * entries with the oldest last_used stamp leave first, and every find, hit or miss, advances the
 * clock that stamps them.
 */
#include "hd/lru_cache.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Cache = hd::LruCache<int, std::string>;

// Keys in the order entries() yields them; every expected list is written in ascending key order.
std::vector<int> keys(const Cache& cache) {
    std::vector<int> out;
    for (const auto& [key, entry] : cache.entries()) out.push_back(key);
    return out;
}

TEST(HdLruCache, TheLeastRecentlyUsedEntryGoesFirst) {
    Cache cache(100);
    cache.insert(1, "one", 40);
    cache.insert(2, "two", 40);
    cache.insert(3, "three", 40);
    // The third insert would make 120 of 100, so key 1, the oldest, goes and 80 remain.
    EXPECT_EQ(keys(cache), (std::vector<int>{2, 3}));
    EXPECT_EQ(cache.used(), 80u);

    Cache touched(100);
    touched.insert(1, "one", 40);
    touched.insert(2, "two", 40);
    ASSERT_NE(touched.find(1), nullptr);
    EXPECT_EQ(*touched.find(1), "one");
    // find(1) restamped key 1, so key 2 is now the oldest and is evicted instead.
    touched.insert(3, "three", 40);
    EXPECT_EQ(keys(touched), (std::vector<int>{1, 3}));
}

TEST(HdLruCache, LookupsAndInsertsShareOneClock) {
    Cache cache(100);
    EXPECT_EQ(cache.find(7), nullptr);
    // The miss alone moves the clock to 1.
    EXPECT_EQ(cache.clock(), 1u);
    cache.insert(7, "seven", 10);
    EXPECT_EQ(cache.clock(), 2u);
    EXPECT_EQ(cache.entries().at(7).last_used, 2u);
    cache.find(7);
    EXPECT_EQ(cache.entries().at(7).last_used, 3u);
    EXPECT_EQ(cache.entries().at(7).bytes, 10u);
}

TEST(HdLruCache, AValueLargerThanTheBudgetIsNotKept) {
    hd::LruCache<int, std::string> cache;  // 32 MiB
    cache.insert(1, "old", 100);
    cache.insert(2, "other", 100);
    // One byte over the default budget: key 1's old value leaves and the new one is not stored, so
    // only key 2's 100 bytes remain.
    cache.insert(1, "huge", 33554433);
    EXPECT_EQ(keys(cache), std::vector<int>{2});
    EXPECT_EQ(cache.used(), 100u);
    cache.insert(1, "exactly the budget", 33554432);
    EXPECT_EQ(keys(cache), std::vector<int>{1});
    EXPECT_EQ(cache.used(), 33554432u);
}

TEST(HdLruCache, ReplacingAKeyRechargesIt) {
    Cache cache(100);
    cache.insert(1, "one", 60);
    cache.insert(2, "two", 30);
    cache.insert(1, "uno", 70);  // the old 60 go first, so 2 stays
    EXPECT_EQ(keys(cache), (std::vector<int>{1, 2}));
    EXPECT_EQ(cache.used(), 100u);
    EXPECT_EQ(*cache.find(1), "uno");
}

TEST(HdLruCache, ValuesThatLeaveAreHandedOn) {
    Cache cache(100);
    std::vector<std::string> left;
    const auto leaving = [&](std::string&& value) { left.push_back(std::move(value)); };
    cache.insert(1, "one", 40, leaving);
    cache.insert(2, "two", 40, leaving);
    cache.insert(3, "three", 40, leaving);  // evicts 1
    cache.insert(2, "deux", 10, leaving);   // replaces 2
    cache.insert(4, "huge", 101, leaving);  // not kept
    // Values arrive in leaving order: evicted "one", replaced "two", rejected "huge"; 10 + 40 = 50
    // bytes stay.
    EXPECT_EQ(left, (std::vector<std::string>{"one", "two", "huge"}));
    EXPECT_EQ(keys(cache), (std::vector<int>{2, 3}));
    EXPECT_EQ(cache.used(), 50u);
}

}  // namespace
