#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// Writers of synthetic mod packages: a folder with a manifest and a content
// pack, then any files, sizes, directories and links a test needs.
namespace synthetic {

// The four required manifest keys, then `extra` (more lines of TOML) as given:
//   id = "{id}"\nname = "{name}"\nversion = "{version}"\napi_version = 1\n
std::string mod_manifest(std::string_view id, std::string_view name, std::string_view version = "1.0.0",
                         std::string_view extra = {});

class ModPackage {
public:
    // Creates `folder` with "mod.toml" (mod_manifest of `id`, named `id`) and
    // "content.json" holding "{}".
    ModPackage(std::filesystem::path folder, std::string_view id, std::string_view version = "1.0.0");

    const std::filesystem::path& folder() const { return folder_; }

    // Replaces "mod.toml".
    ModPackage& manifest(std::string_view text);
    // A file at the package path (slashes), its directories made as needed.
    ModPackage& file(std::string_view relative, std::string_view bytes);
    // A sparse file of `size` bytes: large sizes without disk or time.
    ModPackage& sparse(std::string_view relative, std::uint64_t size);
    // An empty directory, with its parents.
    ModPackage& directory(std::string_view relative);
    // A symbolic link at `relative` pointing to `target`, as given.
    ModPackage& link(std::string_view relative, const std::filesystem::path& target);
    // Removes a file or an empty directory.
    ModPackage& remove(std::string_view relative);

private:
    std::filesystem::path folder_;
};

}  // namespace synthetic
