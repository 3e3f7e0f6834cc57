#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"

// UTF-8 checks and Unicode White_Space handling for text read from files.
// Strings hold UTF-8 bytes; the functions below never read past the view.
namespace core {

// Where UTF-8 decoding stops: the length of the valid prefix, and the length
// of the invalid sequence there (empty when the input ends inside a sequence
// that could still be completed).
struct Utf8Fault {
    std::size_t valid_up_to = 0;
    std::optional<std::size_t> error_len;

    // "invalid utf-8 sequence of {n} bytes from index {i}" or
    // "incomplete utf-8 byte sequence from index {i}".
    std::string message() const;
};

// The first fault of `bytes`, or none when they are valid UTF-8.
std::optional<Utf8Fault> utf8_fault(std::string_view bytes);

inline bool is_utf8(std::string_view bytes) { return !utf8_fault(bytes); }

// Throws core::Error with the fault's message unless `bytes` are valid UTF-8.
void require_utf8(std::string_view bytes);

// The code point starting at byte `at`, moving `at` past it; a maximal
// invalid subsequence reads as one U+FFFD, as in `utf8_lossy`. `at` must be
// below the size.
char32_t next_code_point(std::string_view bytes, std::size_t& at);

// Appends the UTF-8 form of a code point (at most U+10FFFF; surrogates are
// not checked).
void append_utf8(std::string& out, char32_t c);

// Valid UTF-8 with every maximal invalid subsequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// The Unicode White_Space property: U+0009..U+000D, U+0020, U+0085, U+00A0,
// U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
constexpr bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// `text` (valid UTF-8) without White_Space at either end.
std::string_view trim_white_space(std::string_view text);

// The non-empty runs of `text` (valid UTF-8) between White_Space characters.
std::vector<std::string_view> split_white_space(std::string_view text);

// ASCII letters a-z upper-cased; every other byte unchanged.
std::string ascii_upper(std::string_view text);
// ASCII letters A-Z lower-cased; every other byte unchanged.
std::string ascii_lower(std::string_view text);

}  // namespace core
