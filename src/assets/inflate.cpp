#include "assets/inflate.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace assets {

namespace {

// ---- Bits -------------------------------------------------------------------

// The stream's bits, least significant first. Past the end it reads zero
// bytes and counts them, so that decoding needs no bounds check per symbol;
// a stream that needed them is refused at its end.
class Bits {
public:
    explicit Bits(std::span<const std::uint8_t> bytes) : at_(bytes.data()), end_(bytes.data() + bytes.size()) {}

    // At least 56 bits in the buffer.
    void refill() {
        if (end_ - at_ >= 8) {
            // Eight bytes at once; the bytes past the whole ones taken are
            // loaded again at the same place by the next refill.
            std::uint64_t word = 0;
            if constexpr (std::endian::native == std::endian::little) {
                std::memcpy(&word, at_, sizeof word);
            } else {
                for (int i = 7; i >= 0; --i) word = word << 8 | at_[i];
            }
            buffer_ |= word << count_;
            at_ += (63 - count_) / 8;
            count_ |= 56;
            return;
        }
        while (count_ <= 56) {
            std::uint64_t byte = 0;
            if (at_ < end_) {
                byte = *at_++;
            } else {
                ++past_end_;
            }
            buffer_ |= byte << count_;
            count_ += 8;
        }
    }

    std::uint32_t peek(unsigned bits) const { return static_cast<std::uint32_t>(buffer_ & ((1ull << bits) - 1)); }
    void drop(unsigned bits) {
        buffer_ >>= bits;
        count_ -= bits;
    }
    // Up to 32 bits; the caller has refilled for them.
    std::uint32_t take(unsigned bits) {
        const std::uint32_t value = peek(bits);
        drop(bits);
        return value;
    }
    // Needs a refill for up to 56 bits.
    std::uint32_t take_refilled(unsigned bits) {
        refill();
        return take(bits);
    }

    // Drops the bits up to the next byte boundary.
    void align() { drop(count_ % 8); }
    // Whole bytes still unread, counting those in the buffer; negative
    // when zero bytes past the end were consumed.
    std::int64_t bytes_left() const {
        return (end_ - at_) - static_cast<std::int64_t>(past_end_) + static_cast<std::int64_t>(count_ / 8);
    }
    // After align: the next `n` bytes, taken from the buffer then the
    // stream; nothing when fewer are left.
    bool take_bytes(std::uint8_t* out, std::size_t n) {
        if (bytes_left() < static_cast<std::int64_t>(n)) return false;
        while (n > 0 && count_ > 0) {
            *out++ = static_cast<std::uint8_t>(take(8));
            --n;
        }
        if (n == 0) return true;
        // The buffer is empty; what a refill loaded past it goes with it.
        buffer_ = 0;
        std::memcpy(out, at_, n);
        at_ += n;
        return true;
    }

private:
    const std::uint8_t* at_;
    const std::uint8_t* end_;
    std::uint64_t buffer_ = 0;
    unsigned count_ = 0;
    std::size_t past_end_ = 0;
};

// ---- Huffman codes ----------------------------------------------------------

constexpr unsigned max_code_bits = 15;
constexpr unsigned fast_bits = 10;

// A canonical code: codes up to fast_bits long through one table lookup,
// longer ones by the canonical walk.
class Code {
public:
    // False for a set of lengths that over-fills or does not fill its code
    // space.
    bool build(std::span<const std::uint8_t> lengths) {
        counts_.fill(0);
        for (const std::uint8_t length : lengths) ++counts_[length];
        counts_[0] = 0;
        std::int32_t left = 1;
        for (unsigned bits = 1; bits <= max_code_bits; ++bits) {
            left = 2 * left - counts_[bits];
            if (left < 0) return false;
        }
        if (left != 0) return false;

        std::array<std::uint16_t, max_code_bits + 2> offsets{};
        for (unsigned bits = 1; bits <= max_code_bits; ++bits) offsets[bits + 1] = offsets[bits] + counts_[bits];
        // The first code of each length, in the format's own words.
        std::array<std::uint16_t, max_code_bits + 1> next_code{};
        std::uint32_t code = 0;
        for (unsigned bits = 1; bits <= max_code_bits; ++bits) {
            code = (code + counts_[bits - 1]) << 1;
            next_code[bits] = static_cast<std::uint16_t>(code);
        }
        fast_.fill(0);
        for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
            const unsigned bits = lengths[symbol];
            if (bits == 0) continue;
            symbols_[offsets[bits]++] = static_cast<std::uint16_t>(symbol);
            const std::uint32_t reversed = reverse(next_code[bits]++, bits);
            if (bits > fast_bits) continue;
            for (std::uint32_t index = reversed; index < fast_.size(); index += 1u << bits) {
                fast_[index] = static_cast<std::uint16_t>(symbol << 4 | bits);
            }
        }
        return true;
    }

    // The next symbol; the caller has refilled for max_code_bits bits.
    std::uint32_t decode(Bits& bits) const {
        const std::uint16_t entry = fast_[bits.peek(fast_bits)];
        if (entry != 0) {
            bits.drop(entry & 15u);
            return entry >> 4;
        }
        return decode_long(bits);
    }

private:
    static std::uint32_t reverse(std::uint32_t code, unsigned bits) {
        std::uint32_t out = 0;
        for (unsigned i = 0; i < bits; ++i) out = out << 1 | (code >> i & 1u);
        return out;
    }

    // The canonical walk, one bit at a time; the code is complete, so it
    // ends on a symbol within max_code_bits.
    std::uint32_t decode_long(Bits& bits) const {
        const std::uint32_t word = bits.peek(max_code_bits);
        std::int32_t code = 0;
        std::int32_t first = 0;
        std::int32_t index = 0;
        for (unsigned length = 1; length <= max_code_bits; ++length) {
            code |= static_cast<std::int32_t>(word >> (length - 1) & 1u);
            const std::int32_t count = counts_[length];
            if (code - count < first) {
                bits.drop(length);
                return symbols_[static_cast<std::size_t>(index + (code - first))];
            }
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        return 0xFFFF;  // not reached for a complete code
    }

    std::array<std::uint16_t, max_code_bits + 1> counts_{};
    std::array<std::uint16_t, 288> symbols_{};
    std::array<std::uint16_t, 1u << fast_bits> fast_{};  // symbol << 4 | length; 0 for longer codes
};

// ---- Tables of the format -----------------------------------------------------

constexpr std::size_t literal_symbols = 288;
constexpr std::size_t distance_symbols = 32;
constexpr std::uint32_t end_of_block = 256;

constexpr std::array<std::uint16_t, 29> length_base = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                       31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> length_extra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 30> distance_base = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                                         33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                                         1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> distance_extra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                         6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block lists the code length code's lengths.
constexpr std::array<std::uint8_t, 19> length_code_order = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5,
                                                            11, 4,  12, 3, 13, 2, 14, 1, 15};

// ---- Output -------------------------------------------------------------------

constexpr std::uint32_t adler_base = 65521;

// Adler-32 continued over `length` copies of `byte`: the first sum grows by
// length times the byte, the second by length times the first sum before
// the run plus the byte times 1 + 2 + ... + length.
std::uint32_t adler_of_run(std::uint32_t adler, std::uint8_t byte, std::uint64_t length) {
    const std::uint64_t s1 = adler & 0xFFFF;
    const std::uint64_t s2 = adler >> 16;
    const std::uint64_t triangle = length * (length + 1) / 2 % adler_base;
    return static_cast<std::uint32_t>((s2 + length % adler_base * s1 + byte * triangle) % adler_base << 16 |
                                      (s1 + length % adler_base * byte) % adler_base);
}

constexpr std::size_t window_size = 32768;
constexpr std::size_t piece_size = 229376;  // 224 KiB: the window moves less often

// Bytes past the output that the window has room for: copies write sixteen
// bytes at a time and may pass the end of a match.
constexpr std::size_t inflate_room = 258 + 32;

// The output, in a window of its own: the last 32 KiB for matches and then
// the piece being written, a full piece handed on and its last 32 KiB kept.
class Output {
public:
    using Take = std::function<bool(std::span<const std::uint8_t>)>;

    // The window is left uninitialised: every byte is written before it is
    // read.
    explicit Output(const Take& take)
        : take_(take),
          window_(std::make_unique_for_overwrite<std::uint8_t[]>(window_size + piece_size + inflate_room)) {}

    // Room for the next symbol: a full window's piece is handed on; false
    // when `take` stops. A stream that has run past its end (and so is
    // refused at its end anyway) is refused here: the zero bits read there
    // may decode to output without end, which would otherwise be handed on
    // for as long as `take` accepts it.
    bool make_room(const Bits& bits) {
        if (at_ < end_) return true;
        return bits.bytes_left() >= 0 && flush();
    }

    // Hands on what was written since the last flush.
    bool flush() {
        sum_written();
        const std::span<const std::uint8_t> piece(buffer_ + flushed_, at_ - flushed_);
        if (!piece.empty() && !take_(piece)) return false;
        if (at_ > window_size) {
            std::memmove(buffer_, buffer_ + at_ - window_size, window_size);
            at_ = window_size;
        }
        flushed_ = at_;
        summed_ = at_;
        return true;
    }

    void literal(std::uint8_t byte) {
        buffer_[at_++] = byte;
        ++written_;
        last_ = byte;
        last_known_ = true;
    }

    // Copies `length` bytes (at most 258) from `distance` back; false when
    // that lies before the stream's first byte.
    bool match(std::uint32_t distance, std::uint32_t length) {
        if (distance > written_) return false;
        if (distance == 1) {
            run(length);
            return true;
        }
        std::uint8_t* out = buffer_ + at_;
        const std::uint8_t* from = out - distance;
        if (distance >= 16) {
            // Each sixteen bytes read lie wholly before those written; the
            // last copy may write up to fifteen bytes past the match.
            for (std::uint32_t i = 0; i < length; i += 16) std::memcpy(out + i, from + i, 16);
        } else {
            // A repeating pattern: its first bytes one by one, until a whole
            // number of patterns spans sixteen bytes or more; the rest copies
            // sixteen bytes at a time from that far back.
            const std::uint32_t period = (16 + distance - 1) / distance * distance;
            const std::uint32_t head = std::min(length, period - distance);
            for (std::uint32_t i = 0; i < head; ++i) out[i] = from[i];
            for (std::uint32_t i = head; i < length; i += 16) std::memcpy(out + i, out + i - period, 16);
        }
        at_ += length;
        written_ += length;
        last_known_ = false;
        return true;
    }

    // Copies stored bytes, handing on full pieces between.
    bool stored(Bits& bits, std::size_t length) {
        while (length > 0) {
            if (!make_room(bits)) return false;
            const std::size_t n = std::min(length, end_ - at_);
            if (!bits.take_bytes(buffer_ + at_, n)) return false;
            at_ += n;
            written_ += n;
            length -= n;
            last_known_ = false;
        }
        return true;
    }

    std::uint32_t adler() const { return adler_; }

private:
    // Brings the checksum up to the last byte written.
    void sum_written() {
        if (summed_ == at_) return;
        adler_ = adler32(adler_, std::span(buffer_ + summed_, at_ - summed_));
        summed_ = at_;
    }

    // A run of the last byte, the commonest match of flat pictures. The byte
    // comes from a register where it can, since reading it back just after
    // the wide stores that wrote it stalls, and the run is summed at once.
    void run(std::uint32_t length) {
        const std::uint8_t byte = last_known_ ? last_ : buffer_[at_ - 1];
        sum_written();
        std::memset(buffer_ + at_, byte, length);
        at_ += length;
        written_ += length;
        summed_ = at_;
        adler_ = adler_of_run(adler_, byte, length);
        last_ = byte;
        last_known_ = true;
    }

    const Take& take_;
    std::unique_ptr<std::uint8_t[]> window_;
    std::uint8_t* buffer_ = window_.get();
    std::size_t end_ = window_size + piece_size;  // where a full piece is handed on
    std::size_t at_ = 0;       // where the next byte goes
    std::size_t flushed_ = 0;  // where the bytes not yet handed on begin
    std::size_t summed_ = 0;   // where the bytes not yet in the checksum begin
    std::uint64_t written_ = 0;
    std::uint32_t adler_ = 1;
    std::uint8_t last_ = 0;  // the last byte written, when known without reading it
    bool last_known_ = false;
};

// ---- Blocks ---------------------------------------------------------------------

// The symbols of one Huffman block up to its end.
bool codes(Bits& bits, Output& out, const Code& literals, const Code& distances) {
    for (;;) {
        if (!out.make_room(bits)) return false;
        bits.refill();
        const std::uint32_t symbol = literals.decode(bits);
        if (symbol < 256) {
            out.literal(static_cast<std::uint8_t>(symbol));
            continue;
        }
        if (symbol == end_of_block) return true;
        const std::uint32_t length_index = symbol - 257;
        if (length_index >= length_base.size()) return false;
        // At most 15 + 5 + 15 + 13 bits since the refill.
        const std::uint32_t length = length_base[length_index] + bits.take(length_extra[length_index]);
        const std::uint32_t distance_symbol = distances.decode(bits);
        if (distance_symbol >= distance_base.size()) return false;
        const std::uint32_t distance = distance_base[distance_symbol] + bits.take(distance_extra[distance_symbol]);
        if (!out.match(distance, length)) return false;
    }
}

bool fixed_codes(Code& literals, Code& distances) {
    std::array<std::uint8_t, literal_symbols> lengths{};
    std::fill(lengths.begin(), lengths.begin() + 144, 8);
    std::fill(lengths.begin() + 144, lengths.begin() + 256, 9);
    std::fill(lengths.begin() + 256, lengths.begin() + 280, 7);
    std::fill(lengths.begin() + 280, lengths.end(), 8);
    std::array<std::uint8_t, distance_symbols> distance_lengths{};
    distance_lengths.fill(5);
    return literals.build(lengths) && distances.build(distance_lengths);
}

// Reads a dynamic block's code lengths and builds its codes.
bool dynamic_codes(Bits& bits, Code& literals, Code& distances) {
    bits.refill();
    const std::uint32_t literal_count = bits.take(5) + 257;
    const std::uint32_t distance_count = bits.take(5) + 1;
    const std::uint32_t length_code_count = bits.take(4) + 4;
    if (literal_count > 286 || distance_count > 30) return false;

    std::array<std::uint8_t, 19> length_code_lengths{};
    for (std::uint32_t i = 0; i < length_code_count; ++i) {
        length_code_lengths[length_code_order[i]] = static_cast<std::uint8_t>(bits.take_refilled(3));
    }
    Code length_code;
    if (!length_code.build(length_code_lengths)) return false;

    std::array<std::uint8_t, 286 + 30> lengths{};
    const std::uint32_t total = literal_count + distance_count;
    std::uint32_t filled = 0;
    while (filled < total) {
        bits.refill();
        const std::uint32_t symbol = length_code.decode(bits);
        if (symbol < 16) {
            lengths[filled++] = static_cast<std::uint8_t>(symbol);
            continue;
        }
        std::uint8_t repeated = 0;
        std::uint32_t times = 0;
        if (symbol == 16) {
            if (filled == 0) return false;
            repeated = lengths[filled - 1];
            times = 3 + bits.take(2);
        } else if (symbol == 17) {
            times = 3 + bits.take(3);
        } else {
            times = 11 + bits.take(7);
        }
        if (times > total - filled) return false;
        std::fill_n(lengths.begin() + filled, times, repeated);
        filled += times;
    }
    if (lengths[end_of_block] == 0) return false;
    return literals.build(std::span(lengths.data(), literal_count)) &&
           distances.build(std::span(lengths.data() + literal_count, distance_count));
}

// Bytes summed between reductions: no lane of the vector sums can pass 32
// bits, and the totals are kept in 64 bits.
constexpr std::size_t adler_block = 5552;

void adler_scalar(std::uint64_t& s1, std::uint64_t& s2, const std::uint8_t* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        s1 += p[i];
        s2 += s1;
    }
}

#if defined(__SSE2__)
std::uint32_t sum_lanes(__m128i v) {
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(v));
}

// Sixteen bytes at a time: s1 grows by their sum, s2 by 16 times the s1
// before them plus each byte weighted 16 down to 1.
void adler_vectors(std::uint64_t& s1, std::uint64_t& s2, const std::uint8_t* p, std::size_t vectors) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i weights_low = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
    const __m128i weights_high = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
    __m128i sums = zero;      // s1 parts since the block began
    __m128i earlier = zero;   // those parts summed before each vector
    __m128i weighted = zero;  // the weighted bytes
    for (std::size_t i = 0; i < vectors; ++i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        earlier = _mm_add_epi32(earlier, sums);
        sums = _mm_add_epi32(sums, _mm_sad_epu8(v, zero));
        weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(v, zero), weights_low));
        weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), weights_high));
    }
    s2 += vectors * 16 * s1 + 16 * std::uint64_t{sum_lanes(earlier)} + sum_lanes(weighted);
    s1 += sum_lanes(sums);
}

// Thirty-two bytes at a time, as adler_vectors, where the processor has
// AVX2: the weighted bytes come from one multiply-add of bytes.
__attribute__((target("avx2"))) void adler_wide_vectors(std::uint64_t& s1, std::uint64_t& s2, const std::uint8_t* p,
                                                        std::size_t vectors) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i ones = _mm256_set1_epi16(1);
    const __m256i weights = _mm256_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15,
                                             14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
    __m256i sums = zero;
    __m256i earlier = zero;
    __m256i weighted = zero;
    for (std::size_t i = 0; i < vectors; ++i) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * i));
        earlier = _mm256_add_epi32(earlier, sums);
        sums = _mm256_add_epi32(sums, _mm256_sad_epu8(v, zero));
        weighted = _mm256_add_epi32(weighted, _mm256_madd_epi16(_mm256_maddubs_epi16(v, weights), ones));
    }
    const __m128i earlier_half = _mm_add_epi32(_mm256_castsi256_si128(earlier), _mm256_extracti128_si256(earlier, 1));
    const __m128i weighted_half =
        _mm_add_epi32(_mm256_castsi256_si128(weighted), _mm256_extracti128_si256(weighted, 1));
    const __m128i sums_half = _mm_add_epi32(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
    s2 += vectors * 32 * s1 + 32 * std::uint64_t{sum_lanes(earlier_half)} + sum_lanes(weighted_half);
    s1 += sum_lanes(sums_half);
}
#endif

}  // namespace

std::uint32_t adler32(std::uint32_t adler, std::span<const std::uint8_t> bytes) {
    std::uint64_t s1 = adler & 0xFFFF;
    std::uint64_t s2 = adler >> 16;
    const std::uint8_t* p = bytes.data();
    std::size_t n = bytes.size();
#if defined(__SSE2__)
    const bool wide = n >= 32 && __builtin_cpu_supports("avx2");
#endif
    while (n > 0) {
        const std::size_t block = std::min(n, adler_block);
#if defined(__SSE2__)
        std::size_t done = 0;
        if (wide && block >= 32) {
            adler_wide_vectors(s1, s2, p, block / 32);
            done = block / 32 * 32;
        }
        if (block - done >= 16) {
            const std::size_t vectors = (block - done) / 16;
            adler_vectors(s1, s2, p + done, vectors);
            done += 16 * vectors;
        }
        adler_scalar(s1, s2, p + done, block - done);
#else
        adler_scalar(s1, s2, p, block);
#endif
        s1 %= adler_base;
        s2 %= adler_base;
        p += block;
        n -= block;
    }
    return static_cast<std::uint32_t>(s2 << 16 | s1);
}

bool inflate_proven(std::span<const std::uint8_t> stream,
                    const std::function<bool(std::span<const std::uint8_t>)>& take) {
    // The zlib header: deflate with a window of at most 32 KiB, a check
    // that holds, no preset dictionary.
    if (stream.size() < 2) return false;
    const std::uint32_t method = stream[0];
    const std::uint32_t flags = stream[1];
    if ((method & 15) != 8 || (method >> 4) > 7 || (method << 8 | flags) % 31 != 0 || (flags & 0x20) != 0) {
        return false;
    }
    Bits bits(stream.subspan(2));
    Output out(take);
    Code literals;
    Code distances;
    bool last = false;
    while (!last) {
        bits.refill();
        last = bits.take(1) != 0;
        const std::uint32_t type = bits.take(2);
        if (type == 0) {
            bits.align();
            std::array<std::uint8_t, 4> sizes{};
            if (!bits.take_bytes(sizes.data(), sizes.size())) return false;
            const std::uint32_t length = sizes[0] | std::uint32_t{sizes[1]} << 8;
            const std::uint32_t complement = sizes[2] | std::uint32_t{sizes[3]} << 8;
            if (length != (~complement & 0xFFFF) || !out.stored(bits, length)) return false;
            continue;
        }
        if (type == 1 ? !fixed_codes(literals, distances)
                      : type != 2 || !dynamic_codes(bits, literals, distances)) {
            return false;
        }
        if (!codes(bits, out, literals, distances)) return false;
    }
    if (!out.flush()) return false;
    bits.align();
    std::array<std::uint8_t, 4> trailer{};
    if (!bits.take_bytes(trailer.data(), trailer.size()) || bits.bytes_left() != 0) return false;
    const std::uint32_t expected = std::uint32_t{trailer[0]} << 24 | std::uint32_t{trailer[1]} << 16 |
                                   std::uint32_t{trailer[2]} << 8 | trailer[3];
    return out.adler() == expected;
}

}  // namespace assets
