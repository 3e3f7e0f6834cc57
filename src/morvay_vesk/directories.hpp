#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "persistence/paths.hpp"

// Where the run finds the game data and the mods.
namespace morvay_vesk {

// An existing entry that is a plain file, not a directory or a link; a probe
// that cannot be read counts as absent.
bool is_plain_file(const std::filesystem::path& path);

// The installation's base directory: the parent of a "bin" folder holding the
// program, else the program's folder or the working directory when it holds
// "data/INDEX", else `fixed_default`. A program path without a folder is
// taken to be in the working directory.
std::filesystem::path base_directory(const std::filesystem::path& executable,
                                     const std::filesystem::path& working_directory,
                                     const std::filesystem::path& fixed_default);

// The "--data" value as given, else the base's "data" when it holds
// "data/INDEX" or the program at "bin/morvay-vesk", else "../data" beside it.
std::filesystem::path data_directory(std::optional<std::string_view> given, const std::filesystem::path& base);

// The "--mods" value as given, else the per-user "mods" folder when it is a
// directory, else the base's "mods".
std::filesystem::path mods_directory(std::optional<std::string_view> given, const persistence::Paths& paths,
                                     const std::filesystem::path& base);

}  // namespace morvay_vesk
