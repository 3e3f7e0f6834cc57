#pragma once

// Simple one-to-one letter case mappings for the Latin, Greek and Cyrillic
// alphabets. Letters whose mapping would need several characters, and
// letters of other scripts, are left as they are; the tables are fixed so
// that results never depend on the host's locale data.
namespace rhai::packages {

char32_t upper_case(char32_t c);
char32_t lower_case(char32_t c);

}  // namespace rhai::packages
