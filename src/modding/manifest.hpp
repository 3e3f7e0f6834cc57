#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// The manifest "mod.toml" at the root of every mod package: what the package
// is, what it needs and where its content and scripts are.
namespace modding {

inline constexpr std::string_view manifest_file = "mod.toml";

// The mod API version this game provides.
inline constexpr std::uint32_t api_version = 1;

// Manifest limits.
inline constexpr std::size_t max_manifest_bytes = 65536;
inline constexpr std::size_t max_name_bytes = 128;
inline constexpr std::size_t max_description_bytes = 4096;
// A pin keeps the version text, and pins allow no more.
inline constexpr std::size_t max_version_bytes = 128;
inline constexpr std::size_t max_dependencies = 128;  // and as many conflicts
inline constexpr std::size_t max_scripts = 64;
inline constexpr std::size_t max_namespace_bytes = 64;
inline constexpr std::size_t max_package_path_bytes = 512;

// The default of `content`: "content.json" at the package root.
constexpr std::string_view content_file() { return "content.json"; }

struct Manifest {
    std::string id;       // the mod's namespace
    std::string name;     // display name, untrimmed
    std::string version;  // a semantic version, as written
    std::uint32_t api_version = 0;
    std::string description;
    std::map<std::string, std::string> dependencies;  // mod id -> version requirement, as written
    std::vector<std::string> conflicts;                // document order
    std::string content{content_file()};
    std::vector<std::string> scripts;  // package paths, document order

    friend bool operator==(const Manifest&, const Manifest&) = default;
};

// The id rule: 1 to 64 bytes of a-z, 0-9, "_" and "-", and not "base".
bool valid_namespace(std::string_view id);

// Nothing when `path` is a package path (1 to 512 bytes, relative, plain
// names; "/" and "\" both separate), else "package paths must be relative and
// may not contain parent traversal: {path}".
void relative_path(std::string_view path);

// The manifest held by the bytes of a "mod.toml", with every check that needs
// no files: size, UTF-8, the TOML document and its keys, the id, name,
// description, version, dependencies and conflicts, in this order.
Manifest parse_manifest(std::string_view bytes);

// Reads "mod.toml" from the package at the canonical `root`, parses it and
// checks that its content pack and scripts lie inside the package; the first
// failed check is the error.
Manifest read_manifest(const std::filesystem::path& root);

}  // namespace modding
