#pragma once

#include "synthetic/font_file.hpp"

// The demo's two fonts, drawn by code: every character from space to "~",
// with real lower case, sized for the menus' rows.
namespace synthetic {

// The body font, 7 pixels high: capitals and digits 6 rows tall, lower case
// 4 rows with one row below the line for descenders, so a label at +2 sits
// centred in a list row's 10-pixel fill and lines 8 apart stay apart.
// Proportional, mostly 4 wide; the space is absent and 3 wide.
FontFile body_font();

// The title font, 9 pixels high: bold capitals and digits 8 rows tall with
// two-pixel stems, centred in the 15-pixel rows of the main menu and the
// hangar; lower case and the rarer signs are the body font's shapes
// stretched to its height. The space is absent and 4 wide.
FontFile title_font();

}  // namespace synthetic
