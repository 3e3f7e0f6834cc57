/*
 * Serialises the test structures into the game's byte layouts by chaining ByteWriter calls. Each
 * bytes() method writes its fields in a fixed order. Optional header fields fall back to values
 * computed from the contents, so a test sets one of them only to make the file lie. The two
 * picture writers share picture_header. LevelFile builds its body first so that the header can
 * hold the finished length. PNG output goes through a libspng encoder context that encodes into
 * its own buffer, which is then copied out and freed.
 */
#include "synthetic/writers.hpp"

#include "assets/png.hpp"

#include <spng.h>

#include <memory>
#include <stdexcept>

namespace synthetic {

GamePalette::GamePalette() {
    for (std::size_t i = 0; i < colours.size(); ++i) {
        // Each component is reduced modulo 64, so all of them stay within 0 to 63. For example, i
        // = 100 gives {36, 25, 60} and i = 5 gives {5, 1, 35}.
        colours[i] = {static_cast<std::uint8_t>(i % 64), static_cast<std::uint8_t>((i / 4) % 64),
                      static_cast<std::uint8_t>((i * 7) % 64)};
    }
}

Bytes GamePalette::bytes() const {
    ByteWriter w;
    // Three bytes per colour in the array's order, so the 256 entries give 768 bytes.
    for (const auto& c : colours) w.u8(c[0]).u8(c[1]).u8(c[2]);
    return w.take();
}

Bytes picture_header(std::int32_t kind, std::int32_t width, std::int32_t height) {
    // Four bytes of kind, eight zero bytes, then width and height make the 20-byte header.
    return ByteWriter().i32(kind).zeros(8).i32(width).i32(height).take();
}

Bytes raw_picture(std::int32_t width, std::int32_t height, const std::vector<std::uint8_t>& indices) {
    return ByteWriter().bytes(picture_header(1, width, height)).bytes(indices).take();
}

PictureSpan span_at(std::int32_t x, std::int32_t y, std::vector<std::uint8_t> indices) {
    PictureSpan span;
    span.x = x;
    span.y = y;
    span.indices = std::move(indices);
    return span;
}

Bytes span_picture(std::int32_t width, std::int32_t height, const std::vector<PictureSpan>& spans, bool end_record) {
    ByteWriter w;
    w.bytes(picture_header(0, width, height));
    for (const auto& s : spans) {
        // Each span starts with a 16-byte head: x, y, marker and count. Setting count lets a test
        // write a count that disagrees with the indices that follow.
        w.i32(s.x).i32(s.y).i32(s.marker).i32(s.count.value_or(static_cast<std::int32_t>(s.indices.size())));
        w.bytes(s.indices);
    }
    // The end record has zero x, y and count, with marker -1.
    if (end_record) w.i32(0).i32(0).i32(-1).i32(0);
    return w.take();
}

Bytes LevelFile::bytes() const {
    ByteWriter body;
    for (const auto& c : cells) body.u16(c[0]).u16(c[1]);
    for (const auto& s : spawns) {
        body.i32(s.link).i32(s.enemy).i32(s.column).i32(s.row).u32(s.library).i32(s.difficulty);
    }
    body.bytes(trailing);
    // The three header fields take 12 bytes, so the default total covers the whole file. Each cell
    // adds 4 bytes, each spawn adds 24 and the trailing bytes add their own size. One spawn and no
    // trailing bytes give 12 + 4 × cells + 24.
    const auto length = static_cast<std::int32_t>(12 + body.data().size());
    return ByteWriter()
        .i32(total.value_or(length))
        .i32(spawn_offset.value_or(static_cast<std::int32_t>(assets::level_spawn_offset)))
        .i32(count.value_or(static_cast<std::int32_t>(spawns.size())))
        .bytes(body.data())
        .take();
}

Bytes EnemyRecord::bytes() const {
    ByteWriter w;
    Bytes name_bytes(name.begin(), name.end());
    // A name of assets::enemy_name_size bytes or longer is cut to that size and carries no zero
    // byte.
    name_bytes.resize(assets::enemy_name_size, 0);
    w.bytes(name_bytes);
    for (auto v : values) w.i32(v);
    // Tables are written one after another, each entry as a 16-bit value, then all x path points
    // followed by all y path points.
    for (const auto& table : guns) {
        for (auto v : table) w.i16(v);
    }
    for (auto v : path_x) w.i16(v);
    for (auto v : path_y) w.i16(v);
    return w.take();
}

Bytes enemy_library(const std::vector<EnemyRecord>& records) {
    ByteWriter w;
    for (const auto& r : records) w.bytes(r.bytes());
    return w.take();
}

Bytes tile_records(const std::vector<TileRecord>& records) {
    ByteWriter w;
    for (const auto& r : records) w.i32(r.destroyed).i16(r.health).i16(r.reward);
    return w.take();
}

Bytes DemoRecording::bytes() const {
    ByteWriter w;
    // The header is 12 bytes. The default count, frames.size() + 1, is narrowed to 16 bits.
    w.zeros(4).u16(sector).u16(wave).i16(count.value_or(static_cast<std::int16_t>(frames.size() + 1))).zeros(2);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const auto& f = frames[i];
        // Raw flag bytes replace the four flag fields only for the first flag_bytes.size() frames.
        // Later frames use their own fields. Every frame takes 12 bytes either way.
        if (i < flag_bytes.size()) {
            w.bytes(flag_bytes[i]);
        } else {
            w.u8(f.fire).u8(f.cycle).u8(f.bomb).u8(f.spare);
        }
        w.i16(f.x).i16(f.y).i16(f.bank).zeros(2);
    }
    return w.take();
}

namespace {
struct ContextFree {
    // The deleter frees the context even when check throws partway through encoding.
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

void check(int code) {
    // Any nonzero libspng code becomes a runtime_error that carries libspng's message.
    if (code != 0) throw std::runtime_error(spng_strerror(code));
}
}  // namespace

Bytes PngImage::bytes() const {
    std::unique_ptr<spng_ctx, ContextFree> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    // Encoding into a buffer lets spng_get_png_buffer hand back the finished file below.
    check(spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1));
    spng_ihdr ihdr{};
    ihdr.width = width;
    ihdr.height = height;
    ihdr.bit_depth = bit_depth;
    ihdr.color_type = color_type;
    ihdr.interlace_method = interlaced ? SPNG_INTERLACE_ADAM7 : SPNG_INTERLACE_NONE;
    check(spng_set_ihdr(ctx.get(), &ihdr));
    if (!plte.empty()) {
        spng_plte p{};
        p.n_entries = static_cast<std::uint32_t>(plte.size());
        for (std::size_t i = 0; i < plte.size(); ++i) {
            p.entries[i].red = plte[i][0];
            p.entries[i].green = plte[i][1];
            p.entries[i].blue = plte[i][2];
        }
        check(spng_set_plte(ctx.get(), &p));
    }
    if (!trns.empty()) {
        spng_trns t{};
        // Colour type 3 takes one alpha byte per palette entry. Grey and RGB take 16-bit samples
        // built from big-endian byte pairs: {0x01, 0x02} gives 0x0102. at() throws
        // std::out_of_range when trns has fewer bytes than needed.
        if (color_type == 3) {
            t.n_type3_entries = static_cast<std::uint32_t>(trns.size());
            for (std::size_t i = 0; i < trns.size(); ++i) t.type3_alpha[i] = trns[i];
        } else if (color_type == 0) {
            t.gray = static_cast<std::uint16_t>((trns.at(0) << 8) | trns.at(1));
        } else {
            t.red = static_cast<std::uint16_t>((trns.at(0) << 8) | trns.at(1));
            t.green = static_cast<std::uint16_t>((trns.at(2) << 8) | trns.at(3));
            t.blue = static_cast<std::uint16_t>((trns.at(4) << 8) | trns.at(5));
        }
        check(spng_set_trns(ctx.get(), &t));
    }
    // SPNG_FMT_PNG makes libspng take the data as already in the PNG's own row layout. Finalising
    // completes the file so the buffer can be taken.
    check(spng_encode_image(ctx.get(), data.data(), data.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE));
    std::size_t size = 0;
    int error = 0;
    void* buffer = spng_get_png_buffer(ctx.get(), &size, &error);
    check(error);
    // The buffer belongs to the caller once it has been taken, so it is copied into the result and
    // then released with free.
    Bytes out(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + size);
    std::free(buffer);
    return out;
}

Bytes rgba_png(std::uint32_t width, std::uint32_t height, const Bytes& rgba) {
    // Goes through assets::encode_png rather than PngImage.
    return assets::encode_png({width, height, rgba});
}

Bytes solid_png(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> rgba) {
    Bytes pixels;
    pixels.reserve(std::size_t{width} * height * 4);
    // The pixel count is computed in size_t so width × height cannot wrap in 32 bits. The four
    // colour bytes are repeated once per pixel.
    for (std::size_t i = 0; i < std::size_t{width} * height; ++i) pixels.insert(pixels.end(), rgba.begin(), rgba.end());
    return rgba_png(width, height, pixels);
}

PngImage bilevel_png(std::uint32_t width, std::uint32_t height) {
    PngImage png;
    png.width = width;
    png.height = height;
    png.color_type = 0;
    png.bit_depth = 1;
    // Rows are padded to whole bytes: width 10 needs 2 bytes per row. 0xAA is 10101010, so the
    // 1-bit samples alternate 1, 0 across each row, starting with 1 at column 0.
    png.data.assign(std::size_t{(width + 7) / 8} * height, 0xAA);
    return png;
}

}  // namespace synthetic
