#include "rhai/map.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <stdexcept>

namespace rhai {
namespace {

// The index is at most three quarters full.
bool crowded(std::size_t entries, std::size_t slots) { return entries * 4 > slots * 3; }

// A key's first eight bytes as a big-endian number, zero-padded: numbers
// in this form order as the keys' beginnings do.
std::uint64_t key_head(const std::string& key) {
    std::array<unsigned char, 8> bytes{};
    std::memcpy(bytes.data(), key.data(), std::min<std::size_t>(key.size(), 8));
    std::uint64_t head = 0;
    for (const unsigned char b : bytes) head = (head << 8) | b;
    return head;
}

struct Sortable {
    std::uint64_t head;
    std::uint32_t entry;
};

// Stable sort by head: a byte at a time from the lowest, passing over bytes
// that every head shares. Few entries take a plain sort.
void sort_by_head(std::vector<Sortable>& items) {
    if (items.size() < 64) {
        std::stable_sort(items.begin(), items.end(), [](const Sortable& a, const Sortable& b) { return a.head < b.head; });
        return;
    }
    std::uint64_t any = 0;
    std::uint64_t all = ~std::uint64_t{0};
    for (const Sortable& s : items) {
        any |= s.head;
        all &= s.head;
    }
    const std::uint64_t varying = any ^ all;
    std::vector<Sortable> spare(items.size());
    for (unsigned shift = 0; shift < 64; shift += 8) {
        if (((varying >> shift) & 0xFF) == 0) continue;
        std::array<std::size_t, 257> starts{};
        for (const Sortable& s : items) ++starts[((s.head >> shift) & 0xFF) + 1];
        for (std::size_t d = 1; d < starts.size(); ++d) starts[d] += starts[d - 1];
        for (const Sortable& s : items) spare[starts[(s.head >> shift) & 0xFF]++] = s;
        items.swap(spare);
    }
}

}  // namespace

const Value& Map::at(std::string_view key) const {
    const std::uint32_t i = lookup(key);
    if (i == end_index()) throw std::out_of_range("rhai::Map::at: no such key");
    return entries_[i].second;
}

Value& Map::at(std::string_view key) {
    const std::uint32_t i = lookup(key);
    if (i == end_index()) throw std::out_of_range("rhai::Map::at: no such key");
    return entries_[i].second;
}

std::pair<Map::iterator, bool> Map::insert_or_assign(std::string_view key, Value value) {
    std::uint32_t hash = 0;
    const std::uint32_t i = lookup(key, hash);
    if (i != end_index()) {
        entries_[i].second = std::move(value);
        return {iterator(this, i), false};
    }
    add(key, std::move(value), hash);
    return {iterator(this, end_index() - 1), true};
}

std::pair<Map::iterator, bool> Map::try_emplace(std::string_view key, Value value) {
    std::uint32_t hash = 0;
    const std::uint32_t i = lookup(key, hash);
    if (i != end_index()) return {iterator(this, i), false};
    add(key, std::move(value), hash);
    return {iterator(this, end_index() - 1), true};
}

Value& Map::add_new(std::string_view key, Value value) {
    return add(key, std::move(value), index_.empty() ? 0 : key_hash(key));
}

Value& Map::add(std::string_view key, Value value, std::uint32_t hash) {
    const std::uint32_t at = end_index();
    // A key after every other extends a known key order as it is.
    bool in_order = sorted_ == at;
    if (in_order && at > 0) {
        const std::uint32_t last = stored_in_order_ ? at - 1 : order_.back();
        in_order = KeyLess::less(entries_[last].first, key);
    }
    MapEntry& entry = entries_.emplace_back();
    entry.first.assign(key);
    entry.second = std::move(value);
    if (in_order) {
        if (!stored_in_order_) {
            order_.push_back(at);
            rank_.push_back(at);
        }
        sorted_ = at + 1;
    }
    if (!index_.empty()) {
        if (crowded(entries_.size(), index_.size())) grow_index();
        index_entry(hash, at);
    } else if (entries_.size() > kScanned) {
        std::size_t capacity = 16;
        while (crowded(entries_.size(), capacity)) capacity *= 2;
        rebuild_index(capacity);
    }
    return entry.second;
}

void Map::index_entry(std::uint32_t hash, std::uint32_t entry) {
    const std::size_t mask = index_.size() - 1;
    std::size_t i = hash & mask;
    while (index_[i].entry != kNoEntry) i = (i + 1) & mask;
    index_[i] = Slot{hash, entry};
}

void Map::rebuild_index(std::size_t capacity) {
    index_.assign(capacity, Slot{0, kNoEntry});
    for (std::uint32_t i = 0; i < end_index(); ++i) index_entry(key_hash(entries_[i].first), i);
}

void Map::grow_index() {
    const std::vector<Slot> old = std::exchange(index_, std::vector<Slot>(index_.size() * 2, Slot{0, kNoEntry}));
    for (const Slot& slot : old) {
        if (slot.entry != kNoEntry) index_entry(slot.hash, slot.entry);
    }
}

Map::Slot* Map::slot_of(std::uint32_t hash, std::uint32_t entry) {
    const std::size_t mask = index_.size() - 1;
    std::size_t i = hash & mask;
    while (index_[i].entry != entry) i = (i + 1) & mask;
    return &index_[i];
}

void Map::erase(const_iterator it) {
    const std::uint32_t at = it.at_;
    const std::uint32_t last = end_index() - 1;
    if (!index_.empty()) {
        // Later slots of the same run move back into the gap, so that every
        // entry stays reachable from its home slot without markers.
        const std::size_t mask = index_.size() - 1;
        auto gap = static_cast<std::size_t>(slot_of(key_hash(entries_[at].first), at) - index_.data());
        for (std::size_t j = (gap + 1) & mask; index_[j].entry != kNoEntry; j = (j + 1) & mask) {
            const std::size_t home = index_[j].hash & mask;
            const bool stays = gap <= j ? (gap < home && home <= j) : (gap < home || home <= j);
            if (!stays) {
                index_[gap] = index_[j];
                gap = j;
            }
        }
        index_[gap].entry = kNoEntry;
        if (at != last) slot_of(key_hash(entries_[last].first), last)->entry = at;
    }
    if (at != last) entries_[at] = std::move(entries_[last]);
    entries_.pop_back();
    order_.clear();
    rank_.clear();
    sorted_ = 0;
    stored_in_order_ = true;
}

std::size_t Map::erase(std::string_view key) {
    const std::uint32_t at = lookup(key);
    if (at == end_index()) return 0;
    erase(const_iterator(this, at));
    return 1;
}

void Map::reserve(std::size_t count) { entries_.reserve(count); }

void Map::clear() {
    entries_.clear();
    index_.clear();
    order_.clear();
    rank_.clear();
    sorted_ = 0;
    stored_in_order_ = true;
}

void Map::steal(Map& other) noexcept {
    entries_ = std::move(other.entries_);
    index_ = std::move(other.index_);
    order_ = std::move(other.order_);
    rank_ = std::move(other.rank_);
    sorted_ = std::exchange(other.sorted_, 0);
    stored_in_order_ = std::exchange(other.stored_in_order_, true);
    other.clear();
}

// The entries added since the order was last known are sorted by themselves
// and merged into it. The sort orders the keys by their first eight bytes
// taken as one number, a byte at a time (radix), and compares whole keys
// only within runs of equal beginnings.
void Map::sort_order() const {
    const auto key_less = [this](std::uint32_t a, std::uint32_t b) {
        return KeyLess::less(entries_[a].first, entries_[b].first);
    };
    const std::uint32_t n = end_index();
    // Merging pays only while most of the order is known.
    if (sorted_ < n / 2) sorted_ = 0;
    if (stored_in_order_) {
        // The known order is the storage order: it is written out to merge into.
        order_.resize(sorted_);
        std::iota(order_.begin(), order_.end(), std::uint32_t{0});
        stored_in_order_ = false;
    }
    std::vector<Sortable> added;
    added.reserve(n - sorted_);
    for (std::uint32_t i = sorted_; i < n; ++i) added.push_back(Sortable{key_head(entries_[i].first), i});
    sort_by_head(added);
    for (auto run = added.begin(); run != added.end();) {
        const auto past = std::find_if(run, added.end(), [&run](const Sortable& s) { return s.head != run->head; });
        if (past - run > 1) {
            std::sort(run, past, [&key_less](const Sortable& a, const Sortable& b) { return key_less(a.entry, b.entry); });
        }
        run = past;
    }
    order_.resize(n);
    rank_.resize(n);
    const auto tail = order_.begin() + sorted_;
    std::transform(added.begin(), added.end(), tail, [](const Sortable& s) { return s.entry; });
    std::inplace_merge(order_.begin(), tail, order_.end(), key_less);
    for (std::uint32_t position = 0; position < n; ++position) rank_[order_[position]] = position;
    sorted_ = n;
}

}  // namespace rhai
