#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "rhai/value.hpp"

// The script map against std::map with the same byte order: whatever mix of
// adding, overwriting, removing and walking, the two hold the same entries
// and walk them in the same order.
namespace rhai {
namespace {

using Model = std::map<std::string, Int, KeyLess>;

void expect_same(const Map& map, const Model& model) {
    ASSERT_EQ(map.size(), model.size());
    auto expected = model.begin();
    for (const auto& [key, value] : map) {
        ASSERT_NE(expected, model.end());
        EXPECT_EQ(key, expected->first);
        EXPECT_EQ(value.as_int(), expected->second);
        ++expected;
    }
    EXPECT_EQ(expected, model.end());
    for (std::size_t i = 0; i < model.size(); ++i) {
        EXPECT_EQ(map.nth_in_order(i).first, std::next(model.begin(), static_cast<std::ptrdiff_t>(i))->first);
    }
}

// Keys that share long beginnings, differ only in length or in bytes above
// 0x7F, and are empty: the cases where ordering by leading bytes needs the
// whole key.
std::string key_of(std::uint32_t n) {
    switch (n % 5) {
    case 0: return std::string("k") + std::to_string(n % 600);
    case 1: return "a_long_shared_beginning_" + std::to_string(n % 300);
    case 2: return std::string(n % 11, 'x');
    case 3: return std::string("\xC3\xA9") + std::to_string(n % 50);
    default: return std::string("pad\0", 4) + std::to_string(n % 40);
    }
}

TEST(ScriptMap, KeepsKeyOrderThroughAnyMixOfChanges) {
    Map map;
    Model model;
    std::uint32_t state = 12345;
    for (int step = 0; step < 6000; ++step) {
        state = state * 1103515245u + 12345u;
        const std::uint32_t r = state >> 8;
        const std::string key = key_of(r / 7);
        switch (r % 7) {
        case 0:
        case 1:
        case 2: {
            const bool added = map.insert_or_assign(key, Value::integer(step)).second;
            EXPECT_EQ(added, model.insert_or_assign(key, step).second);
            break;
        }
        case 3: EXPECT_EQ(map.try_emplace(key, Value::integer(-step)).second, model.try_emplace(key, -step).second); break;
        case 4: EXPECT_EQ(map.erase(key), model.erase(key)); break;
        case 5: {
            // A found entry walks on in key order.
            const auto found = map.find(key);
            const auto expected = model.find(key);
            ASSERT_EQ(found == map.end(), expected == model.end());
            if (found != map.end()) {
                const auto next = std::next(found);
                const auto expected_next = std::next(expected);
                ASSERT_EQ(next == map.end(), expected_next == model.end());
                if (next != map.end()) {
                    EXPECT_EQ(next->first, expected_next->first);
                }
            }
            break;
        }
        default:
            if (step % 50 == 0) {
                expect_same(map, model);
            }
        }
        const Value* value = map.get(key);
        ASSERT_EQ(value != nullptr, model.count(key) == 1) << key;
        if (value != nullptr) {
            EXPECT_EQ(value->as_int(), model.at(key));
        }
    }
    expect_same(map, model);
    const Map copy = map;
    map.clear();
    expect_same(copy, model);
    expect_same(map, Model{});
}

TEST(ScriptMap, KeysAddedInOrderAndOutOfOrderWalkAlike) {
    Map ascending;
    Map descending;
    Model model;
    for (Int i = 0; i < 300; ++i) {
        const std::string up = key_of(static_cast<std::uint32_t>(i));
        const std::string down = key_of(static_cast<std::uint32_t>(299 - i));
        ascending.insert_or_assign(up, Value::integer(0));
        descending.insert_or_assign(down, Value::integer(0));
        model.insert_or_assign(up, 0);
        model.insert_or_assign(down, 0);
        // Walking in between, as a script printing the map as it grows.
        if (i % 37 == 0) {
            EXPECT_EQ(ascending.begin()->first, model.begin()->first);
        }
    }
    expect_same(ascending, model);
    expect_same(descending, model);
}

// A map walked while its keys came out of order, then grown to more than
// twice its size out of order, is sorted afresh rather than merged: what
// was known before must not linger in the order.
TEST(ScriptMap, OrderWorkedOutAfreshAfterGrowingFromAWalk) {
    Map map;
    Model model;
    const auto add = [&](int i) {
        const std::string key = "key" + std::to_string((i * 37) % 101);
        map.insert_or_assign(key, Value::integer(i));
        model.insert_or_assign(key, i);
    };
    for (int i = 0; i < 10; ++i) add(i);
    expect_same(map, model);
    for (int i = 10; i < 60; ++i) add(i);
    expect_same(map, model);
}

// Many keys differing in a few of their first eight bytes (names with
// numbers) are sorted in a narrower form than keys differing anywhere; keys
// alike in all eight and differing later or in length alone need the whole
// key compared. Both forms, added in a shuffled order, walk in key order.
TEST(ScriptMap, ManyKeysAlikeAtTheStartWalkInKeyOrder) {
    const auto shuffled = [](std::vector<std::string> keys) {
        std::uint32_t state = 777;
        for (std::size_t i = keys.size(); i > 1; --i) {
            state = state * 1103515245u + 12345u;
            std::swap(keys[i - 1], keys[(state >> 8) % i]);
        }
        return keys;
    };
    std::vector<std::string> numbered;  // "k0" .. "k2999": three bytes differ
    std::vector<std::string> tailed;    // "keysa000", "keysa0001", ...: one byte differs in the first eight
    std::vector<std::string> wide;      // differing in all eight
    for (int i = 0; i < 3000; ++i) numbered.push_back("k" + std::to_string(i));
    for (int i = 0; i < 600; ++i) {
        tailed.push_back(std::string("keys") + static_cast<char>('a' + i % 3) + "000" + (i < 3 ? "" : std::to_string(i)));
    }
    for (int i = 0; i < 600; ++i) wide.push_back(std::to_string(i * 7919) + std::string(static_cast<std::size_t>(i % 9), 'w'));
    for (const auto& keys : {numbered, tailed, wide}) {
        Map map;
        Model model;
        for (const std::string& key : shuffled(keys)) {
            map.insert_or_assign(key, Value::integer(static_cast<Int>(key.size())));
            model.insert_or_assign(key, static_cast<Int>(key.size()));
        }
        expect_same(map, model);
        // More keys after a walk merge into the order already known.
        for (int i = 0; i < 100; ++i) {
            const std::string key = keys[static_cast<std::size_t>(i)] + "+";
            map.insert_or_assign(key, Value::integer(-1));
            model.insert_or_assign(key, -1);
        }
        expect_same(map, model);
    }
}

// Keys of every length up to past the longest compared in line, differing
// at each place in turn, and in length alone.
TEST(ScriptMap, KeysOfEveryLengthAreToldApartAtEveryPlace) {
    for (std::size_t n = 0; n <= 40; ++n) {
        const std::string key(n, 'k');
        EXPECT_TRUE(keys_equal(key, std::string(n, 'k'))) << n;
        EXPECT_FALSE(keys_equal(key, std::string(n + 1, 'k'))) << n;
        for (std::size_t at = 0; at < n; ++at) {
            std::string other = key;
            other[at] = '\0';
            EXPECT_FALSE(keys_equal(key, other)) << n << " " << at;
        }
        Map map;
        for (std::size_t at = 0; at < n; ++at) {
            std::string other = key;
            other[at] = 'j';
            map.insert_or_assign(other, Value::integer(static_cast<Int>(at)));
        }
        map.insert_or_assign(key, Value::integer(-1));
        ASSERT_NE(map.get(key), nullptr) << n;
        EXPECT_EQ(map.get(key)->as_int(), -1) << n;
        EXPECT_EQ(map.get(std::string(n + 1, 'k')), nullptr) << n;
    }
}

}  // namespace
}  // namespace rhai
