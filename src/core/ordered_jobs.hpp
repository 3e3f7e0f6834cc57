#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <future>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace core {

// Runs job(0) .. job(count - 1) on up to `threads` threads, the caller's
// included, while the caller takes the results strictly in index order with
// next(). Indices are handed out in increasing order, so whatever the caller
// waits for is started first; a job's exception reaches the caller, unchanged,
// only when it takes that index, so a failure is never hidden behind one of a
// later index that finished sooner. Destruction (also when the caller stops
// at a failure) hands out no further index and waits for the running jobs.
// The job runs on several threads at once and must only read shared state.
template <typename Result>
class OrderedJobs {
public:
    OrderedJobs(std::size_t count, std::size_t threads, std::function<Result(std::size_t)> job)
        : job_(std::move(job)), promises_(count) {
        futures_.reserve(count);
        for (std::promise<Result>& promise : promises_) futures_.push_back(promise.get_future());
        const std::size_t running = std::min(threads, count);
        const std::size_t helpers = running > 0 ? running - 1 : 0;
        workers_.reserve(helpers);
        for (std::size_t i = 0; i < helpers; ++i) {
            try {
                workers_.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                break;  // fewer threads, same results: the caller runs what nobody took
            }
        }
    }

    OrderedJobs(const OrderedJobs&) = delete;
    OrderedJobs& operator=(const OrderedJobs&) = delete;

    ~OrderedJobs() {
        stopping_.store(true);
        for (std::thread& worker : workers_) worker.join();
    }

    // The result of the next index, or its job's exception; called at most
    // `count` times. A job nobody has started yet runs on the calling thread.
    Result next() {
        const std::size_t index = taken_++;
        std::size_t unclaimed = index;
        if (claimed_.compare_exchange_strong(unclaimed, index + 1)) return job_(index);
        return futures_[index].get();
    }

private:
    void work() {
        while (!stopping_.load()) {
            const std::size_t index = claimed_.fetch_add(1);
            if (index >= promises_.size()) return;
            try {
                promises_[index].set_value(job_(index));
            } catch (...) {
                promises_[index].set_exception(std::current_exception());
            }
        }
    }

    std::function<Result(std::size_t)> job_;
    std::vector<std::promise<Result>> promises_;
    std::vector<std::future<Result>> futures_;
    std::atomic<std::size_t> claimed_ = 0;  // indices below it have been handed out
    std::atomic<bool> stopping_ = false;
    std::size_t taken_ = 0;
    std::vector<std::thread> workers_;  // last: joined before anything they use is destroyed
};

}  // namespace core
