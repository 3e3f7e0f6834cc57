/*
 * Maps single code points to upper or lower case using fixed ranges and offsets. It checks ASCII
 * first, then Latin-1, the Latin Extended-A pairs, Greek and Cyrillic. A code point outside every
 * listed range comes back unchanged.
 */
#include "rhai/packages/case_map.hpp"

namespace rhai::packages {
namespace {

// Blocks where upper and lower case letters alternate.
bool alternating_upper(char32_t c) {
    // In these blocks the even code point is the capital, so 0x100 is upper and 0x101 lower; in
    // the second group of ranges the odd one is.
    if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c % 2 == 0;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return c % 2 == 1;
    return false;
}

bool alternating_lower(char32_t c) {
    if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c % 2 == 1;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return c % 2 == 0;
    return false;
}

}  // namespace

char32_t upper_case(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 0x20;
    if (c < 0x80) return c;
    // Latin-1 small letters sit 0x20 above their capitals; 0xF7 is the division sign and has no
    // case.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
    // Micro sign and y with diaeresis have capitals outside Latin-1, so they map by table.
    if (c == 0xB5) return 0x39C;
    if (c == 0xFF) return 0x178;
    if (alternating_lower(c)) return c - 1;
    if (c == 0x131) return 'I';
    if (c == 0x17F) return 'S';
    // Greek small letters sit 0x20 above the capitals; final sigma 0x3C2 is handled apart because
    // 0x3A2 is unassigned.
    if ((c >= 0x3B1 && c <= 0x3C1) || (c >= 0x3C3 && c <= 0x3CB)) return c - 0x20;
    if (c == 0x3C2) return 0x3A3;
    if (c == 0x3AC) return 0x386;
    if (c >= 0x3AD && c <= 0x3AF) return c - 0x25;
    if (c == 0x3CC) return 0x38C;
    if (c == 0x3CD || c == 0x3CE) return c - 0x3F;
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;
    // These Cyrillic letters sit 0x50 above their capitals in 0x400 to 0x40F, which lower_case
    // undoes.
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    return c;
}

char32_t lower_case(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 0x20;
    if (c < 0x80) return c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
    if (c == 0x178) return 0xFF;
    if (alternating_upper(c)) return c + 1;
    if ((c >= 0x391 && c <= 0x3A1) || (c >= 0x3A3 && c <= 0x3AB)) return c + 0x20;
    if (c == 0x386) return 0x3AC;
    if (c >= 0x388 && c <= 0x38A) return c + 0x25;
    if (c == 0x38C) return 0x3CC;
    if (c == 0x38E || c == 0x38F) return c + 0x3F;
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    return c;
}

}  // namespace rhai::packages
