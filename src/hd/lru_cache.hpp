#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>

// A byte-budgeted least-recently-used map: the memory caches of an HD pack.
namespace hd {

// Every memory cache of a pack holds at most 32 MiB.
inline constexpr std::size_t memory_cache_budget = 33554432;

template <typename V>
struct CacheEntry {
    V value;
    std::size_t bytes = 0;       // as charged to the cache
    std::uint64_t last_used = 0; // clock of the last insert or hit
};

template <typename K, typename V>
class LruCache {
public:
    explicit LruCache(std::size_t budget = memory_cache_budget) : budget_(budget) {}

    // Advances the clock; a hit becomes the most recently used entry. The
    // pointer stays valid until the next insert.
    const V* find(const K& key) {
        ++clock_;
        const auto found = entries_.find(key);
        if (found == entries_.end()) return nullptr;
        by_age_.erase(found->second.last_used);
        found->second.last_used = clock_;
        by_age_.emplace(clock_, key);
        return &found->second.value;
    }

    // Stores `value` charged at `bytes`, evicting the least recently used
    // entries until it fits. A value larger than the whole budget is not
    // kept, and an older entry of its key is gone all the same.
    void insert(const K& key, V value, std::size_t bytes) {
        insert(key, std::move(value), bytes, [](V&&) {});
    }

    // The same, handing each value that leaves the cache (evicted, replaced,
    // or not kept) to `leaving`, which may use its memory again.
    template <typename Leaving>
    void insert(const K& key, V value, std::size_t bytes, Leaving&& leaving) {
        if (const auto old = entries_.find(key); old != entries_.end()) leaving(remove(old));
        if (bytes > budget_) {
            leaving(std::move(value));
            return;
        }
        while (used_ + bytes > budget_ && !entries_.empty()) {
            // Stamps are unique (each insert and hit takes a fresh one), so
            // the oldest stamp alone decides.
            leaving(remove(entries_.find(by_age_.begin()->second)));
        }
        ++clock_;
        entries_.insert_or_assign(key, CacheEntry<V>{std::move(value), bytes, clock_});
        by_age_.emplace(clock_, key);
        used_ += bytes;
    }

    const std::map<K, CacheEntry<V>>& entries() const { return entries_; }
    std::size_t used() const { return used_; }
    std::size_t budget() const { return budget_; }
    std::uint64_t clock() const { return clock_; }

private:
    V remove(typename std::map<K, CacheEntry<V>>::iterator entry) {
        V value = std::move(entry->second.value);
        used_ -= entry->second.bytes;
        by_age_.erase(entry->second.last_used);
        entries_.erase(entry);
        return value;
    }

    std::map<K, CacheEntry<V>> entries_;
    std::map<std::uint64_t, K> by_age_;  // last_used -> key
    std::size_t used_ = 0;
    std::size_t budget_;
    std::uint64_t clock_ = 0;
};

}  // namespace hd
