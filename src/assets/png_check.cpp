// A quick proof that a PNG decodes, for the artwork check, which only needs
// to know that a picture decodes and its size. It does the codec's work
// short of the pixels: chunks, checksums and the whole inflated stream, but
// no row defiltering or conversion, which was most of the time. It accepts
// only a plain subset of PNG and only what the codec accepts too; whatever
// it leaves undecided goes to the codec (see png.cpp). The same plain
// pictures with 8-bit samples are also decoded here to the codec's pixels,
// without its general row-by-row conversion: each scanline is unfiltered
// into the image as the inflater's window hands it on, so no copy of the
// whole inflated stream is ever made.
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

constexpr std::uint8_t palette_type = 3;

// Samples per pixel of the plain colour types at a valid bit depth, a
// palette's index counting as one; 0 otherwise.
unsigned channels(std::uint8_t colour_type, std::uint8_t depth) {
    const bool wide = depth == 8 || depth == 16;
    const bool narrow = depth == 1 || depth == 2 || depth == 4;
    switch (colour_type) {
    case 0: return wide || narrow ? 1 : 0;
    case 2: return wide ? 3 : 0;
    case palette_type: return depth == 8 || narrow ? 1 : 0;
    case 4: return wide ? 2 : 0;
    case 6: return wide ? 4 : 0;
    default: return 0;
    }
}

struct Header {
    PngSize size;
    unsigned channels = 0;
    std::uint8_t depth = 0;
    bool palette = false;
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
    return Header{{width, height}, count, depth, d[9] == palette_type,
                  1 + (std::uint64_t{width} * count * depth + 7) / 8};
}

// The IDAT data as one stream: the first chunk's own bytes when there is
// only one, else joined into `joined`.
std::span<const std::uint8_t> idat_stream(const std::vector<std::span<const std::uint8_t>>& idat,
                                          std::vector<std::uint8_t>& joined) {
    if (idat.size() == 1) return idat.front();
    std::size_t total = 0;
    for (const std::span<const std::uint8_t> part : idat) total += part.size();
    joined.reserve(total);
    for (const std::span<const std::uint8_t> part : idat) joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

// Takes no scanline: the proof alone.
struct NoLines {
    void operator()(const std::uint8_t*) {}
};

// Inflates the IDAT data to exactly height scanlines of `stride` bytes, each
// starting with a filter type of 0 to 4, ending the stream with the data.
// Each whole scanline, filter byte first, goes to `line` in order as the
// stream gives it: the scanlines pass through the inflater's window, and one
// split between two of its pieces is put together in a row of its own.
template <class Line>
bool scanlines_inflate(const std::vector<std::span<const std::uint8_t>>& idat, const Header& header, Line&& line) {
    std::vector<std::uint8_t> joined;
    const std::span<const std::uint8_t> stream = idat_stream(idat, joined);
    constexpr bool takes_lines = !std::is_same_v<std::remove_cvref_t<Line>, NoLines>;
    const std::uint64_t expected = header.stride * header.size.height;
    const auto stride = static_cast<std::size_t>(header.stride);
    std::vector<std::uint8_t> split(takes_lines ? stride : 0);
    std::size_t split_filled = 0;
    std::uint64_t produced = 0;
    std::uint64_t next_filter = 0;
    const auto take = [&](std::span<const std::uint8_t> piece) {
        if (piece.size() > expected - produced) return false;
        for (; next_filter < produced + piece.size(); next_filter += stride) {
            if (piece[next_filter - produced] > 4) return false;
        }
        produced += piece.size();
        if constexpr (takes_lines) {
            const std::uint8_t* at = piece.data();
            std::size_t left = piece.size();
            if (split_filled > 0) {
                const std::size_t n = std::min(left, stride - split_filled);
                std::memcpy(split.data() + split_filled, at, n);
                split_filled += n;
                at += n;
                left -= n;
                if (split_filled < stride) return true;
                line(split.data());
                split_filled = 0;
            }
            for (; left >= stride; at += stride, left -= stride) line(at);
            std::memcpy(split.data(), at, left);
            split_filled = left;
        }
        return true;
    };
    return inflate_proven(stream, take) && produced == expected;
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
// A pixel's bytes side by side in 16-bit lanes. Pixels of three take a
// fourth byte, computed and dropped, except the line's last, which has
// none after it.
template <std::size_t bpp>
__m128i pixel_lanes(const std::uint8_t* p, bool last) {
    std::uint32_t bytes = 0;
    if (bpp == 4 || !last) {
        std::memcpy(&bytes, p, 4);
    } else {
        std::memcpy(&bytes, p, bpp);
    }
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(bytes)), _mm_setzero_si128());
}

// The distance between two lanes of bytes (or of values within 16 bits
// that cannot overflow): the larger less the smaller.
__m128i distance(__m128i x, __m128i y) { return _mm_sub_epi16(_mm_max_epi16(x, y), _mm_min_epi16(x, y)); }

// Filter 1 (sub), 3 (average) or 4 (Paeth) undone a pixel of 3 or 4 bytes at
// a time, its bytes side by side in 16-bit lanes. Each pixel waits for the
// one to its left, so what it computes from that pixel is kept short; the
// high byte of every lane stays zero, so sums wrap as bytes do.
template <std::size_t bpp, int type>
void unfilter_pixels(const std::uint8_t* in, std::uint8_t* out, const std::uint8_t* prior, std::size_t length) {
    const __m128i zero = _mm_setzero_si128();
    __m128i a = zero;  // the pixel to the left, unfiltered
    __m128i c = zero;  // the one above it
    for (std::size_t i = 0; i < length; i += bpp) {
        const bool last = i + bpp == length;
        const __m128i d = pixel_lanes<bpp>(in + i, last);
        if constexpr (type == 1) {
            a = _mm_add_epi8(d, a);
        } else {
            const __m128i b = pixel_lanes<bpp>(prior + i, last);
            if constexpr (type == 3) {
                a = _mm_add_epi8(d, _mm_srli_epi16(_mm_add_epi16(a, b), 1));
            } else {
                // With p = a + b - c: |p - a| = |b - c|, |p - b| = |a - c| and
                // |p - c| = |a - (2c - b)|, the last two a step from a.
                const __m128i pa = distance(b, c);
                const __m128i pb = distance(a, c);
                const __m128i pc = distance(a, _mm_sub_epi16(_mm_add_epi16(c, c), b));
                // b, or c where pc is smaller; a, unless pb or pc is smaller than pa.
                const __m128i b_or_c = _mm_xor_si128(b, _mm_and_si128(_mm_cmpgt_epi16(pb, pc), _mm_xor_si128(b, c)));
                const __m128i not_a = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
                a = _mm_add_epi8(d, _mm_or_si128(_mm_andnot_si128(not_a, a), _mm_and_si128(not_a, b_or_c)));
                c = b;
            }
        }
        const auto bytes = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(a, a)));
        std::memcpy(out + i, &bytes, bpp);
    }
}
#endif

// Undoes the filter of one scanline from `in` into `out`; `prior` is the
// line above, unfiltered, or zeros for the first.
template <std::size_t bpp>
void unfilter(std::uint8_t type, const std::uint8_t* __restrict in, std::uint8_t* __restrict out,
              const std::uint8_t* __restrict prior, std::size_t length) {
#if defined(__SSE2__)
    if constexpr (bpp >= 3) {
        switch (type) {
        case 1: unfilter_pixels<bpp, 1>(in, out, prior, length); return;
        case 3: unfilter_pixels<bpp, 3>(in, out, prior, length); return;
        case 4: unfilter_pixels<bpp, 4>(in, out, prior, length); return;
        default: break;
        }
    }
#endif
    switch (type) {
    case 1:
        for (std::size_t i = 0; i < bpp; ++i) out[i] = in[i];
        for (std::size_t i = bpp; i < length; ++i) out[i] = static_cast<std::uint8_t>(in[i] + out[i - bpp]);
        break;
    case 2:
        for (std::size_t i = 0; i < length; ++i) out[i] = static_cast<std::uint8_t>(in[i] + prior[i]);
        break;
    case 3:
        for (std::size_t i = 0; i < bpp; ++i) out[i] = static_cast<std::uint8_t>(in[i] + (prior[i] >> 1));
        for (std::size_t i = bpp; i < length; ++i) {
            out[i] = static_cast<std::uint8_t>(in[i] + ((out[i - bpp] + prior[i]) >> 1));
        }
        break;
    case 4:
        for (std::size_t i = 0; i < bpp; ++i) out[i] = static_cast<std::uint8_t>(in[i] + prior[i]);
        for (std::size_t i = bpp; i < length; ++i) {
            out[i] = static_cast<std::uint8_t>(in[i] + paeth(out[i - bpp], prior[i], prior[i - bpp]));
        }
        break;
    default: std::memcpy(out, in, length); break;  // 0: none; other types never pass the inflation
    }
}

// Undoes each scanline's filter and widens its pixels into RGBA rows added
// to `pixels`, from the top, which must have room reserved for them all.
// A row is added (and so cleared) only as it is decoded, while it is in
// the cache: clearing the whole image first was a pass over memory of its
// own. RGBA scanlines are unfiltered straight into their row, the row above
// serving as the line above; others into one of two lines of their own,
// then widened.
template <std::size_t bpp>
class RgbaRows {
public:
    // `palette`, for a palette picture, holds 3 bytes for each index.
    RgbaRows(const Header& header, std::vector<std::uint8_t>& pixels, std::span<const std::uint8_t> palette = {})
        : length_(static_cast<std::size_t>(header.stride) - 1),
          row_bytes_(std::size_t{header.size.width} * 4),
          lines_(bpp == 4 ? length_ : 3 * length_, 0),
          prior_(lines_.data()),
          pixels_(pixels),
          palette_(palette.data()) {}

    void operator()(const std::uint8_t* scanline) {
        const std::size_t at = pixels_.size();
        pixels_.resize(at + row_bytes_);
        std::uint8_t* rgba = pixels_.data() + at;
        if constexpr (bpp == 4) {
            unfilter<bpp>(scanline[0], scanline + 1, rgba, prior_, length_);
            prior_ = rgba;
            return;
        }
        // The line after the zeros of the first line above, then the other.
        std::uint8_t* line = lines_.data() + (prior_ == lines_.data() + length_ ? 2 : 1) * length_;
        unfilter<bpp>(scanline[0], scanline + 1, line, prior_, length_);
        prior_ = line;
        for (const std::uint8_t* p = line; p != line + length_; p += bpp, rgba += 4) {
            if constexpr (bpp == 1) {
                if (palette_ != nullptr) {
                    std::memcpy(rgba, palette_ + 3 * std::size_t{p[0]}, 3);
                } else {
                    rgba[0] = rgba[1] = rgba[2] = p[0];
                }
                rgba[3] = 255;
            } else if constexpr (bpp == 2) {
                rgba[0] = rgba[1] = rgba[2] = p[0];
                rgba[3] = p[1];
            } else {
                rgba[0] = p[0];
                rgba[1] = p[1];
                rgba[2] = p[2];
                rgba[3] = 255;
            }
        }
    }

private:
    std::size_t length_;     // of a scanline without its filter byte
    std::size_t row_bytes_;  // of an RGBA row
    std::vector<std::uint8_t> lines_;  // zeros for the line above the first, then two lines
    const std::uint8_t* prior_;
    std::vector<std::uint8_t>& pixels_;
    const std::uint8_t* palette_;
};

// The header and IDAT data of a PNG made only of a valid IHDR, for a
// palette picture a full PLTE, IDAT chunks and a final IEND ending the
// bytes, every chunk checksum right. A full palette has an entry for every
// index the bit depth can hold, so every pixel names an entry; what the
// codec makes of an index past a shorter palette is left to the codec.
struct PlainParts {
    Header header;
    std::span<const std::uint8_t> palette;  // 3 bytes an entry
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

    PlainParts parts{*head, {}, {}};
    if (head->palette) {
        const std::optional<Chunk> plte = chunk_at(bytes, at);
        if (!plte || !plte->is("PLTE") || plte->data.size() != std::size_t{3} << head->depth) return std::nullopt;
        parts.palette = plte->data;
        at += chunk_overhead + plte->data.size();
    }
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

// Whether zlib reads `stream` to its end (bytes after it aside) within
// png_max_alloc bytes of output, which pass through a piece of this size.
constexpr std::size_t zlib_piece = 65536;

bool zlib_reads_to_end(std::span<const std::uint8_t> stream) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    const auto output = std::make_unique_for_overwrite<std::uint8_t[]>(zlib_piece);
    int code = Z_OK;
    while (code == Z_OK && z.total_out <= png_max_alloc) {
        if (z.avail_in == 0) {
            // zlib counts its input in 32 bits.
            const std::size_t n = std::min<std::size_t>(stream.size(), 1u << 30);
            z.next_in = const_cast<Bytef*>(stream.data());
            z.avail_in = static_cast<uInt>(n);
            stream = stream.subspan(n);
        }
        z.next_out = output.get();
        z.avail_out = static_cast<uInt>(zlib_piece);
        code = inflate(&z, Z_NO_FLUSH);
    }
    const bool ended = code == Z_STREAM_END && z.total_out <= png_max_alloc;
    inflateEnd(&z);
    return ended;
}

}  // namespace

bool idat_stream_intact(std::span<const std::uint8_t> bytes) {
    std::vector<std::span<const std::uint8_t>> idat;
    for (std::size_t at = signature.size(); bytes.size() >= at + 8;) {
        const std::uint32_t length = big_endian(&bytes[at]);
        const bool is_idat = std::memcmp(&bytes[at + 4], "IDAT", 4) == 0;
        if (!is_idat && !idat.empty()) break;
        const std::size_t left = bytes.size() - at - 8;
        if (is_idat) idat.push_back(bytes.subspan(at + 8, std::min<std::size_t>(length, left)));
        if (left < std::size_t{length} + 4) break;
        at += chunk_overhead + length;
    }
    if (idat.empty()) return false;
    std::vector<std::uint8_t> joined;
    const std::span<const std::uint8_t> stream = idat_stream(idat, joined);
    std::uint64_t output = 0;
    const auto count = [&](std::span<const std::uint8_t> piece) {
        output += piece.size();
        return output <= png_max_alloc;
    };
    // The own inflater is quick, and whatever it proves zlib reads the
    // same; zlib decides what it leaves (codes zlib lets pass, bytes after
    // the stream, a damaged stream).
    return inflate_proven(stream, count) || zlib_reads_to_end(stream);
}

std::optional<PngSize> plainly_valid_png(std::span<const std::uint8_t> bytes) {
    const std::optional<PlainParts> parts = plain_parts(bytes);
    if (!parts || !scanlines_inflate(parts->idat, parts->header, NoLines{})) return std::nullopt;
    return parts->header.size;
}

std::optional<RgbaImage> plain_png_image(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> pixels;
    return plain_png_image(bytes, pixels);
}

std::optional<RgbaImage> plain_png_image(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& pixels) {
    const std::optional<PlainParts> parts = plain_parts(bytes);
    if (!parts || parts->header.depth != 8) return std::nullopt;
    const Header& head = parts->header;
    const std::size_t total = std::size_t{head.size.width} * head.size.height * 4;
    pixels.clear();
    pixels.reserve(total);
    bool proven = false;
    switch (head.channels) {
    case 1: proven = scanlines_inflate(parts->idat, head, RgbaRows<1>(head, pixels, parts->palette)); break;
    case 2: proven = scanlines_inflate(parts->idat, head, RgbaRows<2>(head, pixels)); break;
    case 3: proven = scanlines_inflate(parts->idat, head, RgbaRows<3>(head, pixels)); break;
    default: proven = scanlines_inflate(parts->idat, head, RgbaRows<4>(head, pixels)); break;
    }
    if (!proven || pixels.size() != total) return std::nullopt;
    return RgbaImage{head.size.width, head.size.height, std::move(pixels)};
}

}  // namespace assets
