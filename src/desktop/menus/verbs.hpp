#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/host/host.hpp"

// What the rows, choosing and adjusting share among themselves: the labels
// of settings, the choices that take more than a line, and the cut of long
// lines. Only src/desktop/menus/ includes this.
namespace desktop {

// Rows shared by the verbs: the first installed mod's row on the Mods
// screen, and the difficulty row of a pilot form that creates a pilot.
inline constexpr std::size_t first_mod_row = 2;
inline constexpr std::size_t form_difficulty_row = 3;

// "Training", "Rookie", "Veteran", "Elite" for 0..3; any other value as its
// number.
inline constexpr std::uint32_t difficulty_count = 4;
std::string difficulty_name(std::uint32_t difficulty);

// The action of the selected row, without the sounds of `Host::choose`;
// false only for Quit.
bool activate(Host& host);

// Enables or disables one installed mod in the requested order (a choice on
// the Mods screen).
void toggle_mod(Host& host, const std::string& id);

// Imports the selected game save into the lowest free slot (a choice on the
// ImportLegacy screen).
void import_selected_save(Host& host);

// The rows of the Diagnostics page: each line cut into pieces of at most
// `piece` Unicode scalar values, without word breaks; an empty line gives no
// piece. Invalid UTF-8 is kept as it is, each maximal invalid sequence
// counting as one.
inline constexpr std::size_t diagnostics_row_length = 52;
std::vector<std::string> cut_lines(const std::vector<std::string>& lines, std::size_t piece);

// Texts in the debug form of the Diagnostics page: quoted, with `"` and `\`
// escaped, line feed, carriage return and tab as \n, \r, \t and other
// control characters as \u{hex}.
std::string debug_quoted(std::string_view text);

}  // namespace desktop
