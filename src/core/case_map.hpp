#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// Unicode letter case, from one table generated out of the Unicode Character
// Database (tools/case_table.cpp): the full mappings that hold in every
// language, so "ß" upper-cases to "SS" and "İ" lower-cases to "i" with a
// combining dot. Results never depend on the host's locale.
namespace core {

// What one character maps to: one to three characters.
struct CaseMapping {
    std::array<char32_t, 3> chars{};
    std::uint8_t count = 0;

    auto begin() const { return chars.begin(); }
    auto end() const { return chars.begin() + count; }
};

CaseMapping upper_mapping(char32_t c);
CaseMapping lower_mapping(char32_t c);

// The Cased and Case_Ignorable properties.
bool is_cased(char32_t c);
bool is_case_ignorable(char32_t c);

// The text with every character upper-cased (lower-cased). A capital sigma
// that ends a word lower-cases to the final form: a cased letter comes before
// it and none after it, case-ignorable characters skipped on both sides.
// Invalid UTF-8 sequences become U+FFFD.
std::string to_upper(std::string_view text);
std::string to_lower(std::string_view text);

}  // namespace core
