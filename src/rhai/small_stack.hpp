#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace rhai {

// A stack whose first `InPlace` elements live in the object itself: the
// work lists of walks over nested values, which are mostly shallow and run
// often, so that a shallow walk allocates nothing. Deeper ones spill to the
// heap.
template <typename T, std::size_t InPlace>
class SmallStack {
public:
    bool empty() const { return size_ == 0; }
    T& back() { return size_ <= InPlace ? in_place_[size_ - 1] : spilled_.back(); }
    void push_back(const T& item) {
        if (size_ < InPlace) {
            in_place_[size_] = item;
        } else {
            spilled_.push_back(item);
        }
        ++size_;
    }
    void pop_back() {
        if (size_ > InPlace) spilled_.pop_back();
        --size_;
    }

private:
    std::array<T, InPlace> in_place_;  // the first `size_` are set
    std::vector<T> spilled_;
    std::size_t size_ = 0;
};

}  // namespace rhai
