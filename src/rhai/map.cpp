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
// in this form order as the keys' beginnings do. Read in whole words (two
// overlapping ones for four to seven bytes): the keys are mostly short.
std::uint64_t key_head(std::string_view key) {
    const char* p = key.data();
    const std::size_t n = key.size();
    std::uint64_t word = 0;  // the bytes in memory order, little-endian
    if (n >= 8) {
        std::memcpy(&word, p, 8);
    } else if (n >= 4) {
        std::uint32_t low = 0;
        std::uint32_t high = 0;
        std::memcpy(&low, p, 4);
        std::memcpy(&high, p + n - 4, 4);
        word = low | (static_cast<std::uint64_t>(high) << (8 * (n - 4)));
    } else {
        for (std::size_t i = 0; i < n; ++i) word |= static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
    }
    return __builtin_bswap64(word);
}

struct Sortable {
    std::uint64_t head;
    std::uint32_t entry;
};

// Sorts `items` stably by the byte of each that `byte_of` gives, for each
// of the byte positions `shifts` from the lowest: a radix sort.
template <typename Item, typename ByteOf>
void radix_sort(std::vector<Item>& items, const std::vector<unsigned>& shifts, ByteOf byte_of) {
    std::vector<Item> spare(items.size());
    for (const unsigned shift : shifts) {
        std::array<std::size_t, 257> starts{};
        for (const Item& item : items) ++starts[byte_of(item, shift) + 1];
        for (std::size_t d = 1; d < starts.size(); ++d) starts[d] += starts[d - 1];
        for (const Item& item : items) spare[starts[byte_of(item, shift)]++] = item;
        items.swap(spare);
    }
}

// Items sorted by their heads (the keys' first eight bytes) come in runs of
// equal heads; each run longer than one is sorted by whole keys. Then their
// entries are appended to `out`.
template <typename Item, typename HeadOf, typename EntryOf, typename KeyLess>
void finish_runs(std::vector<Item>& items, HeadOf head_of, EntryOf entry_of, KeyLess key_less,
                 std::vector<std::uint32_t>& out) {
    for (auto run = items.begin(); run != items.end();) {
        const auto past = std::find_if(run, items.end(), [&](const Item& s) { return head_of(s) != head_of(*run); });
        if (past - run > 1) {
            std::sort(run, past, [&](const Item& a, const Item& b) { return key_less(entry_of(a), entry_of(b)); });
        }
        run = past;
    }
    for (const Item& item : items) out.push_back(entry_of(item));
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

template <typename MakeKey>
std::pair<Map::iterator, bool> Map::put(std::string_view key, std::uint32_t hash, const void* text, MakeKey make_key,
                                       Value& value, bool overwrite) {
    std::size_t vacant = kNoSlot;
    const std::uint32_t at = lookup(key, hash, text, &vacant);
    if (at != end_index()) {
        if (overwrite) entries_[at].second = std::move(value);
        return {iterator(this, at), false};
    }
    add(make_key(), std::move(value), vacant);
    return {iterator(this, end_index() - 1), true};
}

std::pair<Map::iterator, bool> Map::insert_or_assign(std::string_view key, Value value) {
    const std::uint32_t hash = key_hash(key);
    return put(key, hash, nullptr, [&] { return MapKey(key, hash); }, value, true);
}

std::pair<Map::iterator, bool> Map::insert_or_assign(const Value& key, Value value) {
    const std::uint32_t hash = key_hash(key.as_string());
    return put(key.as_string(), hash, key.heap_identity(), [&] { return MapKey(key, hash); }, value, true);
}

std::pair<Map::iterator, bool> Map::insert_or_assign(const MapKey& key, Value value) {
    return put(key, key.hash(), nullptr, [&] { return key; }, value, true);
}

std::pair<Map::iterator, bool> Map::try_emplace(std::string_view key, Value value) {
    const std::uint32_t hash = key_hash(key);
    return put(key, hash, nullptr, [&] { return MapKey(key, hash); }, value, false);
}

std::pair<Map::iterator, bool> Map::try_emplace(const MapKey& key, Value value) {
    return put(key, key.hash(), nullptr, [&] { return key; }, value, false);
}

Value& Map::add(MapKey key, Value value, std::size_t vacant) {
    const std::uint32_t at = end_index();
    const std::uint32_t hash = key.hash();
    // A key after every other extends a known key order as it is.
    bool in_order = sorted_ == at;
    if (in_order && at > 0) {
        const std::uint32_t last = stored_in_order_ ? at - 1 : order_.back();
        in_order = KeyLess::less(entries_[last].first, key);
    }
    MapEntry& entry = entries_.emplace_back(MapEntry{std::move(key), std::move(value)});
    if (in_order) {
        if (!stored_in_order_) {
            order_.push_back(at);
            if (rank_.size() == at) rank_.push_back(at);
        }
        sorted_ = at + 1;
    }
    if (!index_.empty()) {
        if (crowded(entries_.size(), index_.size())) {
            grow_index();
            vacant = kNoSlot;
        }
        if (vacant != kNoSlot) {
            index_[vacant] = Slot{hash, at};
        } else {
            index_entry(hash, at);
        }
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
    for (std::uint32_t i = 0; i < end_index(); ++i) index_entry(entries_[i].first.hash(), i);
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
        auto gap = static_cast<std::size_t>(slot_of(entries_[at].first.hash(), at) - index_.data());
        for (std::size_t j = (gap + 1) & mask; index_[j].entry != kNoEntry; j = (j + 1) & mask) {
            const std::size_t home = index_[j].hash & mask;
            const bool stays = gap <= j ? (gap < home && home <= j) : (gap < home || home <= j);
            if (!stays) {
                index_[gap] = index_[j];
                gap = j;
            }
        }
        index_[gap].entry = kNoEntry;
        if (at != last) slot_of(entries_[last].first.hash(), last)->entry = at;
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
// taken as one number, a byte at a time (radix) over the bytes in which the
// keys differ, and compares whole keys only within runs of equal beginnings.
void Map::sort_order() const {
    const auto key_less = [this](std::uint32_t a, std::uint32_t b) {
        return KeyLess::less(entries_[a].first, entries_[b].first);
    };
    const std::uint32_t n = end_index();
    // Merging pays only while most of the order is known; otherwise what
    // was known is dropped and every entry sorted afresh.
    if (sorted_ < n / 2) sorted_ = 0;
    order_.resize(sorted_);
    if (stored_in_order_) {
        // The known order is the storage order: it is written out to merge into.
        std::iota(order_.begin(), order_.end(), std::uint32_t{0});
        stored_in_order_ = false;
    }
    const std::uint32_t first = sorted_;
    std::vector<std::uint64_t> heads(n - first);
    std::uint64_t any = 0;
    std::uint64_t all = ~std::uint64_t{0};
    for (std::uint32_t i = first; i < n; ++i) {
        const std::uint64_t head = key_head(entries_[i].first);
        heads[i - first] = head;
        any |= head;
        all &= head;
    }
    const std::uint64_t varying = any ^ all;
    std::vector<unsigned> shifts;  // the byte positions in which heads differ, lowest first
    for (unsigned shift = 0; shift < 64; shift += 8) {
        if (((varying >> shift) & 0xFF) != 0) shifts.push_back(shift);
    }
    const unsigned low = shifts.empty() ? 0 : shifts.front();
    order_.reserve(n);
    if (shifts.empty() || shifts.back() - low < 32) {
        // The bytes in which the heads differ lie within four (names with
        // numbers): they fit beside the entry's index in one number, with
        // half the bytes to move, and equal ones keep the entries' order.
        for (std::uint32_t i = first; i < n; ++i) {
            heads[i - first] = (((heads[i - first] >> low) & 0xFFFFFFFFu) << 32) | i;
        }
        if (heads.size() < 64) {
            std::sort(heads.begin(), heads.end());
        } else {
            for (unsigned& shift : shifts) shift = 32 + shift - low;
            radix_sort(heads, shifts, [](std::uint64_t v, unsigned shift) { return (v >> shift) & 0xFF; });
        }
        finish_runs(
            heads, [](std::uint64_t v) { return v >> 32; }, [](std::uint64_t v) { return static_cast<std::uint32_t>(v); },
            key_less, order_);
    } else {
        std::vector<Sortable> added(heads.size());
        for (std::uint32_t i = first; i < n; ++i) added[i - first] = Sortable{heads[i - first], i};
        heads = {};
        if (added.size() < 64) {
            std::stable_sort(added.begin(), added.end(), [](const Sortable& a, const Sortable& b) { return a.head < b.head; });
        } else {
            radix_sort(added, shifts, [](const Sortable& s, unsigned shift) { return (s.head >> shift) & 0xFF; });
        }
        finish_runs(
            added, [](const Sortable& s) { return s.head; }, [](const Sortable& s) { return s.entry; }, key_less, order_);
    }
    rank_.clear();  // worked out when an iterator first steps
    std::inplace_merge(order_.begin(), order_.begin() + first, order_.end(), key_less);
    sorted_ = n;
}

void Map::rank_order() const {
    rank_.resize(sorted_);
    for (std::uint32_t position = 0; position < sorted_; ++position) rank_[order_[position]] = position;
}

}  // namespace rhai
