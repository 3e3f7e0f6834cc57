#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.hpp"

// Whole-file reads whose failures carry the operating system's own message
// ("No such file or directory") and nothing else, so callers add context.
//
// Every reader of an outside file opens it here: a pipe, a socket or a device
// in place of a file would block the program or never end, so anything but a
// regular file is refused before a byte is read ("Is a directory" for a
// directory, "Invalid argument" for the rest).
namespace core {

// The operating system's text for an errno value.
std::string system_message(int error_number);

// Owns an open file descriptor (negative: none) and closes it.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&&) = delete;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Gives the descriptor up without closing it, so a caller can close it
    // and see the error.
    int release() noexcept { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// A regular file open for reading, with the size it reported when opened.
struct RegularFile {
    FileDescriptor fd;
    std::uint64_t size = 0;
};

// Opens `path` (links followed) for reading without waiting on it, and
// refuses it unless the opened file is a regular file.
RegularFile open_regular(const std::filesystem::path& path);

// Reads the whole regular file. `check_size`, when given, sees the size the
// file reports once it is open and before any byte is read or allocated; it
// may throw to refuse the file. No more than `max_bytes` are read: a caller
// that bounds a file reads one byte past its limit to notice a file that grew.
std::vector<std::uint8_t> read_file(const std::filesystem::path& path,
                                    const std::function<void(std::uint64_t)>& check_size = {},
                                    std::uint64_t max_bytes = UINT64_MAX);

// The same into `bytes`, whose memory serves again: a large file read after
// another needs no fresh pages. What it held is replaced; after a failure
// it holds some of the file.
void read_file_into(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes,
                    const std::function<void(std::uint64_t)>& check_size = {}, std::uint64_t max_bytes = UINT64_MAX);

std::string read_text_file(const std::filesystem::path& path);

// A whole regular file of at most `max_bytes`. A larger one is refused with
// `too_large` from its reported size, before anything is read, and so is one
// that grows past the limit while it is read.
std::vector<std::uint8_t> read_bounded(const std::filesystem::path& path, std::uint64_t max_bytes,
                                       std::string_view too_large);
std::string read_bounded_text(const std::filesystem::path& path, std::uint64_t max_bytes,
                              std::string_view too_large);

}  // namespace core
