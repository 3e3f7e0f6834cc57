/*
 * Keeps freed pixel buffers in a deque, oldest first, with their capacities summed in kept_bytes_.
 * give evicts from the front to stay within budget, and take removes its best match.
 */
#include "hd/spare_pixels.hpp"

namespace hd {

std::vector<std::uint8_t> SparePixels::take(std::size_t bytes) {
    auto best = kept_.end();
    for (auto buffer = kept_.begin(); buffer != kept_.end(); ++buffer) {
        const std::size_t capacity = buffer->capacity();
        // A buffer fits if its capacity holds the bytes with at most a quarter spare; for 1000
        // bytes, capacities from 1000 to 1250 fit.
        const bool fits = capacity >= bytes && capacity - bytes <= bytes / 4;
        if (fits && (best == kept_.end() || capacity < best->capacity())) best = buffer;
    }
    if (best == kept_.end()) return {};
    std::vector<std::uint8_t> taken = std::move(*best);
    kept_.erase(best);
    kept_bytes_ -= taken.capacity();
    return taken;
}

void SparePixels::give(std::vector<std::uint8_t> buffer) {
    const std::size_t capacity = buffer.capacity();
    // A buffer with no capacity, or one bigger than the whole budget, is dropped.
    if (capacity == 0 || capacity > budget) return;
    // The loop ends, since a capacity within budget fits once enough older buffers are gone.
    while (kept_bytes_ + capacity > budget) {
        kept_bytes_ -= kept_.front().capacity();
        kept_.pop_front();
    }
    kept_.push_back(std::move(buffer));
    kept_bytes_ += capacity;
}

std::vector<std::size_t> SparePixels::capacities() const {
    std::vector<std::size_t> out;
    for (const auto& buffer : kept_) out.push_back(buffer.capacity());
    return out;
}

}  // namespace hd
