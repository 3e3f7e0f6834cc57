#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "assets/palette.hpp"

namespace assets {

// Only the first 240 colours may be chosen: 240 to 255 are animated in
// flight and would flicker in artwork.
inline constexpr std::size_t mappable_colours = 240;

// The palette index among 0 to 239 nearest to (r, g, b) by squared distance,
// the lower index on equal distances: every entry is compared in turn.
std::uint8_t nearest_colour(const Palette& palette, std::uint8_t r, std::uint8_t g, std::uint8_t b);

// The same answers as `nearest_colour` from few comparisons. The colour cube
// is cut into large cells, 32 on a side, and each of those into small cells
// of 8 x 8 x 8. A cell, once colours fall into it, lists in index order the
// entries of its parent's list (of the palette, for a large cell) that can be
// nearest to some colour inside it; a colour then compares only the entries
// its small cell lists.
class ColourCells {
public:
    explicit ColourCells(const Palette& palette);

    // Starts over for `palette`, keeping the storage made so far: cheaper
    // than a new object when many palettes are mapped one after another.
    void reset(const Palette& palette);

    std::uint8_t operator()(std::uint8_t r, std::uint8_t g, std::uint8_t b);

private:
    static constexpr unsigned large_bits = 5;
    static constexpr unsigned small_bits = 3;
    static constexpr std::size_t cell_count(unsigned bits) { return std::size_t{1} << 3 * (8 - bits); }
    // Lists are kept in blocks, each list within one block, so listing a
    // cell moves no list already made.
    static constexpr unsigned block_bits = 12;
    static constexpr std::size_t block_size = std::size_t{1} << block_bits;

    struct Entry {
        std::uint8_t r, g, b, index;
    };
    struct Span {
        const Entry* first;
        std::size_t count;
    };

    // A cell's state: unseen, seen once, or its list as (position << 8 |
    // length), which never has a length of 0 or 255.
    static constexpr std::uint32_t unseen = 0;
    static constexpr std::uint32_t seen_once = 0xFFFFFFFF;

    static std::uint8_t nearest_in(Span listed, int r, int g, int b);
    // Lists the cell of 2^bits on a side that holds (r, g, b), choosing from
    // `from`, and returns the list as (position << 8 | length).
    std::uint32_t list(unsigned bits, int r, int g, int b, Span from);
    Span span(std::uint32_t packed) const;

    // The first entry of each distinct colour, in index order: a repeated
    // colour never wins over its first occurrence.
    std::vector<Entry> distinct_;
    std::vector<std::uint32_t> large_, small_;  // states by cell
    std::vector<std::unique_ptr<Entry[]>> blocks_;
    std::size_t blocks_used_ = 0;  // blocks holding lists; later ones are spare
    std::size_t block_used_ = block_size;
};

// Nearest colours for the pixels of one picture: recent answers are
// remembered, and the first colours are searched plainly, so that small
// artwork does not pay for cells it would barely use.
class NearestColour {
public:
    // `pixels` sizes the memory of recent answers.
    NearestColour(const Palette& palette, std::size_t pixels);

    std::uint8_t operator()(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        const std::uint32_t colour = std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b;
        const std::uint32_t slot = memo_[memo_slot(colour)];
        if (slot >> 8 == colour && slot != empty_slot) return static_cast<std::uint8_t>(slot);
        return search(colour);
    }

private:
    static constexpr std::size_t plain_searches = 1024;
    static constexpr unsigned min_memo_bits = 8, max_memo_bits = 14;
    // A memo slot holds colour << 8 | index; no index reaches 255.
    static constexpr std::uint32_t empty_slot = 0xFFFFFFFF;

    std::size_t memo_slot(std::uint32_t colour) const {
        colour ^= colour >> 13;
        return (colour * 2654435761u) >> (32 - memo_bits_);
    }
    std::uint8_t search(std::uint32_t colour);

    const Palette& palette_;
    std::size_t searches_ = 0;
    std::optional<ColourCells> cells_;
    unsigned memo_bits_;
    std::vector<std::uint32_t> memo_;
};

}  // namespace assets
