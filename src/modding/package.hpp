#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "modding/manifest.hpp"

// A mod package folder: walked under fixed limits, its manifest checked, and
// every file's path and bytes hashed into the package's identity.
namespace modding {

// Limits of one package.
inline constexpr std::uint32_t max_package_depth = 16;  // directory levels below the root
inline constexpr std::uint64_t max_file_bytes = 64ull << 20;
inline constexpr std::uint64_t max_package_bytes = 256ull << 20;
inline constexpr std::size_t max_package_files = 10000;  // directories not counted

// Starts the content hash: the package format's name and a zero byte.
inline constexpr std::string_view hash_tag{"morvay-mod-package-v1\0", 22};

// A package that loaded: its canonical root, manifest and content hash (64
// lowercase hexadecimal digits).
struct InstalledMod {
    std::filesystem::path root;
    Manifest manifest;
    std::string hash;
};

// Loads the package folder at `folder`; the first failure is the error.
InstalledMod load_package(const std::filesystem::path& folder);

// The bytes of a regular file of the package at the canonical `root`, at
// most 64 MiB, through containment: no path or link may lead out of the root.
std::vector<std::uint8_t> read_package_file(const std::filesystem::path& root, std::string_view relative);

// The files of one walk: hash paths (components joined by "/", which is also
// the path to read them by) in the order found, and their listed sizes added.
struct FileList {
    std::vector<std::string> paths;
    std::uint64_t total = 0;
};

// Lists the directory `directory` (a hash path; empty for the root itself)
// into `list`, recursing into subdirectories one level deeper each.
void walk(const std::filesystem::path& root, const std::string& directory, FileList& list, std::uint32_t depth);

// Hash path order: components compared as byte strings, a path before the
// paths it is a prefix of ("a/b" < "a/b/c" < "a-b" < "a.txt").
bool hash_path_less(std::string_view a, std::string_view b);

}  // namespace modding
