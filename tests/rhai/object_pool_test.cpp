#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "rhai/object_pool.hpp"
#include "rhai/value.hpp"

namespace rhai {
namespace {

TEST(ObjectPool, BlocksAreDistinctWhileHeldAndReusedAfter) {
    std::vector<void*> held;
    std::set<void*> seen;
    for (int i = 0; i < 5000; ++i) {
        void* block = object_pool::allocate();
        ASSERT_TRUE(seen.insert(block).second);
        held.push_back(block);
    }
    for (void* block : held) object_pool::release(block);
    // What was given back is handed out again before anything new.
    for (int i = 0; i < 100; ++i) {
        void* block = object_pool::allocate();
        EXPECT_EQ(seen.count(block), 1u);
        held[static_cast<std::size_t>(i)] = block;
    }
    for (int i = 0; i < 100; ++i) object_pool::release(held[static_cast<std::size_t>(i)]);
}

// Strings made on one thread and dropped on another, by threads that end
// while strings they made are still held elsewhere: every string keeps its
// text until it is dropped.
TEST(ObjectPool, StringsCrossThreadsThatComeAndGo) {
    std::vector<Value> carried;
    for (int round = 0; round < 6; ++round) {
        std::vector<Value> made;
        std::thread maker([&made, round] {
            for (int i = 0; i < 3000; ++i) made.push_back(Value::string("s" + std::to_string(round * 10000 + i)));
        });
        maker.join();
        std::thread dropper([&carried, round] {
            for (std::size_t i = 0; i < carried.size(); ++i) {
                ASSERT_EQ(carried[i].as_string(), "s" + std::to_string((round - 1) * 10000 + static_cast<int>(i)));
            }
            carried.clear();
        });
        dropper.join();
        carried = std::move(made);
    }
    for (std::size_t i = 0; i < carried.size(); ++i) {
        EXPECT_EQ(carried[i].as_string(), "s" + std::to_string(50000 + static_cast<int>(i)));
    }
}

}  // namespace
}  // namespace rhai
