/*
 * Finds the nearest of palette entries 0 to 239 in one of three ways: by a full scan, by
 * ColourCells, whose cell lists prune that scan, or through NearestColour. NearestColour is a memo
 * of recent answers that scans plainly for its first 1024 misses and then builds ColourCells. A
 * ColourCells cell is unseen, seen once or listed, and its list sits in a fixed block, addressed
 * by packed position and length.
 */
#include "assets/nearest_colour.hpp"

#include <algorithm>
#include <bit>

namespace assets {

namespace {

int squared_distance(int r, int g, int b, int pr, int pg, int pb) {
    return (r - pr) * (r - pr) + (g - pg) * (g - pg) + (b - pb) * (b - pb);
}

int square(int v) { return v * v; }

}  // namespace

std::uint8_t nearest_colour(const Palette& palette, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::uint8_t best = 0;
    int best_distance = 0;
    for (std::size_t i = 0; i < mappable_colours; ++i) {
        const int distance = squared_distance(r, g, b, palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]);
        // Strictly less: on equal distances the lower index stays.
        if (i == 0 || distance < best_distance) {
            best = static_cast<std::uint8_t>(i);
            best_distance = distance;
        }
    }
    return best;
}

ColourCells::ColourCells(const Palette& palette)
    : large_(cell_count(large_bits), unseen), small_(cell_count(small_bits), unseen) {
    // A list's position fits 24 bits even when every cell lists every entry
    // and each block leaves its last entries unused.
    static_assert((cell_count(large_bits) + cell_count(small_bits)) * mappable_colours * block_size /
                      (block_size - mappable_colours) <
                  std::size_t{1} << 24);
    reset(palette);
}

void ColourCells::reset(const Palette& palette) {
    std::fill(large_.begin(), large_.end(), unseen);
    std::fill(small_.begin(), small_.end(), unseen);
    blocks_used_ = 0;
    // Marks the current block as full, so the first list call opens block 0 instead of writing
    // into no block.
    block_used_ = block_size;
    distinct_.clear();
    for (std::size_t i = 0; i < mappable_colours; ++i) {
        const Entry entry{palette[3 * i], palette[3 * i + 1], palette[3 * i + 2], static_cast<std::uint8_t>(i)};
        const bool repeated = std::any_of(distinct_.begin(), distinct_.end(), [&](const Entry& e) {
            return e.r == entry.r && e.g == entry.g && e.b == entry.b;
        });
        if (!repeated) distinct_.push_back(entry);
    }
}

// The top 24 bits give the position: its bits above 12 pick the block and its low 12 bits the
// offset. For example, (4100 << 8) | 7 is block 1, offset 4, seven entries.
ColourCells::Span ColourCells::span(std::uint32_t packed) const {
    const std::size_t position = packed >> 8;
    return {&blocks_[position >> block_bits][position & (block_size - 1)], packed & 0xFF};
}

// An entry whose least distance to the cell exceeds some entry's greatest
// distance is farther than that entry from every colour of the cell, so it
// is left out. Equal distances keep it, so the lower index still wins ties.
// Any entry of `from` bounds the distance: the nearest is always among them.
std::uint32_t ColourCells::list(unsigned bits, int r, int g, int b, Span from) {
    const int side = 1 << bits;
    const int low[3] = {r >> bits << bits, g >> bits << bits, b >> bits << bits};
    // across squares c's greatest distance on one axis to the cell, and outside squares its least
    // distance, which is 0 inside the cell. For bits 3 and r 13 the cell spans 8 to 15, so an
    // entry with red 20 gives across 144 and outside 25.
    auto across = [&](int axis, int c) { return square(std::max(c - low[axis], low[axis] + side - 1 - c)); };
    auto outside = [&](int axis, int c) {
        return square(std::max(std::max(low[axis] - c, c - (low[axis] + side - 1)), 0));
    };
    int bound = 3 * 255 * 255;
    for (std::size_t j = 0; j < from.count; ++j) {
        const Entry& e = from.first[j];
        bound = std::min(bound, across(0, e.r) + across(1, e.g) + across(2, e.b));
    }

    // Room is checked for the unpruned count, because the kept length is known only after writing.
    // At most 240 entries always fit a fresh block, which is reused when a spare one exists.
    if (block_size - block_used_ < from.count) {
        if (blocks_used_ == blocks_.size()) blocks_.push_back(std::make_unique_for_overwrite<Entry[]>(block_size));
        ++blocks_used_;
        block_used_ = 0;
    }
    Entry* out = &blocks_[blocks_used_ - 1][block_used_];
    std::size_t length = 0;
    for (std::size_t j = 0; j < from.count; ++j) {
        const Entry& e = from.first[j];
        // Every entry is written at out[length], but length advances only when the entry is kept,
        // so the next entry overwrites a rejected one.
        out[length] = e;
        length += outside(0, e.r) + outside(1, e.g) + outside(2, e.b) <= bound ? 1 : 0;
    }
    const std::size_t position = ((blocks_used_ - 1) << block_bits) + block_used_;
    block_used_ += length;
    // The length is never 0: the entry that set bound has a least distance no greater than its
    // greatest, so it is always kept.
    return static_cast<std::uint32_t>(position << 8 | length);
}

std::uint8_t ColourCells::nearest_in(Span listed, int r, int g, int b) {
    // listed is never empty. Replacing only on a strictly smaller distance keeps the lowest index,
    // because lists are in index order.
    std::uint8_t best = listed.first[0].index;
    int best_distance = squared_distance(r, g, b, listed.first[0].r, listed.first[0].g, listed.first[0].b);
    for (std::size_t j = 1; j < listed.count; ++j) {
        const Entry& e = listed.first[j];
        const int distance = squared_distance(r, g, b, e.r, e.g, e.b);
        if (distance < best_distance) {
            best = e.index;
            best_distance = distance;
        }
    }
    return best;
}

// A cell is listed at its second colour: scattered colours, one per cell,
// search the parent's list rather than pay for lists used once.
std::uint8_t ColourCells::operator()(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    // Joins each channel's top 8 - bits bits, giving 32768 small cells of 8 on a side and 512
    // large cells of 32.
    auto cell = [&](unsigned bits) {
        const unsigned shift = 8 - bits;
        return std::size_t{static_cast<unsigned>(r >> bits) << 2 * shift | static_cast<unsigned>(g >> bits) << shift |
                           static_cast<unsigned>(b >> bits)};
    };
    std::uint32_t& small = small_[cell(small_bits)];
    if (small != unseen && small != seen_once) return nearest_in(span(small), r, g, b);
    std::uint32_t& large = large_[cell(large_bits)];
    const Span all{distinct_.data(), distinct_.size()};
    // The first colour in a large cell scans every distinct entry; its small cell cannot have been
    // seen yet.
    if (large == unseen) {
        large = small = seen_once;
        return nearest_in(all, r, g, b);
    }
    if (large == seen_once) large = list(large_bits, r, g, b, all);
    // Once the large cell is listed, a new small cell searches that list, and the small cell's
    // second colour lists it from the large cell's list.
    if (small == unseen) {
        small = seen_once;
        return nearest_in(span(large), r, g, b);
    }
    small = list(small_bits, r, g, b, span(large));
    return nearest_in(span(small), r, g, b);
}

NearestColour::NearestColour(const Palette& palette, std::size_t pixels)
    : palette_(palette),
      memo_bits_(std::clamp(static_cast<unsigned>(std::bit_width(pixels)) + 1, min_memo_bits, max_memo_bits)),
      memo_(std::size_t{1} << memo_bits_, empty_slot) {}

std::uint8_t NearestColour::search(std::uint32_t colour) {
    const auto r = static_cast<std::uint8_t>(colour >> 16);
    const auto g = static_cast<std::uint8_t>(colour >> 8);
    const auto b = static_cast<std::uint8_t>(colour);
    std::uint8_t best;
    if (cells_) {
        best = (*cells_)(r, g, b);
    } else {
        best = nearest_colour(palette_, r, g, b);
        // Only plain searches are counted; the 1024th builds the cells, which then take every
        // later miss.
        if (++searches_ == plain_searches) cells_.emplace(palette_);
    }
    memo_[memo_slot(colour)] = colour << 8 | best;
    return best;
}

}  // namespace assets
