#include "core/ordered_jobs.hpp"

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/error.hpp"
#include "support/failure.hpp"

namespace {

TEST(OrderedJobs, EveryJobRunsOnceAndResultsComeInIndexOrder) {
    constexpr std::size_t count = 50;
    for (const std::size_t threads : {0u, 1u, 2u, 4u, 8u, 64u}) {
        SCOPED_TRACE(threads);
        std::array<std::atomic<int>, count> runs{};
        {
            core::OrderedJobs<std::size_t> jobs(count, threads, [&](std::size_t i) {
                ++runs[i];
                return i * i;
            });
            for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(jobs.next(), i * i);
        }
        for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(runs[i].load(), 1) << i;
    }
    core::OrderedJobs<int> none(0, 4, [](std::size_t) -> int { throw core::Error("never runs"); });
}

// Job 1 has failed while job 0 is still running when the caller asks: the
// caller still sees job 0's failure first, then job 1's when it asks for it.
TEST(OrderedJobs, AnEarlierFailureIsNotHiddenByALaterOneThatFinishedFirst) {
    std::promise<void> second_failed;
    std::promise<void> release_first;
    const std::shared_future<void> first_released = release_first.get_future().share();
    core::OrderedJobs<int> jobs(4, 3, [&](std::size_t i) -> int {
        if (i == 0) {
            first_released.wait();
            throw core::Error("job 0 failed");
        }
        if (i == 1) {
            second_failed.set_value();
            throw core::Error("job 1 failed");
        }
        return static_cast<int>(i);
    });
    // Job 1 has failed, so job 0 was handed to a helper before it; it ends
    // only a moment after the caller started waiting.
    second_failed.get_future().wait();
    const std::jthread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        release_first.set_value();
    });
    EXPECT_EQ(failure_of([&] { jobs.next(); }), "job 0 failed");
    EXPECT_EQ(failure_of([&] { jobs.next(); }), "job 1 failed");
    EXPECT_EQ(jobs.next(), 2);
}

// The caller stops at the first failure; jobs still running end, the rest
// never start, and nothing is left running after destruction.
TEST(OrderedJobs, StoppingAtAFailureWaitsOnlyForTheRunningJobs) {
    constexpr std::size_t count = 1000;
    constexpr std::size_t threads = 4;
    std::atomic<std::size_t> started = 0;
    std::atomic<std::size_t> finished = 0;
    std::promise<void> release;
    const std::shared_future<void> gate = release.get_future().share();
    {
        // Joined after the jobs: it lets the held jobs go well after
        // destruction has begun, so nothing released can take a new index.
        std::jthread releaser;
        core::OrderedJobs<int> jobs(count, threads, [&](std::size_t i) -> int {
            ++started;
            if (i == 0) throw core::Error("first");
            gate.wait();
            ++finished;
            return 0;
        });
        EXPECT_EQ(failure_of([&] { jobs.next(); }), "first");
        releaser = std::jthread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            release.set_value();
        });
    }
    EXPECT_EQ(finished.load() + 1, started.load());
    // Job 0, and one held job on each of the three helpers at most.
    EXPECT_LE(started.load(), threads);
}

TEST(OrderedJobs, WithOneThreadEachJobRunsOnTheCallerWhenTaken) {
    for (const std::size_t threads : {0u, 1u}) {
        std::vector<std::thread::id> ran_on;
        core::OrderedJobs<int> jobs(3, threads, [&](std::size_t i) {
            ran_on.push_back(std::this_thread::get_id());
            return static_cast<int>(i);
        });
        EXPECT_TRUE(ran_on.empty());
        EXPECT_EQ(jobs.next(), 0);
        EXPECT_EQ(jobs.next(), 1);
        EXPECT_EQ(ran_on, std::vector<std::thread::id>(2, std::this_thread::get_id()));
    }
}

}  // namespace
