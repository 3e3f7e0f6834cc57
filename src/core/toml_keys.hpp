#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Which key a line of a TOML text belongs to, for the parser's refusals:
// the parser says where it stopped but not what it was reading.
namespace core::toml {

// A top-level key/value pair: its key as written (table header and dotted
// parts, each unquoted) and the lines from its key to its value's end.
struct PairLines {
    std::vector<std::string> key;
    std::uint32_t first_line = 0;
    std::uint32_t last_line = 0;
};

// The pair whose lines hold `line` (counted from 1), found by a lenient scan
// that follows strings, comments, arrays and inline tables; nothing on a
// table header, a comment or a blank line.
std::optional<PairLines> pair_at_line(std::string_view text, std::uint32_t line);

}  // namespace core::toml
