/*
 * Writes sprite cache files on one background thread, started by the first `post`. `post` queues a
 * job under the mutex and records its key in a multiset; `wait_for` and `drain` block on
 * `finished_` until the worker erases that key. `posted_` wakes the worker, and `post` blocks
 * while the queued pixels would exceed their bound. After the first failure the worker keeps
 * taking jobs but drops them, still clearing their keys so that waiters wake.
 */
#include "render/sprite_file_writer.hpp"

#include <system_error>

#include <fmt/format.h>

#include "assets/sprite_json.hpp"
#include "core/file_context.hpp"
#include "persistence/atomic_write.hpp"

namespace render {

namespace {

// Sprites handed over and not yet written are held to about 16 MiB of pixels.
constexpr std::size_t max_unwritten_pixels = std::size_t{8} << 20;

// The failure of writing one file, named after it. The atomic write names
// its target already; only the system's reason is kept beneath this name.
std::optional<core::Error> failure_of_writing(const std::filesystem::path& file, const assets::Sprite& sprite) {
    // Any exception from writing becomes a returned failure rather than escaping, which matters
    // most on the worker thread.
    try {
        write_sprite_file(file, sprite);
        return std::nullopt;
    } catch (const core::Error& error) {
        // `root_cause` keeps only the underlying reason, since the new context already names the
        // file.
        return std::move(core::Error(error.root_cause()).context(fmt::format("cannot write {}", core::path_text(file))));
    } catch (const std::exception& error) {
        return std::move(core::Error(error.what()).context(fmt::format("cannot write {}", core::path_text(file))));
    }
}

}  // namespace

void write_sprite_file(const std::filesystem::path& file, const assets::Sprite& sprite) {
    std::error_code error;
    // `symlink_status` does not follow links, so a link is seen as a link and left alone. On a
    // failure other than a missing file the type is `none`, so nothing is written.
    const auto type = std::filesystem::symlink_status(file, error).type();
    if (type == std::filesystem::file_type::not_found || type == std::filesystem::file_type::regular) {
        persistence::atomic_write(file, assets::sprite_to_json(sprite));
    }
}

SpriteFileWriter::~SpriteFileWriter() {
    // No thread was ever started, so no job can be pending.
    if (!thread_.joinable()) return;
    {
        const std::lock_guard lock(mutex_);
        // Set under the mutex so the worker cannot miss it between testing its predicate and
        // waiting.
        stopping_ = true;
    }
    posted_.notify_all();
    thread_.join();
}

void SpriteFileWriter::post(const std::string& key, std::filesystem::path file, const assets::Sprite& sprite) {
    Job job{key, std::move(file), sprite};
    std::unique_lock lock(mutex_);
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread([this] { work(); });
        } catch (const std::system_error&) {
            // Thread creation failed: the job is written on the calling thread with the lock
            // released, unless an earlier failure has already stopped writes.
            if (failed_) return;
            lock.unlock();
            std::optional<core::Error> failure = failure_of_writing(job.file, job.sprite);
            lock.lock();
            note(std::move(failure));
            return;
        }
    }
    // One larger than the whole allowance still goes when nothing is waiting.
    const std::size_t pixels = job.sprite.pixels.size();
    // With 8 Mi pixels allowed and 6 Mi waiting, a 3 Mi job waits until 5 Mi or less is left,
    // while a 10 Mi job waits until the queue is empty.
    finished_.wait(lock, [&] { return unwritten_pixels_ == 0 || unwritten_pixels_ + pixels <= max_unwritten_pixels; });
    // A multiset, because the same key can be posted again before its first write finishes.
    unwritten_.insert(job.key);
    unwritten_pixels_ += pixels;
    jobs_.push_back(std::move(job));
    lock.unlock();
    posted_.notify_one();
}

void SpriteFileWriter::wait_for(const std::string& key) {
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [&] { return !unwritten_.contains(key); });
}

void SpriteFileWriter::drain() {
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [&] { return unwritten_.empty(); });
}

std::optional<core::Error> SpriteFileWriter::take_failure() {
    const std::lock_guard lock(mutex_);
    return std::exchange(failure_, std::nullopt);
}

void SpriteFileWriter::note(std::optional<core::Error> failure) {
    if (!failure || failed_) return;
    failed_ = true;
    failure_ = std::move(failure);
}

void SpriteFileWriter::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        posted_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
        // Stopping still writes everything handed over first.
        if (jobs_.empty()) return;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        // Read under the lock: once a failure is kept, this job is dropped without touching the
        // disk.
        const bool dropped = failed_;
        lock.unlock();
        std::optional<core::Error> failure;
        if (!dropped) failure = failure_of_writing(job.file, job.sprite);
        lock.lock();
        note(std::move(failure));
        // Erasing through an iterator removes one copy of the key, so a later post of the same key
        // stays pending.
        unwritten_.erase(unwritten_.find(job.key));
        unwritten_pixels_ -= job.sprite.pixels.size();
        // Wakes both `post` calls waiting for room and any `wait_for` or `drain`.
        finished_.notify_all();
    }
}

}  // namespace render
