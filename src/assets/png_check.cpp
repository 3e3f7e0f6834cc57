// A quick proof that a PNG decodes, for the artwork check, which only needs
// to know that a picture decodes and its size. It does the codec's work
// short of the pixels: chunks, checksums and the whole inflated stream, but
// no row defiltering or conversion, which was most of the time. It accepts
// only a plain subset of PNG and only what the codec accepts too; whatever
// it leaves undecided goes to the codec (see png.cpp). The same plain
// pictures with 8-bit samples are also decoded here, whole, to the codec's
// pixels, without its general row-by-row conversion.
#include "assets/png_check.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "assets/inflate.hpp"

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
    unsigned channels = 0;
    std::uint8_t depth = 0;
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
    return Header{{width, height}, count, depth, 1 + (std::uint64_t{width} * count * depth + 7) / 8};
}

// Inflates the IDAT data to exactly height scanlines of `stride` bytes, each
// starting with a filter type of 0 to 4, ending the stream with the data.
// The scanlines pass through a window, or all go to `scanlines` (which
// holds one byte more than they need, to catch a stream that runs on, and
// inflate_room after that).
bool scanlines_inflate(const std::vector<std::span<const std::uint8_t>>& idat, const Header& header,
                       std::uint8_t* scanlines = nullptr) {
    std::vector<std::uint8_t> joined;
    std::span<const std::uint8_t> stream = idat.front();
    if (idat.size() > 1) {
        for (const std::span<const std::uint8_t> part : idat) joined.insert(joined.end(), part.begin(), part.end());
        stream = joined;
    }
    const std::uint64_t expected = header.stride * header.size.height;
    std::uint64_t produced = 0;
    std::uint64_t next_filter = 0;
    const auto take = [&](std::span<const std::uint8_t> piece) {
        if (piece.size() > expected - produced) return false;
        for (; next_filter < produced + piece.size(); next_filter += header.stride) {
            if (piece[next_filter - produced] > 4) return false;
        }
        produced += piece.size();
        return true;
    };
    const std::span<std::uint8_t> into =
        scanlines ? std::span(scanlines, expected + 1 + inflate_room) : std::span<std::uint8_t>();
    return inflate_proven(stream, take, into) && produced == expected;
}

// The byte a filter predicts from the one to the left (a), above (b) and
// above left (c).
std::uint8_t paeth(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

#if defined(__SSE2__)
__m128i absolute(__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }

__m128i pick(__m128i mask, __m128i chosen, __m128i other) {
    return _mm_or_si128(_mm_and_si128(mask, chosen), _mm_andnot_si128(mask, other));
}

// The Paeth filter undone a pixel of 3 or 4 bytes at a time, its bytes side
// by side in 16-bit lanes: the same choice as paeth() makes for each. Reads
// four bytes a pixel, so both lines need one readable byte after them for
// pixels of three (a fourth lane is computed and dropped).
template <std::size_t bpp>
void unpaeth_pixels(std::uint8_t* line, const std::uint8_t* prior, std::size_t length) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i low_byte = _mm_set1_epi16(0xFF);
    __m128i a = zero;  // the pixel to the left, unfiltered
    __m128i c = zero;  // the one above it
    for (std::size_t i = 0; i < length; i += bpp) {
        std::uint32_t above = 0;
        std::uint32_t filtered = 0;
        std::memcpy(&above, prior + i, sizeof above);
        std::memcpy(&filtered, line + i, sizeof filtered);
        const __m128i b = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(above)), zero);
        const __m128i d = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(filtered)), zero);
        const __m128i b_c = _mm_sub_epi16(b, c);  // p - a
        const __m128i a_c = _mm_sub_epi16(a, c);  // p - b
        const __m128i pa = absolute(b_c);
        const __m128i pb = absolute(a_c);
        const __m128i pc = absolute(_mm_add_epi16(b_c, a_c));
        const __m128i smallest = _mm_min_epi16(_mm_min_epi16(pa, pb), pc);
        const __m128i predicted = pick(_mm_cmpeq_epi16(pa, smallest), a, pick(_mm_cmpeq_epi16(pb, smallest), b, c));
        a = _mm_and_si128(_mm_add_epi16(d, predicted), low_byte);
        c = b;
        const auto bytes = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(a, a)));
        std::memcpy(line + i, &bytes, bpp);
    }
}
#endif

// Undoes the filter of one scanline in place; `prior` is the line above,
// unfiltered, or zeros for the first.
template <std::size_t bpp>
void unfilter(std::uint8_t type, std::uint8_t* line, const std::uint8_t* prior, std::size_t length) {
    switch (type) {
    case 1:
        for (std::size_t i = bpp; i < length; ++i) line[i] = static_cast<std::uint8_t>(line[i] + line[i - bpp]);
        break;
    case 2:
        for (std::size_t i = 0; i < length; ++i) line[i] = static_cast<std::uint8_t>(line[i] + prior[i]);
        break;
    case 3:
        for (std::size_t i = 0; i < bpp; ++i) line[i] = static_cast<std::uint8_t>(line[i] + (prior[i] >> 1));
        for (std::size_t i = bpp; i < length; ++i) {
            line[i] = static_cast<std::uint8_t>(line[i] + ((line[i - bpp] + prior[i]) >> 1));
        }
        break;
    case 4:
#if defined(__SSE2__)
        if constexpr (bpp >= 3) {
            unpaeth_pixels<bpp>(line, prior, length);
            break;
        }
#endif
        for (std::size_t i = 0; i < bpp; ++i) line[i] = static_cast<std::uint8_t>(line[i] + prior[i]);
        for (std::size_t i = bpp; i < length; ++i) {
            line[i] = static_cast<std::uint8_t>(line[i] + paeth(line[i - bpp], prior[i], prior[i - bpp]));
        }
        break;
    default: break;  // 0: none; other types never pass the inflation
    }
}

// Unfilters every scanline in place and widens it into RGBA pixels. The
// scanlines have one byte after them.
template <std::size_t bpp>
void to_rgba(std::uint8_t* scanlines, const Header& header, RgbaImage& image) {
    const std::size_t length = header.stride - 1;
    const std::vector<std::uint8_t> zeros(length + 1, 0);
    const std::uint8_t* prior = zeros.data();
    std::uint8_t* rgba = image.pixels.data();
    for (std::uint32_t y = 0; y < header.size.height; ++y) {
        std::uint8_t* line = scanlines + y * header.stride;
        unfilter<bpp>(line[0], line + 1, prior, length);
        prior = line + 1;
        for (const std::uint8_t* p = prior; p != prior + length; p += bpp, rgba += 4) {
            if constexpr (bpp == 1) {
                rgba[0] = rgba[1] = rgba[2] = p[0];
                rgba[3] = 255;
            } else if constexpr (bpp == 2) {
                rgba[0] = rgba[1] = rgba[2] = p[0];
                rgba[3] = p[1];
            } else if constexpr (bpp == 3) {
                rgba[0] = p[0];
                rgba[1] = p[1];
                rgba[2] = p[2];
                rgba[3] = 255;
            } else {
                std::memcpy(rgba, p, 4);
            }
        }
    }
}

// The header and IDAT data of a PNG made only of a valid IHDR, IDAT chunks
// and a final IEND ending the bytes, every chunk checksum right.
struct PlainParts {
    Header header;
    std::vector<std::span<const std::uint8_t>> idat;
};

std::optional<PlainParts> plain_parts(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < signature.size() || !std::equal(signature.begin(), signature.end(), bytes.begin())) {
        return std::nullopt;
    }
    std::size_t at = signature.size();
    const std::optional<Chunk> ihdr = chunk_at(bytes, at);
    if (!ihdr) return std::nullopt;
    const std::optional<Header> head = header(*ihdr);
    if (!head) return std::nullopt;
    at += chunk_overhead + ihdr->data.size();

    PlainParts parts{*head, {}};
    for (;;) {
        const std::optional<Chunk> chunk = chunk_at(bytes, at);
        if (!chunk) return std::nullopt;
        at += chunk_overhead + chunk->data.size();
        if (chunk->is("IEND")) {
            if (!chunk->data.empty() || at != bytes.size() || parts.idat.empty()) return std::nullopt;
            break;
        }
        if (!chunk->is("IDAT") || chunk->data.empty()) return std::nullopt;
        parts.idat.push_back(chunk->data);
    }
    return parts;
}

}  // namespace

std::optional<PngSize> plainly_valid_png(std::span<const std::uint8_t> bytes) {
    const std::optional<PlainParts> parts = plain_parts(bytes);
    if (!parts || !scanlines_inflate(parts->idat, parts->header)) return std::nullopt;
    return parts->header.size;
}

std::optional<RgbaImage> plain_png_image(std::span<const std::uint8_t> bytes) {
    const std::optional<PlainParts> parts = plain_parts(bytes);
    if (!parts || parts->header.depth != 8) return std::nullopt;
    const Header& head = parts->header;
    const auto scanlines =
        std::make_unique_for_overwrite<std::uint8_t[]>(head.stride * head.size.height + 1 + inflate_room);
    if (!scanlines_inflate(parts->idat, head, scanlines.get())) return std::nullopt;
    RgbaImage image{head.size.width, head.size.height, {}};
    image.pixels.resize(std::size_t{head.size.width} * head.size.height * 4);
    switch (head.channels) {
    case 1: to_rgba<1>(scanlines.get(), head, image); break;
    case 2: to_rgba<2>(scanlines.get(), head, image); break;
    case 3: to_rgba<3>(scanlines.get(), head, image); break;
    default: to_rgba<4>(scanlines.get(), head, image); break;
    }
    return image;
}

}  // namespace assets
