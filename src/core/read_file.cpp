#include "core/read_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <system_error>

#include "core/error.hpp"

namespace core {

std::string system_message(int error_number) {
    return std::error_code(error_number, std::system_category()).message();
}

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
}

namespace {

[[noreturn]] void fail_errno() { throw Error(system_message(errno)); }

}  // namespace

RegularFile open_regular(const std::filesystem::path& path) {
    // Without O_NONBLOCK, opening a pipe waits for a writer for ever.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) fail_errno();
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) fail_errno();
    if (S_ISDIR(info.st_mode)) throw Error(system_message(EISDIR));
    if (!S_ISREG(info.st_mode)) throw Error(system_message(EINVAL));
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) fail_errno();
    return RegularFile{std::move(fd), static_cast<std::uint64_t>(info.st_size < 0 ? 0 : info.st_size)};
}

std::vector<std::uint8_t> read_file(const std::filesystem::path& path,
                                    const std::function<void(std::uint64_t)>& check_size, std::uint64_t max_bytes) {
    std::vector<std::uint8_t> bytes;
    read_file_into(path, bytes, check_size, max_bytes);
    return bytes;
}

void read_file_into(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes,
                    const std::function<void(std::uint64_t)>& check_size, std::uint64_t max_bytes) {
    const RegularFile file = open_regular(path);
    const int fd = file.fd.get();
    if (check_size) check_size(file.size);

    // Shrinking keeps the memory; read() overwrites what is kept. A buffer
    // too small is let go of and given exactly the file's size: growing it by
    // resize would copy what it held and about double its capacity, which a
    // buffer kept for reuse would hold for good.
    const auto size = static_cast<std::size_t>(std::min(file.size, max_bytes));
    if (bytes.capacity() < size) {
        bytes = {};
        bytes.reserve(size);
    }
    bytes.resize(size);
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) fail_errno();
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    // The file may be longer than it said (it grew, or reports no size).
    // The chunk is left uninitialised: only what read() wrote is used, and
    // clearing 64 KiB for every file read was a tenth of the start-up.
    std::array<std::uint8_t, 65536> chunk;
    while (bytes.size() < max_bytes) {
        const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), max_bytes - bytes.size()));
        const ssize_t got = ::read(fd, chunk.data(), wanted);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) fail_errno();
        if (got == 0) break;
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
    }
}

std::string read_text_file(const std::filesystem::path& path) {
    const auto bytes = read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

std::vector<std::uint8_t> read_bounded(const std::filesystem::path& path, std::uint64_t max_bytes,
                                       std::string_view too_large) {
    auto bytes = read_file(
        path,
        [&](std::uint64_t size) {
            if (size > max_bytes) throw Error(std::string(too_large));
        },
        max_bytes + 1);
    if (bytes.size() > max_bytes) throw Error(std::string(too_large));
    return bytes;
}

std::string read_bounded_text(const std::filesystem::path& path, std::uint64_t max_bytes,
                              std::string_view too_large) {
    const auto bytes = read_bounded(path, max_bytes, too_large);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace core
