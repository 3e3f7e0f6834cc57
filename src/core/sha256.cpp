// SHA-256 as FIPS 180-4 gives it, on the processor's SHA instructions where
// it has them. It used OpenSSL, whose library alone (its thousands of
// symbol bindings when it is loaded, then its set-up) cost a tenth of the
// program's start for the one digest a short run needs.
#include "core/sha256.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define MV_SHA_INSTRUCTIONS 1
#endif

namespace core {

namespace {

constexpr std::array<std::uint32_t, 64> round_constants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

using State = std::array<std::uint32_t, 8>;

constexpr State initial_state = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

constexpr std::size_t block_size = 64;

std::uint32_t big_endian_word(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// The compression function over `count` blocks, a word at a time.
void compress_plain(State& state, const std::uint8_t* blocks, std::size_t count) {
    for (; count > 0; --count, blocks += block_size) {
        std::array<std::uint32_t, 64> w{};
        for (std::size_t i = 0; i < 16; ++i) w[i] = big_endian_word(blocks + 4 * i);
        for (std::size_t i = 16; i < 64; ++i) {
            const std::uint32_t s0 = std::rotr(w[i - 15], 7) ^ std::rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const std::uint32_t s1 = std::rotr(w[i - 2], 17) ^ std::rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        auto [a, b, c, d, e, f, g, h] = state;
        for (std::size_t i = 0; i < 64; ++i) {
            const std::uint32_t s1 = std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25);
            const std::uint32_t choice = (e & f) ^ (~e & g);
            const std::uint32_t t1 = h + s1 + choice + round_constants[i] + w[i];
            const std::uint32_t s0 = std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22);
            const std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
            const std::uint32_t t2 = s0 + majority;
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        const State added = {a, b, c, d, e, f, g, h};
        for (std::size_t i = 0; i < state.size(); ++i) state[i] += added[i];
    }
}

#if defined(MV_SHA_INSTRUCTIONS)
// The same on the SHA extensions: two rounds an instruction, the message
// schedule four words at a time. The state travels as ABEF and CDGH.
__attribute__((target("sha,sse4.1,ssse3"))) void compress_instructions(State& state, const std::uint8_t* blocks,
                                                                       std::size_t count) {
    const __m128i byte_swap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    __m128i cdab = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0])), 0xB1);
    __m128i efgh = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4])), 0x1B);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
    for (; count > 0; --count, blocks += block_size) {
        const __m128i abef_before = abef;
        const __m128i cdgh_before = cdgh;
        __m128i w[4];  // the words of four groups of four rounds, in turn
        for (std::size_t i = 0; i < 4; ++i) {
            w[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * i)), byte_swap);
        }
        for (std::size_t group = 0; group < 16; ++group) {
            const __m128i words = w[group % 4];
            __m128i message = _mm_add_epi32(
                words, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&round_constants[4 * group])));
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, message);
            if (group >= 3 && group < 15) {  // the next group's words
                __m128i& next = w[(group + 1) % 4];
                next = _mm_add_epi32(next, _mm_alignr_epi8(words, w[(group + 3) % 4], 4));
                next = _mm_sha256msg2_epu32(next, words);
            }
            message = _mm_shuffle_epi32(message, 0x0E);
            abef = _mm_sha256rnds2_epu32(abef, cdgh, message);
            if (group >= 1 && group < 13) {  // the first part of the words three groups on
                __m128i& earlier = w[(group + 3) % 4];
                earlier = _mm_sha256msg1_epu32(earlier, words);
            }
        }
        abef = _mm_add_epi32(abef, abef_before);
        cdgh = _mm_add_epi32(cdgh, cdgh_before);
    }
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), _mm_alignr_epi8(dchg, feba, 8));
}
#endif

using Compress = void (*)(State&, const std::uint8_t*, std::size_t);

#if defined(MV_SHA_INSTRUCTIONS)
// Asked of the processor itself: not every compiler's feature test knows
// the SHA extensions.
bool has_sha_instructions() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0 || (c & bit_SSSE3) == 0 || (c & bit_SSE4_1) == 0) return false;
    return __get_cpuid_count(7, 0, &a, &b, &c, &d) != 0 && (b & bit_SHA) != 0;
}
#endif

Compress fastest_compress() {
#if defined(MV_SHA_INSTRUCTIONS)
    if (has_sha_instructions()) return compress_instructions;
#endif
    return compress_plain;
}

}  // namespace

struct Sha256::Context {
    Compress compress = compress_plain;
    State state = initial_state;
    std::array<std::uint8_t, block_size> pending{};
    std::size_t pending_size = 0;
    std::uint64_t length = 0;  // bytes hashed

    void update(std::span<const std::uint8_t> bytes) {
        length += bytes.size();
        if (pending_size > 0) {
            const std::size_t take = std::min(bytes.size(), block_size - pending_size);
            std::memcpy(pending.data() + pending_size, bytes.data(), take);
            pending_size += take;
            bytes = bytes.subspan(take);
            if (pending_size < block_size) return;
            compress(state, pending.data(), 1);
            pending_size = 0;
        }
        const std::size_t whole = bytes.size() / block_size;
        if (whole > 0) compress(state, bytes.data(), whole);
        bytes = bytes.subspan(whole * block_size);
        std::memcpy(pending.data(), bytes.data(), bytes.size());
        pending_size = bytes.size();
    }

    // Pads with a one bit, zeros and the length in bits, big-endian.
    Sha256Digest finish() {
        const std::uint64_t bits = length * 8;
        std::array<std::uint8_t, 2 * block_size> tail{};
        std::memcpy(tail.data(), pending.data(), pending_size);
        tail[pending_size] = 0x80;
        const std::size_t size = pending_size + 9 <= block_size ? block_size : 2 * block_size;
        for (std::size_t i = 0; i < 8; ++i) tail[size - 1 - i] = static_cast<std::uint8_t>(bits >> (8 * i));
        compress(state, tail.data(), size / block_size);
        Sha256Digest digest{};
        for (std::size_t i = 0; i < state.size(); ++i) {
            for (std::size_t j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<std::uint8_t>(state[i] >> (24 - 8 * j));
        }
        state = initial_state;
        pending_size = 0;
        length = 0;
        return digest;
    }
};

Sha256::Sha256() : context_(std::make_unique<Context>()) { context_->compress = fastest_compress(); }

Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

Sha256& Sha256::update(std::span<const std::uint8_t> bytes) {
    if (!bytes.empty()) context_->update(bytes);
    return *this;
}

Sha256& Sha256::update(std::string_view bytes) {
    return update(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

Sha256Digest Sha256::finish() { return context_->finish(); }

Sha256Digest sha256(std::span<const std::uint8_t> bytes) { return Sha256().update(bytes).finish(); }

Sha256Digest sha256(std::string_view bytes) { return Sha256().update(bytes).finish(); }

Sha256Digest sha256_plain(std::span<const std::uint8_t> bytes) {
    Sha256 hasher;
    hasher.context_->compress = compress_plain;
    return hasher.update(bytes).finish();
}

std::string to_hex(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 0x0F]);
    }
    return out;
}

std::string sha256_hex(std::span<const std::uint8_t> bytes) { return to_hex(sha256(bytes)); }

std::string sha256_hex(std::string_view bytes) { return to_hex(sha256(bytes)); }

}  // namespace core
