/*
 * Reads a whole regular file under a size cap; it checks the file's kind with stat before opening
 * it, then checks the size both as the reader reports it and after the read.
 */
#include "persistence/bounded_read.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "core/error.hpp"
#include "core/read_file.hpp"

namespace persistence {

std::vector<std::uint8_t> read_bounded(const std::filesystem::path& path, std::uint64_t max_bytes,
                                       std::string_view too_large) {
    // Opening a pipe or a device could block or never end: look first.
    struct stat info {};
    // The stat failure keeps its own errno, while a directory and any other non-regular kind are
    // turned into EISDIR and EINVAL.
    if (::stat(path.c_str(), &info) != 0) throw core::Error(core::system_message(errno));
    if (S_ISDIR(info.st_mode)) throw core::Error(core::system_message(EISDIR));
    if (!S_ISREG(info.st_mode)) throw core::Error(core::system_message(EINVAL));
    auto bytes = core::read_file(path, [&](std::uint64_t size) {
        if (size > max_bytes) throw core::Error(std::string(too_large));
    });
    // Checked again after the read because the file may have grown since its size was reported.
    if (bytes.size() > max_bytes) throw core::Error(std::string(too_large));
    return bytes;
}

}  // namespace persistence
