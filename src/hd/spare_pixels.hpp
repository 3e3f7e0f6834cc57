#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

// Pixel buffers a pack has finished with, kept for its next derive. A large
// picture's pixels are megabytes, which the system hands out as fresh pages,
// each faulted in and cleared on first touch, and takes back when they are
// freed: a pack of large pictures paid that again for every frame. A derive
// frees about one decoded PNG and one derived frame from the caches, and
// the next one needs buffers of those sizes again.
namespace hd {

class SparePixels {
public:
    // The capacity kept at most, all buffers together; the oldest go first.
    static constexpr std::size_t budget = 33554432;

    // A kept buffer for `bytes`: the smallest whose capacity holds them with
    // at most a quarter more, so that a cache charged for an image's bytes
    // does not hold much more memory. Its contents are as they were. Else a
    // new, empty buffer.
    std::vector<std::uint8_t> take(std::size_t bytes);

    // Keeps a buffer for later.
    void give(std::vector<std::uint8_t> buffer);

    // The capacities of the kept buffers, oldest first.
    std::vector<std::size_t> capacities() const;

private:
    std::deque<std::vector<std::uint8_t>> kept_;
    std::size_t kept_bytes_ = 0;
};

}  // namespace hd
