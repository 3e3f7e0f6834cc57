/*
 * Builds pilot save files byte for byte. plain_header and plain_records lay the fields out in file
 * order, and bytes() passes each one through scramble_legacy separately before joining them.
 */
#include "synthetic/legacy_save.hpp"

#include <algorithm>

#include "persistence/legacy_save.hpp"

namespace synthetic {

namespace {

namespace layout = persistence::legacy_save;

void fixed_text(ByteWriter& out, const Bytes& text, std::size_t size) {
    Bytes field(size, 0);
    // Text longer than the field is cut with no terminator; "Ace" in a 20-byte field becomes 3
    // bytes followed by 17 zeros.
    std::copy_n(text.begin(), std::min(size, text.size()), field.begin());
    out.bytes(field);
}

}  // namespace

Bytes scramble_legacy(const Bytes& plain) {
    Bytes out;
    out.reserve(plain.size());
    std::size_t k = layout::first_key_index;
    std::uint8_t previous = layout::initial_previous;
    for (const std::uint8_t p : plain) {
        // Each output byte is the input plus the current key byte plus the previous output byte,
        // modulo 256, so every byte depends on all the bytes before it.
        const auto c = static_cast<std::uint8_t>(p + layout::key[k] + previous);
        out.push_back(c);
        previous = c;
        k = (k + 1) % layout::key.size();
    }
    return out;
}

Bytes LegacySave::plain_header() const {
    ByteWriter out;
    fixed_text(out, name, layout::header::name_size);
    fixed_text(out, callsign, layout::header::callsign_size);
    out.i32(portrait).i32(credits).i32(selected).u32(sector);
    for (const std::uint32_t wave : waves) out.u32(wave);
    out.i32(item_count.value_or(static_cast<std::int32_t>(records.size())));
    for (const std::uint32_t difficulty : difficulties) out.u32(difficulty);
    out.u32(training).u32(training_completed);
    return out.take();
}

Bytes LegacySave::plain_records() const {
    ByteWriter out;
    for (const LegacyItemRecord& record : records) {
        // Each record takes 24 bytes: the first 8 unread bytes, count, object, the next 4 unread
        // bytes, then equipped.
        out.bytes(std::span(record.unread).first(8)).i32(record.count).i32(record.object);
        out.bytes(std::span(record.unread).subspan(8, 4)).u32(record.equipped);
    }
    return out.take();
}

Bytes LegacySave::bytes() const {
    // The records start a fresh scramble instead of continuing the header's chain of previous
    // bytes.
    Bytes file = scramble_legacy(plain_header());
    const Bytes body = scramble_legacy(plain_records());
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

}  // namespace synthetic
