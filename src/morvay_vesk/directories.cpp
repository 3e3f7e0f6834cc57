/*
 * Resolves the installation's base, game data and mods directories by probing for marker files,
 * falling back to fixed or relative paths when the probes fail.
 */
#include "morvay_vesk/directories.hpp"

#include <system_error>

namespace morvay_vesk {

namespace {
constexpr std::string_view catalog_probe = "data/INDEX";
constexpr std::string_view installed_program = "bin/morvay-vesk";
}  // namespace

bool is_plain_file(const std::filesystem::path& path) {
    std::error_code error;
    // symlink_status does not follow links, so a linked marker does not count. A missing or
    // unreadable path fails either the error check or the type check.
    return std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::regular && !error;
}

std::filesystem::path base_directory(const std::filesystem::path& executable,
                                     const std::filesystem::path& working_directory,
                                     const std::filesystem::path& fixed_default) {
    const std::filesystem::path folder = executable.has_parent_path() ? executable.parent_path() : working_directory;
    // A program at /opt/game/bin/morvay-vesk gives /opt/game without any probe; a bare relative
    // "bin" with no parent is returned as it is.
    if (folder.filename() == "bin") return folder.has_parent_path() ? folder.parent_path() : folder;
    if (is_plain_file(folder / catalog_probe)) return folder;
    if (is_plain_file(working_directory / catalog_probe)) return working_directory;
    return fixed_default;
}

std::filesystem::path data_directory(std::optional<std::string_view> given, const std::filesystem::path& base) {
    if (given) return std::filesystem::path(*given);
    if (is_plain_file(base / catalog_probe) || is_plain_file(base / installed_program)) return base / "data";
    // This is not resolved: with base /opt/game it yields /opt/game/../data.
    return base / "../data";
}

std::filesystem::path mods_directory(std::optional<std::string_view> given, const persistence::Paths& paths,
                                     const std::filesystem::path& base) {
    if (given) return std::filesystem::path(*given);
    std::error_code error;
    // Through the error code, an unreadable per-user folder counts as missing and falls back to
    // the base's mods.
    if (std::filesystem::is_directory(paths.mods(), error)) return paths.mods();
    return base / "mods";
}

}  // namespace morvay_vesk
