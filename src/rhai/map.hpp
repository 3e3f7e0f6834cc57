#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "rhai/value.hpp"

// The object map of scripts. Scripts see the entries in key byte order
// (iteration, keys(), printing), while they mostly look entries up by name;
// so the entries sit in one array in the order they came, a hash index
// beside them answers lookups, and the key order is worked out only when
// someone walks the map, and kept until keys are added or removed. Maps
// built in key order (records, JSON objects) keep theirs as they grow.
namespace rhai {

inline std::uint32_t key_hash(std::string_view key);

// A key: the text of a script string, shared with the string it came from
// and with those it goes out as (keys(), for loops), so that neither copies
// it; with its hash, which lookups compare before the text.
class MapKey {
public:
    explicit MapKey(std::string_view text) : MapKey(text, key_hash(text)) {}
    // Shares the text of `string`, a string value.
    explicit MapKey(const Value& string) noexcept;
    // The same, with the text's hash known.
    MapKey(std::string_view text, std::uint32_t hash);
    MapKey(const Value& string, std::uint32_t hash) noexcept;
    MapKey(const MapKey& other) noexcept : text_(other.text_), hash_(other.hash_) { ++text_->refs; }
    MapKey(MapKey&& other) noexcept : text_(std::exchange(other.text_, nullptr)), hash_(other.hash_) {}
    MapKey& operator=(MapKey other) noexcept {
        std::swap(text_, other.text_);
        hash_ = other.hash_;
        return *this;
    }
    ~MapKey();

    const std::string& str() const;
    operator const std::string&() const { return str(); }
    operator std::string_view() const { return str(); }
    std::size_t size() const { return str().size(); }
    std::uint32_t hash() const { return hash_; }
    // The key as a script string, sharing its text.
    Value value() const;
    // Whether `text` is this key's string object.
    bool same_text_as(const void* text) const { return text == text_; }

    friend bool operator==(const MapKey& a, std::string_view b) { return std::string_view(a) == b; }
    // Keys of two maps compared in step (map equality): shared text or
    // different hashes answer without reading the text.
    friend bool operator==(const MapKey& a, const MapKey& b) {
        return a.text_ == b.text_ || (a.hash_ == b.hash_ && std::string_view(a) == std::string_view(b));
    }

private:
    HeapObject* text_;  // a string object; null only when moved from
    std::uint32_t hash_;
};

// One entry. Nothing writes the key through an iterator, as the index
// holds its hash.
struct MapEntry {
    MapKey first;
    Value second;
};

class Map {
public:
    using key_type = std::string;
    using mapped_type = Value;
    using value_type = MapEntry;
    using size_type = std::size_t;

    // Walks the entries in key order; `find` gives one positioned on its
    // entry. Adding or removing keys invalidates iterators, as holding an
    // entry index across such a change would.
    template <bool kConst>
    class Iter {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = MapEntry;
        using difference_type = std::ptrdiff_t;
        using pointer = std::conditional_t<kConst, const MapEntry*, MapEntry*>;
        using reference = std::conditional_t<kConst, const MapEntry&, MapEntry&>;
        using Owner = std::conditional_t<kConst, const Map*, Map*>;

        Iter() = default;
        Iter(Owner map, std::uint32_t at) : map_(map), at_(at) {}
        operator Iter<true>() const { return Iter<true>(map_, at_); }

        reference operator*() const { return map_->entries_[at_]; }
        pointer operator->() const { return &map_->entries_[at_]; }
        Iter& operator++() {
            at_ = map_->next_in_order(at_);
            return *this;
        }
        Iter operator++(int) {
            Iter before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const Iter& a, const Iter& b) { return a.at_ == b.at_; }

    private:
        friend class Map;
        Owner map_ = nullptr;
        std::uint32_t at_ = 0;  // the entry's index; the entry count at the end
    };
    using iterator = Iter<false>;
    using const_iterator = Iter<true>;

    Map() = default;
    // Of repeated keys the first stays.
    Map(std::initializer_list<std::pair<std::string_view, Value>> entries) {
        for (const auto& [key, value] : entries) try_emplace(key, value);
    }
    Map(const Map&) = default;
    Map(Map&& other) noexcept { steal(other); }
    Map& operator=(const Map& other) {
        if (this != &other) {
            Map copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    Map& operator=(Map&& other) noexcept {
        if (this != &other) steal(other);
        return *this;
    }
    ~Map() = default;

    std::size_t size() const { return entries_.size(); }
    // Room for `count` entries, so that adding them one by one moves nothing.
    void reserve(std::size_t count);
    bool empty() const { return entries_.empty(); }

    iterator begin() { return iterator(this, first_in_order()); }
    iterator end() { return iterator(this, end_index()); }
    const_iterator begin() const { return const_iterator(this, first_in_order()); }
    const_iterator end() const { return const_iterator(this, end_index()); }

    // The entry at `position` in key order.
    const MapEntry& nth_in_order(std::size_t position) const;

    // The entries in no particular order, for walks whose result does not
    // depend on it (sizes, tearing down).
    std::span<const MapEntry> entries() const { return entries_; }
    std::span<MapEntry> entries() { return entries_; }

    iterator find(std::string_view key) { return iterator(this, lookup(key)); }
    const_iterator find(std::string_view key) const { return const_iterator(this, lookup(key)); }
    // The entry's value, or null.
    Value* get(std::string_view key) { return value_at(lookup(key)); }
    const Value* get(std::string_view key) const { return value_at(lookup(key)); }
    // The same for a string value as the key.
    Value* get(const Value& key) { return value_at(lookup(key)); }
    const Value* get(const Value& key) const { return value_at(lookup(key)); }
    std::size_t count(std::string_view key) const { return lookup(key) == end_index() ? 0 : 1; }
    bool contains(std::string_view key) const { return count(key) != 0; }
    // Throws std::out_of_range for a missing key.
    const Value& at(std::string_view key) const;
    Value& at(std::string_view key);

    // A string value as the key shares its text with the map.
    std::pair<iterator, bool> insert_or_assign(std::string_view key, Value value);
    std::pair<iterator, bool> insert_or_assign(const Value& key, Value value);
    std::pair<iterator, bool> insert_or_assign(const MapKey& key, Value value);
    // These add the entry only when the key is new.
    std::pair<iterator, bool> try_emplace(std::string_view key, Value value);
    std::pair<iterator, bool> try_emplace(const MapKey& key, Value value);
    std::pair<iterator, bool> emplace(std::string_view key, Value value) { return try_emplace(key, std::move(value)); }
    std::pair<iterator, bool> emplace(const MapKey& key, Value value) { return try_emplace(key, std::move(value)); }
    iterator emplace_hint(const_iterator, std::string_view key, Value value) {
        return try_emplace(key, std::move(value)).first;
    }
    // The entry's value, added as () when the key is new.
    Value& operator[](std::string_view key) {
        Value* value = get(key);
        return value != nullptr ? *value : add_new(key, Value());
    }
    // Adds a key known to be missing.
    Value& add_new(std::string_view key, Value value) { return add(MapKey(key), std::move(value)); }
    Value& add_new(const Value& key, Value value) { return add(MapKey(key), std::move(value)); }
    // Adds a key known to be missing and to come after every key there, as
    // a literal's keys in key order do, taking `value`'s value.
    void add_last(const MapKey& key, Value& value);

    void erase(const_iterator at);
    std::size_t erase(std::string_view key);
    void clear();

private:
    struct Slot {
        std::uint32_t hash;
        std::uint32_t entry;  // kNoEntry when free
    };
    static constexpr std::uint32_t kNoEntry = 0xFFFFFFFFu;
    static constexpr std::size_t kNoSlot = ~std::size_t{0};
    // Maps up to this size are searched without an index.
    static constexpr std::size_t kScanned = 8;

    std::uint32_t end_index() const { return static_cast<std::uint32_t>(entries_.size()); }
    Value* value_at(std::uint32_t at) { return at == end_index() ? nullptr : &entries_[at].second; }
    const Value* value_at(std::uint32_t at) const { return at == end_index() ? nullptr : &entries_[at].second; }
    std::uint32_t lookup(std::string_view key) const { return lookup(key, key_hash(key), nullptr); }
    std::uint32_t lookup(const Value& key) const {
        const std::string& text = key.as_string();
        return lookup(text, key_hash(text), key.heap_identity());
    }
    // `text`: the key's string object, when it has one; an entry sharing it
    // needs no comparison. A missing key leaves in `vacant` (when given) the
    // free slot that adding it can take, if the index does not grow first.
    std::uint32_t lookup(std::string_view key, std::uint32_t hash, const void* text,
                         std::size_t* vacant = nullptr) const;
    Value& add(MapKey key, Value value, std::size_t vacant = kNoSlot);
    // Adds the key, made by `make_key` only when it is missing, with `value`;
    // a present key keeps its value unless `overwrite`.
    template <typename MakeKey>
    std::pair<iterator, bool> put(std::string_view key, std::uint32_t hash, const void* text, MakeKey make_key,
                                  Value& value, bool overwrite);
    std::uint32_t first_in_order() const;
    std::uint32_t next_in_order(std::uint32_t at) const;
    void sort_order() const;
    void rank_order() const;
    void index_entry(std::uint32_t hash, std::uint32_t entry);
    void rebuild_index(std::size_t capacity);
    // Twice the slots, for the entries that have one.
    void grow_index();
    Slot* slot_of(std::uint32_t hash, std::uint32_t entry);
    void steal(Map& other) noexcept;

    std::vector<MapEntry> entries_;  // in the order they came; removing moves the last into the gap
    std::vector<Slot> index_;        // open addressing, a power of two in size; empty for small maps
    // Key order of the first `sorted_` entries: their indices in key order,
    // and each one's place in that order (the places only once an iterator
    // has stepped: walks by position need none). While those entries came
    // in key order (`stored_in_order_`, as maps built from records and
    // literals mostly do) the two lists stay empty: the order is the
    // storage order.
    mutable std::vector<std::uint32_t> order_;
    mutable std::vector<std::uint32_t> rank_;
    mutable std::uint32_t sorted_ = 0;
    mutable bool stored_in_order_ = true;
};

// Keys are mostly short names: eight bytes at a time, mixed with
// multiplications; a last part of four to seven bytes in two overlapping
// loads, a shorter one by its first, middle and last bytes.
inline std::uint32_t key_hash(std::string_view key) {
    const char* p = key.data();
    const std::size_t n = key.size();
    const auto load = [](const char* at, std::size_t width) {
        std::uint64_t word = 0;
        std::memcpy(&word, at, width);
        return word;
    };
    std::uint64_t h = 0x9E3779B97F4A7C15ull * (n + 1);
    std::uint64_t tail = 0;
    if (n >= 8) {
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            h = (h ^ load(p + i, 8)) * 0xBF58476D1CE4E5B9ull;
            h ^= h >> 29;
        }
        if (i < n) tail = load(p + n - 8, 8);
    } else if (n >= 4) {
        tail = (load(p, 4) << 32) | load(p + n - 4, 4);
    } else if (n > 0) {
        tail = (static_cast<std::uint64_t>(static_cast<unsigned char>(p[0])) << 16) |
               (static_cast<std::uint64_t>(static_cast<unsigned char>(p[n / 2])) << 8) |
               static_cast<unsigned char>(p[n - 1]);
    }
    h = (h ^ tail) * 0x94D049BB133111EBull;
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

// Key equality in line: keys are mostly short names, and a library call per
// compared key cost more than the comparison.
inline bool keys_equal(std::string_view a, std::string_view b) {
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    const auto load8 = [](const char* at) {
        std::uint64_t word = 0;
        std::memcpy(&word, at, 8);
        return word;
    };
    const auto load4 = [](const char* at) {
        std::uint32_t word = 0;
        std::memcpy(&word, at, 4);
        return word;
    };
    if (n >= 8 && n <= 16) {
        return load8(a.data()) == load8(b.data()) && load8(a.data() + n - 8) == load8(b.data() + n - 8);
    }
    if (n >= 4 && n < 8) {
        return load4(a.data()) == load4(b.data()) && load4(a.data() + n - 4) == load4(b.data() + n - 4);
    }
    if (n < 4) {
        for (std::size_t i = 0; i < n; ++i) {
            if (a[i] != b[i]) return false;
        }
        return true;
    }
    return std::memcmp(a.data(), b.data(), n) == 0;
}

inline std::uint32_t Map::lookup(std::string_view key, std::uint32_t hash, const void* text, std::size_t* vacant) const {
    const auto same = [&](const MapKey& k) { return k.same_text_as(text) || keys_equal(k, key); };
    if (index_.empty()) {
        // Small maps are searched in turn, by the hashes first.
        const auto n = static_cast<std::uint32_t>(entries_.size());
        for (std::uint32_t i = 0; i < n; ++i) {
            if (entries_[i].first.hash() == hash && same(entries_[i].first)) return i;
        }
        return n;
    }
    const std::size_t mask = index_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = index_[i];
        if (slot.entry == kNoEntry) {
            if (vacant != nullptr) *vacant = i;
            return end_index();
        }
        if (slot.hash == hash && same(entries_[slot.entry].first)) return slot.entry;
    }
}

inline void Map::add_last(const MapKey& key, Value& value) {
    const std::size_t at = entries_.size();
    // A small map in its key order with room to spare takes the entry in
    // line; anything else goes the long way.
    if (at < kScanned && at < entries_.capacity() && sorted_ == at && stored_in_order_) {
        MapEntry& entry = entries_.emplace_back(MapEntry{key, Value()});
        entry.second.take(value);
        sorted_ = static_cast<std::uint32_t>(at + 1);
        return;
    }
    add(key, std::move(value));
}

inline std::uint32_t Map::first_in_order() const {
    if (entries_.empty()) return 0;
    if (sorted_ != entries_.size()) sort_order();
    return stored_in_order_ ? 0 : order_[0];
}

inline std::uint32_t Map::next_in_order(std::uint32_t at) const {
    if (sorted_ != entries_.size()) sort_order();
    if (stored_in_order_) return at + 1;
    if (rank_.size() != sorted_) rank_order();
    const std::uint32_t next = rank_[at] + 1;
    return next < sorted_ ? order_[next] : sorted_;
}

inline const MapEntry& Map::nth_in_order(std::size_t position) const {
    if (sorted_ != entries_.size()) sort_order();
    return entries_[stored_in_order_ ? position : order_[position]];
}

}  // namespace rhai

// The heap objects need a complete Map.
#include "rhai/value_objects.hpp"  // IWYU pragma: export
