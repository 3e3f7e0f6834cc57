#include "rhai/object_pool.hpp"

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace rhai::object_pool {
namespace {

constexpr std::size_t kSlabBlocks = 1024;
// Free blocks a thread keeps; beyond it, half go to the shared stock.
constexpr std::size_t kKept = std::size_t{1} << 16;

// Free blocks are poisoned, so that the address sanitizer reports a use
// after release as it would with the general allocator. (The free lists
// are kept outside the blocks for that reason.)
void poison(void* block) { ASAN_POISON_MEMORY_REGION(block, kBlockSize); }
void unpoison(void* block) { ASAN_UNPOISON_MEMORY_REGION(block, kBlockSize); }

struct Stock {
    std::mutex lock;
    std::vector<void*> free;
    std::vector<std::unique_ptr<std::byte[]>> slabs;
};

// Never destroyed: blocks can be released while the process ends, after
// static objects have gone.
Stock& stock() {
    static Stock* const shared = new Stock();
    return *shared;
}

// Moves the last `count` blocks of `from` to `to`.
void move_blocks(std::vector<void*>& from, std::vector<void*>& to, std::size_t count) {
    to.insert(to.end(), from.end() - static_cast<std::ptrdiff_t>(count), from.end());
    from.resize(from.size() - count);
}

// Set when the thread's list has gone; trivially destroyed, so it can be
// read until the thread is gone.
thread_local constinit bool local_ended = false;

struct Local {
    std::vector<void*> free;
    ~Local() {
        Stock& s = stock();
        const std::lock_guard<std::mutex> hold(s.lock);
        try {
            move_blocks(free, s.free, free.size());
        } catch (const std::bad_alloc&) {
            // The blocks stay in their slabs, unused.
        }
        local_ended = true;
    }
};

thread_local Local local;

// Adds the blocks of a new slab to `to`, the first last (handed out first);
// the stock's lock is held.
void add_slab(Stock& s, std::vector<void*>& to) {
    std::byte* slab = s.slabs.emplace_back(std::make_unique_for_overwrite<std::byte[]>(kSlabBlocks * kBlockSize)).get();
    to.reserve(to.size() + kSlabBlocks);
    for (std::size_t i = kSlabBlocks; i-- > 0;) {
        void* block = slab + i * kBlockSize;
        poison(block);
        to.push_back(block);
    }
}

void refill(Local& l) {
    Stock& s = stock();
    const std::lock_guard<std::mutex> hold(s.lock);
    if (s.free.empty()) {
        add_slab(s, l.free);
    } else {
        move_blocks(s.free, l.free, std::min(s.free.size(), kSlabBlocks));
    }
}

// A block released after its thread's list has gone (a value held by
// another thread-local object) goes to the shared stock.
void release_to_stock(void* block) noexcept {
    Stock& s = stock();
    const std::lock_guard<std::mutex> hold(s.lock);
    try {
        s.free.push_back(block);
    } catch (const std::bad_alloc&) {
    }
}

}  // namespace

void* allocate() {
    if (local_ended) {
        // Rare: a value made while the thread ends.
        Stock& s = stock();
        const std::lock_guard<std::mutex> hold(s.lock);
        if (s.free.empty()) add_slab(s, s.free);
        void* block = s.free.back();
        s.free.pop_back();
        unpoison(block);
        return block;
    }
    Local& l = local;
    if (l.free.empty()) refill(l);
    void* block = l.free.back();
    l.free.pop_back();
    unpoison(block);
    return block;
}

void release(void* block) noexcept {
    poison(block);
    if (local_ended) {
        release_to_stock(block);
        return;
    }
    Local& l = local;
    try {
        l.free.push_back(block);
    } catch (const std::bad_alloc&) {
        // Kept in its slab, unused, rather than lost to a failed release.
        return;
    }
    if (l.free.size() > kKept) {
        Stock& s = stock();
        const std::lock_guard<std::mutex> hold(s.lock);
        try {
            move_blocks(l.free, s.free, kKept / 2);
        } catch (const std::bad_alloc&) {
        }
    }
}

}  // namespace rhai::object_pool
