#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/error.hpp"

// Whole-file reads whose failures carry the operating system's own message
// ("No such file or directory") and nothing else, so callers add context.
namespace core {

// The operating system's text for an errno value.
std::string system_message(int error_number);

// Owns an open file descriptor (negative: none) and closes it.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Gives the descriptor up without closing it, so a caller can close it
    // and see the error.
    int release() noexcept {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// Reads the whole file. `check_size`, when given, sees the size the file
// reports once it is open and before any byte is read or allocated; it may
// throw to refuse the file. No more than `max_bytes` are read: a caller that
// bounds a file reads one byte past its limit to notice a file that grew.
std::vector<std::uint8_t> read_file(const std::filesystem::path& path,
                                    const std::function<void(std::uint64_t)>& check_size = {},
                                    std::uint64_t max_bytes = UINT64_MAX);

std::string read_text_file(const std::filesystem::path& path);

}  // namespace core
