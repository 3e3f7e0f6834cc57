/*
 * Builds a mod package folder on disk for tests. The constructor makes the folder and writes a
 * default manifest and an empty content pack. Each builder method then writes, sizes, links or
 * removes one path under folder_ and returns the package, so calls chain. A later call on the same
 * path replaces or removes what an earlier one wrote.
 */
#include "synthetic/mod_package.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include <stdexcept>

#include "synthetic/bytes.hpp"
#include "synthetic/game_data.hpp"

namespace synthetic {

std::string mod_manifest(std::string_view id, std::string_view name, std::string_view version, std::string_view extra) {
    // `extra` follows the final newline unchanged, so with the default empty `extra` the text ends
    // in "api_version = 1\n".
    return fmt::format("id = \"{}\"\nname = \"{}\"\nversion = \"{}\"\napi_version = 1\n{}", id, name, version, extra);
}

ModPackage::ModPackage(std::filesystem::path folder, std::string_view id, std::string_view version)
    : folder_(std::move(folder)) {
    // create_directories does nothing and raises no error when the folder already exists, so a
    // package can be rebuilt over an old one.
    std::filesystem::create_directories(folder_);
    manifest(mod_manifest(id, id, version));
    file("content.json", "{}");
}

ModPackage& ModPackage::manifest(std::string_view text) { return file("mod.toml", text); }

ModPackage& ModPackage::file(std::string_view relative, std::string_view bytes) {
    write_file(folder_ / relative, to_bytes(bytes));
    return *this;
}

ModPackage& ModPackage::sparse(std::string_view relative, std::uint64_t size) {
    const auto path = folder_ / relative;
    std::filesystem::create_directories(path.parent_path());
    // O_TRUNC empties an existing file first, so ftruncate then extends it with a hole and no data
    // blocks are written.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + path.string());
    // The descriptor is closed before the size check, so a failed ftruncate does not leave it open
    // when the exception is thrown.
    const bool sized = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    ::close(fd);
    if (!sized) throw std::runtime_error("cannot size " + path.string());
    return *this;
}

ModPackage& ModPackage::directory(std::string_view relative) {
    std::filesystem::create_directories(folder_ / relative);
    return *this;
}

ModPackage& ModPackage::link(std::string_view relative, const std::filesystem::path& target) {
    const auto path = folder_ / relative;
    std::filesystem::create_directories(path.parent_path());
    // The target is stored exactly as passed and is not joined to folder_, so a relative target
    // resolves from the link's own directory.
    std::filesystem::create_symlink(target, path);
    return *this;
}

ModPackage& ModPackage::remove(std::string_view relative) {
    // std::filesystem::remove returns false without throwing when nothing exists at the path, but
    // throws for a non-empty directory.
    std::filesystem::remove(folder_ / relative);
    return *this;
}

}  // namespace synthetic
