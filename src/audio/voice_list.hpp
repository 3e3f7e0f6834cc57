/*
 * Keeps up to Capacity voice numbers in fixed arrays and never allocates. VoiceList is an ordered
 * list that can drop a voice by value. VoiceQueue is a ring that hands voices out from the front
 * and takes them back at the back. In both, a push past Capacity is silently dropped.
 */
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

// Fixed-capacity lists of FM voice indexes: the mixer reorders its voices on
// the audio thread, which must never allocate.
namespace audio {

template <std::size_t Capacity>
class VoiceList {
public:
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    std::uint8_t operator[](std::size_t i) const { return items_[i]; }
    const std::uint8_t* begin() const { return items_.data(); }
    const std::uint8_t* end() const { return items_.data() + count_; }

    void push_back(std::uint8_t voice) {
        // When the list is full the voice is dropped without any signal, so callers must not rely
        // on a push to succeed.
        if (count_ < Capacity) items_[count_++] = voice;
    }
    void remove(std::uint8_t voice) {
        // Removes every copy of the voice and keeps the others in order. For example, [3, 5, 3, 7]
        // with 3 removed becomes [5, 7].
        const auto last = std::remove(items_.begin(), items_.begin() + count_, voice);
        count_ = static_cast<std::size_t>(last - items_.begin());
    }
    void clear() { count_ = 0; }

    friend bool operator==(const VoiceList& a, const VoiceList& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    std::array<std::uint8_t, Capacity> items_{};
    std::size_t count_ = 0;
};

// A ring: taken from the front, returned to the back.
template <std::size_t Capacity>
class VoiceQueue {
public:
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // There is no bounds check: i must be below size(), or the call returns stale ring entries.
    std::uint8_t operator[](std::size_t i) const { return items_[(head_ + i) % Capacity]; }

    void push_back(std::uint8_t voice) {
        if (count_ < Capacity) items_[(head_ + count_++) % Capacity] = voice;
    }
    // The caller must first make sure the queue is not empty. On an empty queue count_ wraps and a
    // stale entry is returned.
    std::uint8_t pop_front() {
        const std::uint8_t voice = items_[head_];
        head_ = (head_ + 1) % Capacity;
        --count_;
        return voice;
    }

private:
    std::array<std::uint8_t, Capacity> items_{};
    std::size_t head_ = 0;
    std::size_t count_ = 0;
};

}  // namespace audio
