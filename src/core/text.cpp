/*
 * Validates, decodes, repairs and splits UTF-8 text, nearly all through decode_at, which reads one
 * character and yields either its code point or the length of the bad bytes. utf8_fault and
 * require_utf8 find the first bad sequence, utf8_lossy and next_code_point replace bad sequences,
 * and the trimming and splitting functions step character by character and test each with
 * is_white_space. append_utf8 and the ASCII case converters do not decode at all.
 */
#include "core/text.hpp"

#include <cstring>

#include <fmt/format.h>

#include "core/error.hpp"

namespace core {

namespace {

constexpr unsigned char byte_at(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

// Matches 10xxxxxx bytes, the only form a third or fourth byte may take.
constexpr bool continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// One step of decoding at `i`. On success: `length` bytes and the code point.
// On failure: `length` bytes form the maximal invalid subpart, and
// `incomplete` says the input ended before the sequence could be judged.
struct Step {
    bool ok = false;
    bool incomplete = false;
    std::size_t length = 1;
    char32_t code = 0;
};

// i must be below s.size(). Every result has a length of at least 1, so loops that add it always
// advance.
Step decode_at(std::string_view s, std::size_t i) {
    const unsigned char lead = byte_at(s, i);
    if (lead < 0x80) return {true, false, 1, lead};
    std::size_t need = 0;
    // Narrowing only the second byte rules out overlong forms (E0 needs A0 or above, F0 needs 90
    // or above), surrogates and values past U+10FFFF (F4 at most 8F).
    unsigned char low = 0x80, high = 0xBF;  // valid range of the second byte
    char32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 3;
        code = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 4;
        code = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        // C0, C1, F5 to FF and stray continuation bytes fail alone, as one-byte faults.
        return {false, false, 1, 0};
    }
    for (std::size_t k = 1; k < need; ++k) {
        if (i + k >= s.size()) return {false, true, k, 0};
        const unsigned char b = byte_at(s, i + k);
        const bool fits = k == 1 ? (b >= low && b <= high) : continuation(b);
        // The length stops before the byte that failed, so E2 82 41 is a two-byte fault and 41 is
        // then decoded by itself.
        if (!fits) return {false, false, k, 0};
        code = (code << 6) | (b & 0x3F);
    }
    return {true, false, need, code};
}

}  // namespace

std::string Utf8Fault::message() const {
    if (error_len) return fmt::format("invalid utf-8 sequence of {} bytes from index {}", *error_len, valid_up_to);
    return fmt::format("incomplete utf-8 byte sequence from index {}", valid_up_to);
}

std::optional<Utf8Fault> utf8_fault(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        // Eight ASCII bytes at a time: catalogs and settings are mostly ASCII.
        std::uint64_t eight = 0;
        // The fast path needs eight bytes left; a shorter tail or a word with any high bit set
        // goes through decode_at one character at a time.
        if (bytes.size() - i >= sizeof eight) {
            std::memcpy(&eight, bytes.data() + i, sizeof eight);
            if ((eight & 0x8080808080808080u) == 0) {
                i += sizeof eight;
                continue;
            }
        }
        const Step step = decode_at(bytes, i);
        if (!step.ok) {
            // valid_up_to is where the bad sequence starts; error_len stays empty when the input
            // ends mid-sequence, which message() reports as incomplete.
            Utf8Fault fault{i, std::nullopt};
            if (!step.incomplete) fault.error_len = step.length;
            return fault;
        }
        i += step.length;
    }
    return std::nullopt;
}

char32_t next_code_point(std::string_view bytes, std::size_t& at) {
    // at must be below bytes.size(); it moves past bad bytes too, so a loop on it never stalls.
    const Step step = decode_at(bytes, at);
    at += step.length;
    return step.ok ? step.code : char32_t{0xFFFD};
}

void require_utf8(std::string_view bytes) {
    if (const auto fault = utf8_fault(bytes)) throw Error(fault->message());
}

// Each maximal invalid subpart becomes one replacement sequence, so E2 82 41 turns into one
// replacement followed by "A".
std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const Step step = decode_at(bytes, i);
        if (step.ok) {
            out.append(bytes.substr(i, step.length));
        } else {
            out.append("\xEF\xBF\xBD");
        }
        i += step.length;
    }
    return out;
}

namespace {

// Length of the White_Space character at `i`, or 0 when it is not one.
std::size_t white_space_at(std::string_view text, std::size_t i) {
    const Step step = decode_at(text, i);
    return step.ok && is_white_space(step.code) ? step.length : 0;
}

// Length of the character at `i` (1 for a stray byte).
std::size_t char_length_at(std::string_view text, std::size_t i) { return decode_at(text, i).length; }

}  // namespace

std::string_view trim_white_space(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t n = white_space_at(text, begin);
        if (n == 0) break;
        begin += n;
    }
    // Scan forward, remembering where the last non-space character ended.
    std::size_t end = begin;
    std::size_t i = begin;
    while (i < text.size()) {
        const std::size_t n = white_space_at(text, i);
        if (n == 0) {
            // A stray byte counts as non-space and is kept inside the result.
            i += char_length_at(text, i);
            end = i;
        } else {
            i += n;
        }
    }
    return text.substr(begin, end - begin);
}

std::vector<std::string_view> split_white_space(std::string_view text) {
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    std::size_t start = std::string_view::npos;
    while (i < text.size()) {
        const std::size_t n = white_space_at(text, i);
        if (n == 0) {
            if (start == std::string_view::npos) start = i;
            i += char_length_at(text, i);
        } else {
            // A run of white space of any length ends at most one field, so no field is empty;
            // empty or all-space text gives an empty vector.
            if (start != std::string_view::npos) fields.push_back(text.substr(start, i - start));
            start = std::string_view::npos;
            i += n;
        }
    }
    if (start != std::string_view::npos) fields.push_back(text.substr(start));
    return fields;
}

// The length follows from the value alone: U+00E9 takes two bytes, 0xC0 | 3 and 0x80 | 0x29, that
// is C3 A9.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string ascii_upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // Only ASCII letters change; every byte of a multibyte UTF-8 character is 0x80 or above
        // and passes through untouched.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace core
