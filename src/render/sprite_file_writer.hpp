#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "assets/sprite.hpp"
#include "core/error.hpp"

namespace render {

// The sprite cache's writer: a thread that turns sprites handed to it into
// their cache files, one at a time and in order, each through an atomic
// write. Once a file could not be written, the rest handed over are dropped:
// the disk that refused one would most likely refuse them all. Destroying it
// waits for every file handed over.
class SpriteFileWriter {
public:
    SpriteFileWriter() = default;
    SpriteFileWriter(const SpriteFileWriter&) = delete;
    SpriteFileWriter& operator=(const SpriteFileWriter&) = delete;
    ~SpriteFileWriter();

    // Hands the sprite of `key` over to be written to `file`, whose content
    // could not be used. Where no thread can start, the file is written here
    // and then. Waits while the sprites not yet written hold more than a few
    // megabytes. Never fails: a failure is kept for `take_failure`.
    void post(const std::string& key, std::filesystem::path file, const assets::Sprite& sprite);

    // Waits until the file of `key`, if it is still to be written, is done.
    void wait_for(const std::string& key);

    // Waits until every file handed over is done.
    void drain();

    // The failure of the file that could not be written ("cannot write
    // {file}" over the system's reason), once.
    std::optional<core::Error> take_failure();

private:
    struct Job {
        std::string key;
        std::filesystem::path file;
        assets::Sprite sprite;
    };

    void work();
    // Keeps the first failure; the mutex is held.
    void note(std::optional<core::Error> failure);

    std::mutex mutex_;
    std::condition_variable posted_;
    std::condition_variable finished_;
    std::deque<Job> jobs_;
    std::multiset<std::string> unwritten_;  // keys posted and not yet done
    std::size_t unwritten_pixels_ = 0;
    std::optional<core::Error> failure_;  // not yet taken
    bool failed_ = false;
    bool stopping_ = false;
    std::thread thread_;  // last: stops before anything it uses is destroyed
};

// Writes the cache file of one sprite whose file could not be used: where
// there is none, or over the regular file there, which the caller found
// damaged. A folder, a link or a special file in its place is someone
// else's and stays.
void write_sprite_file(const std::filesystem::path& file, const assets::Sprite& sprite);

}  // namespace render
