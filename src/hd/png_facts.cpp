/*
 * Reads and checks HD PNG files under the pack directory, with a size cap that holds even if a
 * file grows while it is read. HdAssets::png keeps a PngInfo per path (hash, byte count, pixel
 * size, modification time). A later call reuses that entry while the file's size and time still
 * match, and otherwise reads and hashes the file again. Every read goes into the one png_bytes
 * buffer.
 */
#include <sys/stat.h>

#include <cerrno>

#include "assets/contained.hpp"
#include "assets/png.hpp"
#include "core/error.hpp"
#include "core/read_file.hpp"
#include "hd/hd_assets.hpp"

namespace hd {

std::vector<std::uint8_t> bounded_read(const std::filesystem::path& path, std::uint64_t limit) {
    std::vector<std::uint8_t> bytes;
    bounded_read_into(path, bytes, limit);
    return bytes;
}

void bounded_read_into(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes, std::uint64_t limit) {
    core::read_file_into(
        path, bytes,
        [limit](std::uint64_t size) {
            if (size > limit) throw core::Error::format("file exceeds {} byte limit", limit);
        },
        limit + 1);
    // The size check inside the read only sees the size at the start, so a file that grew during
    // the read is caught here.
    if (bytes.size() > limit) throw core::Error::format("file grew beyond {} byte limit", limit);
}

FileMetadata file_metadata(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) throw core::Error(core::system_message(errno));
    // A negative st_size counts as 0, and the time keeps its nanoseconds so that a quick rewrite
    // still differs.
    return {static_cast<std::uint64_t>(info.st_size < 0 ? 0 : info.st_size),
            {info.st_mtim.tv_sec, info.st_mtim.tv_nsec}};
}

ResolvedPng HdAssets::png(std::string_view file) {
    bool read = false;
    return png(file, read);
}

ResolvedPng HdAssets::png(std::string_view file, bool& read) {
    read = false;
    auto path = assets::contained(pack_dir, file);
    const FileMetadata metadata = file_metadata(path);
    // This is checked before the cache lookup, so a file that has grown too big throws even if its
    // entry is cached.
    if (metadata.size > max_png_bytes) throw core::Error("HD PNG exceeds 32 MiB");
    if (const auto known = png_info.find(path); known != png_info.end()) {
        const PngInfo& info = known->second;
        // On a hit the file is not opened and `read` stays false.
        if (info.bytes == metadata.size && info.modified == metadata.modified) return {std::move(path), info};
    }

    bounded_read_into(path, png_bytes, max_png_bytes);
    if (!assets::has_png_signature(png_bytes)) throw core::Error("HD artwork must be PNG");
    const auto size = assets::png_size(png_bytes);
    if (size.width == 0 || size.height == 0 || size.width > assets::png_max_side ||
        size.height > assets::png_max_side || std::uint64_t{size.width} * size.height > max_png_pixels) {
        throw core::Error("HD PNG exceeds pixel limit");
    }
    PngInfo info{core::sha256(png_bytes), png_bytes.size(), size.width, size.height, metadata.modified};
    png_info.insert_or_assign(path, info);
    read = true;
    return {std::move(path), std::move(info)};
}

}  // namespace hd
