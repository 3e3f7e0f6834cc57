/*
 * Turns the test sources of the tree into fuzz seeds and makes fixed byte strings for targets that
 * read any bytes. source_literals runs a small lexer over one file: it skips comments, character
 * literals and digit separators, decodes the escapes of ordinary literals, keeps raw literals
 * verbatim, and joins literals that only space or comments separate, as the compiler would.
 * test_literals applies it to every C++ file of one tests folder. add_starting_with keeps the
 * literals that look like a given format, and add_byte_strings makes twelve pseudo-random strings
 * per salt.
 */
#include "seeds.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fuzz_seeds {

namespace {

namespace fs = std::filesystem;

// Reads the file as raw bytes; the runtime_error it throws on failure reaches main, which prints
// it and exits with 1.
std::string read_source(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The -1 for a non-digit is what stops the hex loops below.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Encodes a code point in one to four UTF-8 bytes; for example 0xE9 gives 0xC3 (0xC0 | 3) then
// 0xA9 (0x80 | 0x29).
void append_utf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Reads the body of an ordinary literal from just after its opening quote
// to just after its closing one.
std::string ordinary_literal(std::string_view text, std::size_t& at) {
    std::string out;
    while (at < text.size() && text[at] != '"') {
        char c = text[at++];
        // A backslash as the text's last character is kept as it stands.
        if (c != '\\' || at >= text.size()) {
            out += c;
            continue;
        }
        c = text[at++];
        switch (c) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'a': out += '\a'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'v': out += '\v'; break;
        case 'x': {
            unsigned value = 0;
            while (at < text.size() && hex_digit(text[at]) >= 0) value = value * 16 + hex_digit(text[at++]);
            out += static_cast<char>(value);
            break;
        }
        case 'u':
        case 'U': {
            std::uint32_t value = 0;
            for (int n = c == 'u' ? 4 : 8; n > 0 && at < text.size() && hex_digit(text[at]) >= 0; --n) {
                value = value * 16 + static_cast<std::uint32_t>(hex_digit(text[at++]));
            }
            append_utf8(out, value);
            break;
        }
        default:
            // Octal takes up to three digits: "\101" gives 65, 'A'.
            if (c >= '0' && c <= '7') {
                unsigned value = static_cast<unsigned>(c - '0');
                for (int n = 1; n < 3 && at < text.size() && text[at] >= '0' && text[at] <= '7'; ++n) {
                    value = value * 8 + static_cast<unsigned>(text[at++] - '0');
                }
                out += static_cast<char>(value);
            } else {
                out += c;  // \" \' \\ \?
            }
        }
    }
    // Steps over the closing quote; for an unterminated literal this leaves at one past the end,
    // which ends the caller's loop.
    ++at;
    return out;
}

// Reads a raw literal from just after R" to just after its closing quote.
std::string raw_literal(std::string_view text, std::size_t& at) {
    const std::size_t open = text.find('(', at);
    if (open == std::string_view::npos) {
        at = text.size();
        return {};
    }
    // The delimiter between R" and the parenthesis is part of the closing sequence, so R"x(a)"b)x"
    // reads as a)"b.
    const std::string close = ")" + std::string(text.substr(at, open - at)) + "\"";
    const std::size_t end = text.find(close, open + 1);
    // A raw literal that never closes runs to the end of the text.
    const std::size_t stop = end == std::string_view::npos ? text.size() : end;
    std::string out(text.substr(open + 1, stop - open - 1));
    at = stop == text.size() ? stop : stop + close.size();
    return out;
}

bool identifier_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

}  // namespace

std::vector<std::string> source_literals(std::string_view relative) {
    const std::string text = read_source(fs::path(MV_SOURCE_DIR) / relative);
    std::vector<std::string> literals;
    bool joinable = false;  // only space and comments since the last literal
    std::size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        // std::min turns the npos of a last line without a newline into the text's end.
        if (text.compare(at, 2, "//") == 0) {
            at = std::min(text.find('\n', at), text.size());
        } else if (text.compare(at, 2, "/*") == 0) {
            const std::size_t end = text.find("*/", at + 2);
            at = end == std::string::npos ? text.size() : end + 2;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++at;
        } else if (c == '"' || text.compare(at, 2, "R\"") == 0 || text.compare(at, 3, "u8\"") == 0 ||
                   text.compare(at, 4, "u8R\"") == 0) {
            if (at > 0 && identifier_char(text[at - 1])) {  // the tail of a name, not a prefix
                ++at;
                joinable = false;
                continue;
            }
            // After u8 is skipped, an R marks a raw literal; the opening R" is two characters and
            // a plain quote one.
            if (text[at] == 'u') at += 2;
            const bool raw = text[at] == 'R';
            at += raw ? 2 : 1;
            std::string literal = raw ? raw_literal(text, at) : ordinary_literal(text, at);
            // "ab" "cd", with only space or comments between, becomes the one literal "abcd".
            if (joinable) {
                literals.back() += literal;
            } else {
                literals.push_back(std::move(literal));
            }
            joinable = true;
        } else if (c == '\'') {
            // A digit separator inside a number, or a character literal.
            ++at;
            // A quote after a hex digit, as in 1'000 or 0xFF'FF, is a digit separator; otherwise
            // the escapes of a character literal are stepped over two characters at a time.
            if (at >= 2 && std::isxdigit(static_cast<unsigned char>(text[at - 2]))) continue;
            while (at < text.size() && text[at] != '\'') at += text[at] == '\\' ? 2 : 1;
            ++at;
            joinable = false;
        } else {
            ++at;
            joinable = false;
        }
    }
    return literals;
}

std::vector<std::string> test_literals(std::string_view folder) {
    std::vector<fs::path> files;
    // Only the folder itself is read, not its subfolders, and the sort keeps the order of the
    // literals the same on every run.
    for (const auto& entry : fs::directory_iterator(fs::path(MV_SOURCE_DIR) / "tests" / folder)) {
        if (entry.path().extension() == ".cpp" || entry.path().extension() == ".hpp") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    std::vector<std::string> all;
    for (const auto& file : files) {
        // The path is made relative because source_literals prefixes the source directory again.
        auto literals = source_literals(fs::relative(file, MV_SOURCE_DIR).generic_string());
        std::move(literals.begin(), literals.end(), std::back_inserter(all));
    }
    return all;
}

void add_starting_with(Seeds& seeds, const std::vector<std::string>& literals, std::string_view firsts) {
    for (const auto& literal : literals) {
        // Leading space is skipped before the check, and literals that are empty or all space are
        // never added.
        const std::size_t first = literal.find_first_not_of(" \t\r\n");
        if (first != std::string::npos && firsts.find(literal[first]) != std::string_view::npos) seeds.add(literal);
    }
}

void add_byte_strings(Seeds& seeds, std::uint32_t salt) {
    // Four sizes, 8 to 512 bytes, with three variants each, give twelve strings; each byte is the
    // top byte of the state after one xorshift32 step, and targets pass different salts so their
    // strings differ.
    std::uint32_t state = 0x9E3779B9u ^ salt;
    for (const std::size_t size : {8, 32, 128, 512}) {
        for (int variant = 0; variant < 3; ++variant) {
            std::vector<std::uint8_t> bytes(size);
            for (std::uint8_t& byte : bytes) {
                // xorshift32: fixed, so a clone writes the same seeds.
                state ^= state << 13;
                state ^= state >> 17;
                state ^= state << 5;
                byte = static_cast<std::uint8_t>(state >> 24);
            }
            seeds.add(bytes);
        }
    }
}

}  // namespace fuzz_seeds
