#include "assets/inflate.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "synthetic/writers.hpp"

namespace {

using synthetic::Bytes;

// The definition itself, one byte at a time.
std::uint32_t textbook_adler(std::uint32_t adler, const Bytes& bytes) {
    std::uint32_t a = adler & 0xFFFF;
    std::uint32_t b = adler >> 16;
    for (const std::uint8_t byte : bytes) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

Bytes noise(std::size_t size, std::uint32_t seed) {
    Bytes out(size);
    for (std::uint8_t& byte : out) {
        seed = seed * 1103515245 + 12345;
        byte = static_cast<std::uint8_t>(seed >> 24);
    }
    return out;
}

TEST(Adler32, MatchesTheDefinitionAtEveryBlockAndVectorBoundary) {
    EXPECT_EQ(assets::adler32(1, {}), 1u);
    EXPECT_EQ(assets::adler32(1, synthetic::to_bytes("Wikipedia")), 0x11E60398u);
    const Bytes random = noise(20000, 7);
    const Bytes full(20000, 0xFF);  // the largest sums
    for (const Bytes* data : std::array<const Bytes*, 2>{&random, &full}) {
        for (const std::size_t size : {1u, 15u, 16u, 17u, 31u, 32u, 33u, 48u, 63u, 64u, 100u, 5551u, 5552u, 5553u,
                                       11104u, 11121u, 20000u}) {
            const Bytes part(data->begin(), data->begin() + static_cast<std::ptrdiff_t>(size));
            for (const std::uint32_t start : {1u, 0xFFF0FFF0u, 0x12345678u % 65521u}) {
                EXPECT_EQ(assets::adler32(start, part), textbook_adler(start, part)) << size << " from " << start;
            }
        }
    }
    // Continued sums equal one sum over the whole.
    const Bytes head(random.begin(), random.begin() + 777);
    const Bytes tail(random.begin() + 777, random.end());
    EXPECT_EQ(assets::adler32(assets::adler32(1, head), tail), textbook_adler(1, random));
}

using synthetic::zlib_inflate;

// Our output through the window, with the pieces' largest size.
std::optional<Bytes> ours(const Bytes& stream, std::size_t* largest_piece = nullptr) {
    Bytes out;
    const bool proven = assets::inflate_proven(stream, [&](std::span<const std::uint8_t> piece) {
        if (largest_piece) *largest_piece = std::max(*largest_piece, piece.size());
        out.insert(out.end(), piece.begin(), piece.end());
        return true;
    });
    if (!proven) return std::nullopt;
    return out;
}

Bytes deflated(const Bytes& raw, int level, int strategy, int window_bits) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, window_bits, 8, strategy), Z_OK);
    Bytes out(deflateBound(&z, static_cast<uLong>(raw.size())));
    z.next_in = const_cast<Bytef*>(raw.data());
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Runs of every length, patterns of every short period, noise, text and a
// long mix whose matches reach back across the window's pieces.
std::vector<std::pair<std::string, Bytes>> samples() {
    std::vector<std::pair<std::string, Bytes>> all;
    all.emplace_back("empty", Bytes{});
    all.emplace_back("one byte", Bytes{42});
    all.emplace_back("zeros", Bytes(300000, 0));
    Bytes runs;
    for (std::size_t length = 1; length < 700; length += 3) runs.insert(runs.end(), length, noise(1, length)[0]);
    all.emplace_back("runs", runs);
    for (const std::size_t period : {2u, 3u, 4u, 5u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 33u, 100u, 1000u}) {
        const Bytes unit = noise(period, static_cast<std::uint32_t>(period));
        Bytes pattern;
        while (pattern.size() < 5000) pattern.insert(pattern.end(), unit.begin(), unit.end());
        all.emplace_back("period " + std::to_string(period), pattern);
    }
    all.emplace_back("noise", noise(70000, 3));
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i * 7919 % 1000) + " of the text\n";
    all.emplace_back("text", synthetic::to_bytes(text));
    Bytes mix;
    for (int round = 0; round < 40; ++round) {
        const Bytes part = noise(3000 + 97 * static_cast<std::size_t>(round), static_cast<std::uint32_t>(round));
        mix.insert(mix.end(), part.begin(), part.end());
        mix.insert(mix.end(), 400 + 13 * static_cast<std::size_t>(round), static_cast<std::uint8_t>(round));
        // Far back, across a piece boundary.
        const std::size_t from = mix.size() > 30000 ? mix.size() - 30000 : 0;
        mix.insert(mix.end(), mix.begin() + static_cast<std::ptrdiff_t>(from),
                   mix.begin() + static_cast<std::ptrdiff_t>(from + 2000));
    }
    all.emplace_back("mix", mix);
    return all;
}

TEST(InflateProven, GivesZlibsBytesForWhatZlibWrites) {
    struct Setting {
        int level, strategy, window_bits;
    };
    const Setting settings[] = {{0, Z_DEFAULT_STRATEGY, 15}, {1, Z_DEFAULT_STRATEGY, 15}, {6, Z_DEFAULT_STRATEGY, 15},
                                {9, Z_DEFAULT_STRATEGY, 15}, {9, Z_FILTERED, 15},         {6, Z_HUFFMAN_ONLY, 15},
                                {6, Z_RLE, 15},              {6, Z_FIXED, 15},            {9, Z_DEFAULT_STRATEGY, 9}};
    for (const auto& [name, raw] : samples()) {
        for (const Setting& setting : settings) {
            SCOPED_TRACE(name + " at level " + std::to_string(setting.level) + ", strategy " +
                         std::to_string(setting.strategy) + ", window " + std::to_string(setting.window_bits));
            const Bytes stream = deflated(raw, setting.level, setting.strategy, setting.window_bits);
            ASSERT_EQ(zlib_inflate(stream), raw);
            std::size_t largest = 0;
            EXPECT_EQ(ours(stream, &largest), raw);
            EXPECT_LE(largest, 262144u + 258u);
        }
    }
}

TEST(InflateProven, StopsWhenTheTakerStops) {
    const Bytes stream = deflated(Bytes(600000, 1), 6, Z_DEFAULT_STRATEGY, 15);
    int pieces = 0;
    EXPECT_FALSE(assets::inflate_proven(stream, [&](std::span<const std::uint8_t>) { return ++pieces < 2; }));
    EXPECT_EQ(pieces, 2);
}

// ---- Streams written bit by bit, for faults an encoder never makes ----

class BitWriter {
public:
    // `count` bits of `value`, least significant first, as the format's
    // fields are written.
    BitWriter& field(std::uint32_t value, unsigned count) {
        for (unsigned i = 0; i < count; ++i) bit(value >> i & 1u);
        return *this;
    }
    // A Huffman code of `count` bits, most significant first.
    BitWriter& code(std::uint32_t value, unsigned count) {
        for (unsigned i = count; i-- > 0;) bit(value >> i & 1u);
        return *this;
    }
    // A literal/length symbol of the fixed code.
    BitWriter& fixed(std::uint32_t symbol) {
        if (symbol < 144) return code(0x30 + symbol, 8);
        if (symbol < 256) return code(0x190 + symbol - 144, 9);
        if (symbol < 280) return code(symbol - 256, 7);
        return code(0xC0 + symbol - 280, 8);
    }
    // The stream: header, these bits, the Adler-32 of `output`.
    Bytes zlib(const Bytes& output) const {
        Bytes out{0x78, 0x9C};
        out.insert(out.end(), bytes_.begin(), bytes_.end());
        const std::uint32_t adler = textbook_adler(1, output);
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(adler >> shift));
        return out;
    }

private:
    void bit(std::uint32_t value) {
        if (used_ % 8 == 0) bytes_.push_back(0);
        bytes_.back() = static_cast<std::uint8_t>(bytes_.back() | value << (used_ % 8));
        ++used_;
    }
    Bytes bytes_;
    unsigned used_ = 0;
};

// A final dynamic block's header and code lengths: the code length code
// gives symbols 0 to 12 four bits and 13 to 18 five (a complete code), and
// each of `lengths` is written as one symbol of it.
BitWriter dynamic_block(std::uint32_t literal_count, std::uint32_t distance_count,
                        const std::vector<std::uint32_t>& lengths) {
    BitWriter w;
    w.field(1, 1).field(2, 2).field(literal_count - 257, 5).field(distance_count - 1, 5).field(19 - 4, 4);
    const std::array<std::uint8_t, 19> order = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    for (const std::uint8_t symbol : order) w.field(symbol < 13 ? 4 : 5, 3);
    // Canonical codes: 0 to 12 for the four-bit symbols, 26 to 31 for the rest.
    for (const std::uint32_t length : lengths) length < 13 ? w.code(length, 4) : w.code(26 + length - 13, 5);
    return w;
}

// A zlib header with this method and window byte, dictionary flag and a
// check that holds.
std::array<std::uint8_t, 2> header(std::uint8_t method, bool dictionary) {
    const std::uint8_t flags = dictionary ? 0x20 : 0;
    const std::uint32_t remainder = (std::uint32_t{method} << 8 | flags) % 31;
    return {method, static_cast<std::uint8_t>(flags + (remainder == 0 ? 0 : 31 - remainder))};
}

TEST(InflateProven, RefusesWhatZlibRefuses) {
    const Bytes good_output{'a', 'b'};
    struct Case {
        const char* name;
        Bytes stream;
    };
    BitWriter good;
    good.field(1, 1).field(1, 2).fixed('a').fixed('b').fixed(256);
    ASSERT_EQ(ours(good.zlib(good_output)), good_output);
    ASSERT_EQ(zlib_inflate(good.zlib(good_output)), good_output);

    const auto with_header = [&](std::array<std::uint8_t, 2> bytes) {
        Bytes stream = good.zlib(good_output);
        stream[0] = bytes[0];
        stream[1] = bytes[1];
        return stream;
    };
    ASSERT_EQ(ours(with_header(header(0x78, false))), good_output);
    ASSERT_EQ(ours(with_header(header(0x08, false))), good_output);  // a window of 256 bytes
    Bytes trailing = good.zlib(good_output);
    trailing.push_back(0);
    Bytes wrong_sum = good.zlib(good_output);
    wrong_sum.back() ^= 1;
    Bytes short_sum = good.zlib(good_output);
    short_sum.pop_back();

    BitWriter too_far;  // a match before the first byte
    too_far.field(1, 1).field(1, 2).fixed('a').fixed(257).code(1, 5).fixed(256);
    BitWriter length_286;
    length_286.field(1, 1).field(1, 2).fixed('a').fixed(286).fixed(256);
    BitWriter distance_30;
    distance_30.field(1, 1).field(1, 2).fixed('a').fixed(257).code(30, 5).fixed(256);
    BitWriter type_3;
    type_3.field(1, 1).field(3, 2);
    BitWriter stored_mismatch;
    stored_mismatch.field(1, 1).field(0, 2).field(0, 5).field(2, 16).field(0xFFFE, 16).field('a', 8).field('b', 8);
    BitWriter stored_short;
    stored_short.field(1, 1).field(0, 2).field(0, 5).field(3, 16).field(0xFFFC, 16).field('a', 8).field('b', 8);
    BitWriter no_final;  // a fixed block that is not the last, then the data ends
    no_final.field(0, 1).field(1, 2).fixed('a').fixed('b').fixed(256);
    // One bit flipped in the data: the output is as long as before and only
    // the checksum tells ("incorrect data check").
    BitWriter flipped_literal;  // 'a' (code 10010001) read as 'c' (10010011)
    flipped_literal.field(1, 1).field(1, 2).fixed('c').fixed('b').fixed(256);
    BitWriter flipped_stored;
    flipped_stored.field(1, 1).field(0, 2).field(0, 5).field(2, 16).field(0xFFFD, 16).field('a' ^ 0x10, 8).field('b', 8);

    // Dynamic blocks: 257 literal/length and 1 distance length each.
    std::vector<std::uint32_t> lengths(258, 0);
    lengths['a'] = 1;
    lengths[256] = 1;
    lengths[257] = 1;  // the distance code
    BitWriter dynamic_good = dynamic_block(257, 1, lengths);
    // 'a' is code 0, end of block code 1; a lone 1-bit distance code.
    dynamic_good.code(0, 1).code(1, 1);
    std::vector<std::uint32_t> no_end = lengths;
    no_end[256] = 0;
    no_end['b'] = 1;
    std::vector<std::uint32_t> oversubscribed = lengths;
    oversubscribed['b'] = 1;
    std::vector<std::uint32_t> repeat_first = lengths;
    repeat_first[0] = 16;  // repeat with nothing before
    BitWriter too_many_literals;
    too_many_literals.field(1, 1).field(2, 2).field(30, 5);  // 287 literal/length codes

    const Case cases[] = {
        {"a window over 32 KiB", with_header(header(0x88, false))},
        {"another method", with_header(header(0x79, false))},
        {"a wrong header check", with_header({0x78, 0x9D})},
        {"a preset dictionary", with_header(header(0x78, true))},
        {"a byte after the checksum", trailing},
        {"a wrong checksum", wrong_sum},
        {"a checksum cut short", short_sum},
        {"a match before the first byte", too_far.zlib({'a'})},
        {"length symbol 286", length_286.zlib({'a'})},
        {"distance symbol 30", distance_30.zlib({'a'})},
        {"block type 3", type_3.zlib({})},
        {"a stored length and its complement that differ", stored_mismatch.zlib(good_output)},
        {"a stored block cut short", stored_short.zlib(good_output)},
        {"no final block", no_final.zlib(good_output)},
        {"a flipped bit in a literal's code", flipped_literal.zlib(good_output)},
        {"a flipped bit in a stored byte", flipped_stored.zlib(good_output)},
        {"no end of block code", dynamic_block(257, 1, no_end).code(0, 1).zlib({'a'})},
        {"an oversubscribed code", dynamic_block(257, 1, oversubscribed).zlib({})},
        {"a repeat with nothing before", dynamic_block(257, 1, repeat_first).zlib({})},
        {"287 literal and length codes", too_many_literals.zlib({})},
        {"nothing", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(zlib_inflate(c.stream), std::nullopt);
        EXPECT_EQ(ours(c.stream), std::nullopt);
    }

    // A lone distance code zlib lets pass; this decoder leaves it undecided.
    const Bytes lone_distance = dynamic_good.zlib({'a'});
    EXPECT_EQ(zlib_inflate(lone_distance), Bytes{'a'});
    EXPECT_EQ(ours(lone_distance), std::nullopt);
}

// A block cut short before its end: past the stream's end its code reads
// zero bits as 'a' without end. The decoder stops within a piece of the end
// rather than handing the taker output for as long as it accepts.
TEST(InflateProven, StopsSoonAfterAStreamRunsPastItsEnd) {
    std::vector<std::uint32_t> lengths(259, 0);
    lengths['a'] = 1;
    lengths[256] = 1;
    lengths[257] = 1;  // two distance codes
    lengths[258] = 1;
    Bytes stream = dynamic_block(257, 2, lengths).code(0, 1).zlib({'a'});
    stream.resize(stream.size() - 4);  // no end of block, no checksum
    EXPECT_EQ(zlib_inflate(stream), std::nullopt);
    std::size_t taken = 0;
    EXPECT_FALSE(assets::inflate_proven(stream, [&](std::span<const std::uint8_t> piece) {
        taken += piece.size();
        return taken < (std::size_t{64} << 20);
    }));
    EXPECT_LE(taken, 262144u + 258u);
}

// One stream whose blocks change type: stored, fixed and dynamic blocks,
// the empty stored blocks of flushes, and matches that reach back across
// the boundaries between them.
TEST(InflateProven, FollowsAStreamWhoseBlocksChangeType) {
    Bytes raw;
    z_stream z{};
    ASSERT_EQ(deflateInit2(&z, 0, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    Bytes stream(1 << 20);
    z.next_out = stream.data();
    z.avail_out = static_cast<uInt>(stream.size());
    const auto feed = [&](const Bytes& part, int flush) {
        raw.insert(raw.end(), part.begin(), part.end());
        z.next_in = const_cast<Bytef*>(part.data());
        z.avail_in = static_cast<uInt>(part.size());
        ASSERT_EQ(deflate(&z, flush), flush == Z_FINISH ? Z_STREAM_END : Z_OK);
        ASSERT_EQ(z.avail_in, 0u);
    };
    const auto params = [&](int level, int strategy) { ASSERT_EQ(deflateParams(&z, level, strategy), Z_OK); };
    const Bytes text = synthetic::to_bytes("stored, then fixed, then dynamic blocks of the same words ");
    Bytes repeated_text;
    for (int i = 0; i < 300; ++i) repeated_text.insert(repeated_text.end(), text.begin(), text.end());
    feed(noise(70000, 5), Z_SYNC_FLUSH);
    feed(repeated_text, Z_FULL_FLUSH);
    params(6, Z_FIXED);
    feed(repeated_text, Z_SYNC_FLUSH);
    feed(Bytes(5000, 9), Z_BLOCK);
    params(9, Z_DEFAULT_STRATEGY);
    feed(repeated_text, Z_SYNC_FLUSH);
    params(0, Z_DEFAULT_STRATEGY);
    feed(noise(3000, 6), Z_SYNC_FLUSH);
    params(1, Z_RLE);
    feed(Bytes(300000, 4), Z_NO_FLUSH);
    feed(repeated_text, Z_FINISH);
    stream.resize(z.total_out);
    deflateEnd(&z);

    ASSERT_EQ(zlib_inflate(stream), raw);
    EXPECT_EQ(ours(stream), raw);
}

// The fixed code's length and distance symbols with their extra bits.
void fixed_match(BitWriter& w, std::uint32_t length, std::uint32_t distance) {
    static constexpr std::array<std::uint16_t, 29> length_base = {3,  4,  5,  6,  7,  8,  9,  10,  11,  13,
                                                                  15, 17, 19, 23, 27, 31, 35, 43,  51,  59,
                                                                  67, 83, 99, 115, 131, 163, 195, 227, 258};
    static constexpr std::array<std::uint16_t, 30> distance_base = {
        1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
        193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    std::size_t l = length_base.size() - 1;
    while (length_base[l] > length) --l;
    w.fixed(static_cast<std::uint32_t>(257 + l));
    if (l < 28) {
        const std::uint32_t extra = static_cast<std::uint32_t>(l < 8 ? 0 : (l - 4) / 4);
        w.field(length - length_base[l], extra);
    }
    std::size_t d = distance_base.size() - 1;
    while (distance_base[d] > distance) --d;
    w.code(static_cast<std::uint32_t>(d), 5);
    w.field(distance - distance_base[d], static_cast<std::uint32_t>(d < 4 ? 0 : d / 2 - 1));
}

// Matches of every length and distance, the longest distance included,
// written into a long fixed block after a stored block of noise: the output
// passes the window's piece boundaries with matches reaching across them.
TEST(InflateProven, CopiesMatchesOfEveryLengthAndDistance) {
    Bytes raw = noise(40000, 8);
    BitWriter w;
    w.field(0, 1).field(0, 2).field(0, 5);  // a stored block, not the last
    w.field(static_cast<std::uint32_t>(raw.size()), 16).field(static_cast<std::uint32_t>(~raw.size() & 0xFFFF), 16);
    for (const std::uint8_t byte : raw) w.field(byte, 8);
    w.field(1, 1).field(1, 2);
    std::uint32_t seed = 99;
    const auto next = [&seed](std::uint32_t bound) {
        seed = seed * 1103515245 + 12345;
        return (seed >> 8) % bound;
    };
    const std::uint32_t distances[] = {1, 2, 3, 7, 15, 16, 17, 31, 32, 33, 258, 4097, 32767, 32768};
    while (raw.size() < 700000) {
        const std::uint32_t choice = next(4);
        const std::uint32_t length = choice == 0 ? 258 : 3 + next(256);
        const std::uint32_t distance =
            choice == 1 ? distances[next(std::size(distances))] : choice == 2 ? 32768 : 1 + next(32768);
        if (next(8) == 0) {
            const auto literal = static_cast<std::uint8_t>(next(256));
            w.fixed(literal);
            raw.push_back(literal);
        }
        fixed_match(w, length, distance);
        for (std::uint32_t i = 0; i < length; ++i) raw.push_back(raw[raw.size() - distance]);
    }
    w.fixed(256);
    const Bytes stream = w.zlib(raw);
    ASSERT_EQ(zlib_inflate(stream), raw);
    EXPECT_EQ(ours(stream), raw);
}

// Streams of many settings and contents, each damaged in a few random ways:
// every original is proven, and whatever is proven of the damaged ones
// zlib inflates to the same bytes.
TEST(InflateProven, AgreesWithZlibOnRandomlyDamagedStreams) {
    std::uint32_t seed = 2024;
    const auto next = [&seed](std::uint32_t bound) {
        seed = seed * 1103515245 + 12345;
        return (seed >> 8) % bound;
    };
    const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
    for (int round = 0; round < 150; ++round) {
        Bytes raw;
        while (raw.size() < 200 + next(6000)) {
            const std::uint32_t kind = next(3);
            if (kind == 0) {
                raw.insert(raw.end(), 1 + next(400), static_cast<std::uint8_t>(next(4)));
            } else if (kind == 1) {
                const Bytes part = noise(1 + next(300), next(1000));
                raw.insert(raw.end(), part.begin(), part.end());
            } else if (!raw.empty()) {
                const std::size_t from = next(static_cast<std::uint32_t>(raw.size()));
                const std::size_t length = std::min<std::size_t>(raw.size() - from, 1 + next(500));
                raw.insert(raw.end(), raw.begin() + static_cast<std::ptrdiff_t>(from),
                           raw.begin() + static_cast<std::ptrdiff_t>(from + length));
            }
        }
        const Bytes stream = deflated(raw, static_cast<int>(next(10)), strategies[next(5)], 9 + static_cast<int>(next(7)));
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_EQ(ours(stream), raw);
        for (int damage = 0; damage < 12; ++damage) {
            Bytes variant = stream;
            const std::size_t at = next(static_cast<std::uint32_t>(variant.size()));
            switch (next(4)) {
            case 0: variant[at] ^= static_cast<std::uint8_t>(1u << next(8)); break;
            case 1: variant[at] = static_cast<std::uint8_t>(next(256)); break;
            case 2: variant.erase(variant.begin() + static_cast<std::ptrdiff_t>(at)); break;
            default: variant.insert(variant.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint8_t>(next(256)));
            }
            const std::optional<Bytes> got = ours(variant);
            if (got) {
                EXPECT_EQ(zlib_inflate(variant), got);
            }
        }
    }
}

// Every damaged byte and every cut of a few streams: whatever this decoder
// proves, zlib inflates to the same bytes.
TEST(InflateProven, ProvesNothingZlibRefusesOrReadsOtherwise) {
    const Bytes text = synthetic::to_bytes("the artwork check inflates every picture, the artwork check");
    std::vector<Bytes> streams = {deflated(text, 9, Z_DEFAULT_STRATEGY, 15), deflated(text, 6, Z_FIXED, 15),
                                  deflated(text, 0, Z_DEFAULT_STRATEGY, 15),
                                  deflated(Bytes(600, 7), 9, Z_RLE, 15)};
    for (const Bytes& stream : streams) {
        ASSERT_TRUE(ours(stream));
        for (std::size_t at = 0; at <= stream.size(); ++at) {
            std::vector<Bytes> variants{Bytes(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(at))};
            for (const std::uint8_t flip : {0x01, 0x10, 0x80, 0xFF}) {
                if (at == stream.size()) break;
                variants.push_back(stream);
                variants.back()[at] ^= flip;
            }
            for (const Bytes& variant : variants) {
                const std::optional<Bytes> got = ours(variant);
                if (got) {
                    EXPECT_EQ(zlib_inflate(variant), got) << "byte " << at;
                }
            }
        }
    }
}

}  // namespace
