// A quick proof that a PNG decodes, for the artwork check, which only needs
// to know that a picture decodes and its size. It does the codec's work
// short of the pixels: chunks, checksums and the whole inflated stream, but
// no row defiltering or conversion, which was most of the time. It accepts
// only a plain subset of PNG and only what the codec accepts too; whatever
// it leaves undecided goes to the codec (see png.cpp).
#include "assets/png_check.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace assets {

namespace {

constexpr std::array<std::uint8_t, 8> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t ihdr_length = 13;
constexpr std::size_t chunk_overhead = 12;  // length, type, checksum

std::uint32_t big_endian(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// One chunk whose length and checksum were checked against the bytes.
struct Chunk {
    std::array<std::uint8_t, 4> type{};
    std::span<const std::uint8_t> data;

    bool is(const char (&name)[5]) const { return std::memcmp(type.data(), name, 4) == 0; }
};

// The chunk at `at`, or nothing when the bytes end inside it, its length
// passes the format's 2^31 - 1, or its checksum differs.
std::optional<Chunk> chunk_at(std::span<const std::uint8_t> bytes, std::size_t at) {
    if (bytes.size() - at < chunk_overhead) return std::nullopt;
    const std::uint32_t length = big_endian(&bytes[at]);
    if (length > 0x7FFFFFFFu || bytes.size() - at - chunk_overhead < length) return std::nullopt;
    Chunk chunk;
    std::copy_n(&bytes[at + 4], 4, chunk.type.begin());
    chunk.data = bytes.subspan(at + 8, length);
    const uLong crc = crc32(crc32(0, nullptr, 0), &bytes[at + 4], static_cast<uInt>(length + 4));
    if (crc != big_endian(&bytes[at + 8 + length])) return std::nullopt;
    return chunk;
}

// Channels of the plain colour types at a valid bit depth; 0 otherwise
// (palettes, which need their PLTE chunk, included).
unsigned channels(std::uint8_t colour_type, std::uint8_t depth) {
    const bool wide = depth == 8 || depth == 16;
    switch (colour_type) {
    case 0: return wide || depth == 1 || depth == 2 || depth == 4 ? 1 : 0;
    case 2: return wide ? 3 : 0;
    case 4: return wide ? 2 : 0;
    case 6: return wide ? 4 : 0;
    default: return 0;
    }
}

struct Header {
    PngSize size;
    std::uint64_t stride = 0;  // one scanline with its filter byte
};

std::optional<Header> header(const Chunk& ihdr) {
    if (!ihdr.is("IHDR") || ihdr.data.size() != ihdr_length) return std::nullopt;
    const std::uint8_t* d = ihdr.data.data();
    const std::uint32_t width = big_endian(d);
    const std::uint32_t height = big_endian(d + 4);
    const std::uint8_t depth = d[8];
    const unsigned count = channels(d[9], depth);
    const bool methods_plain = d[10] == 0 && d[11] == 0 && d[12] == 0;  // compression, filter, no interlace
    if (width == 0 || height == 0 || width > png_max_side || height > png_max_side) return std::nullopt;
    if (std::uint64_t{width} * height > png_max_pixels || count == 0 || !methods_plain) return std::nullopt;
    return Header{{width, height}, 1 + (std::uint64_t{width} * count * depth + 7) / 8};
}

struct Inflater {
    z_stream stream{};
    bool ready = false;
    Inflater() { ready = inflateInit2(&stream, 15) == Z_OK && inflateValidate(&stream, 0) == Z_OK; }
    ~Inflater() {
        if (ready) inflateEnd(&stream);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
};

// The last four bytes of the IDAT data: the zlib stream's Adler-32.
std::uint32_t stream_trailer(const std::vector<std::span<const std::uint8_t>>& idat) {
    std::array<std::uint8_t, 4> last{};
    std::size_t wanted = last.size();
    for (auto part = idat.rbegin(); part != idat.rend() && wanted > 0; ++part) {
        const std::size_t take = std::min(wanted, part->size());
        std::copy_n(part->end() - static_cast<std::ptrdiff_t>(take), take, last.begin() + (wanted - take));
        wanted -= take;
    }
    return big_endian(last.data());
}

// Inflates the IDAT data to exactly height scanlines of `stride` bytes, each
// starting with a filter type of 0 to 4, ending the stream with the data.
bool scanlines_inflate(const std::vector<std::span<const std::uint8_t>>& idat, const Header& header) {
    Inflater inflater;
    if (!inflater.ready) return false;
    z_stream& z = inflater.stream;
    const std::uint64_t expected = header.stride * header.size.height;
    std::array<std::uint8_t, 65536> out;
    std::uint64_t produced = 0;
    std::uint64_t next_filter = 0;
    std::uint32_t adler = 1;
    std::size_t part = 0;
    for (;;) {
        if (z.avail_in == 0 && part < idat.size()) {
            z.next_in = const_cast<Bytef*>(idat[part].data());
            z.avail_in = static_cast<uInt>(idat[part].size());
            ++part;
        }
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        const int code = inflate(&z, Z_NO_FLUSH);
        const std::size_t count = out.size() - z.avail_out;
        if (count > expected - produced) return false;
        for (; next_filter < produced + count; next_filter += header.stride) {
            if (out[next_filter - produced] > 4) return false;
        }
        adler = adler32(adler, std::span(out.data(), count));
        produced += count;
        if (code == Z_STREAM_END) break;
        if (code == Z_BUF_ERROR && z.avail_in == 0 && part < idat.size()) continue;
        if (code != Z_OK) return false;
    }
    return produced == expected && z.avail_in == 0 && part == idat.size() && adler == stream_trailer(idat);
}

constexpr std::uint32_t adler_base = 65521;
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
#endif

}  // namespace

std::uint32_t adler32(std::uint32_t adler, std::span<const std::uint8_t> bytes) {
    std::uint64_t s1 = adler & 0xFFFF;
    std::uint64_t s2 = adler >> 16;
    const std::uint8_t* p = bytes.data();
    std::size_t n = bytes.size();
    while (n > 0) {
        const std::size_t block = std::min(n, adler_block);
#if defined(__SSE2__)
        const std::size_t vectors = block / 16;
        adler_vectors(s1, s2, p, vectors);
        adler_scalar(s1, s2, p + 16 * vectors, block - 16 * vectors);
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

std::optional<PngSize> plainly_valid_png(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < signature.size() || !std::equal(signature.begin(), signature.end(), bytes.begin())) {
        return std::nullopt;
    }
    std::size_t at = signature.size();
    const std::optional<Chunk> ihdr = chunk_at(bytes, at);
    if (!ihdr) return std::nullopt;
    const std::optional<Header> head = header(*ihdr);
    if (!head) return std::nullopt;
    at += chunk_overhead + ihdr->data.size();

    std::vector<std::span<const std::uint8_t>> idat;
    for (;;) {
        const std::optional<Chunk> chunk = chunk_at(bytes, at);
        if (!chunk) return std::nullopt;
        at += chunk_overhead + chunk->data.size();
        if (chunk->is("IEND")) {
            if (!chunk->data.empty() || at != bytes.size() || idat.empty()) return std::nullopt;
            break;
        }
        if (!chunk->is("IDAT") || chunk->data.empty()) return std::nullopt;
        idat.push_back(chunk->data);
    }
    if (!scanlines_inflate(idat, *head)) return std::nullopt;
    return head->size;
}

}  // namespace assets
