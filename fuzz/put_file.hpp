#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

// Writes `bytes` to `path` without a stream's buffer, where a file can be
// made: targets that build folders from their input make many small files,
// the input may have put a file or a link where a folder would be, or a
// pipe where the file would be.
inline void put_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) return;
    [[maybe_unused]] const auto written = ::write(fd, bytes.data(), bytes.size());
    ::close(fd);
}

inline void put_file(const std::filesystem::path& path, std::string_view text) {
    put_file(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}
