/*
 * Wraps the POSIX calls used to read packages. Metadata comes from lstat, so links are reported
 * rather than followed. list_directory reads entries through an owning stream that closes on every
 * exit. read_regular_file opens without following links or blocking, checks the descriptor with
 * fstat, and reads into a caller-kept buffer up to one byte past the limit. System failures become
 * core::Error values holding the errno message.
 */
#include "modding/package_fs.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/error.hpp"
#include "core/read_file.hpp"

namespace modding::fs {

namespace {

// Reads errno when called, so it must come straight after the failing call.
[[noreturn]] void fail_errno() { throw core::Error(core::system_message(errno)); }

Kind kind_of(mode_t mode) {
    if (S_ISLNK(mode)) return Kind::Link;
    if (S_ISDIR(mode)) return Kind::Directory;
    if (S_ISREG(mode)) return Kind::Regular;
    return Kind::Other;
}

// A negative reported size is taken as 0.
std::uint64_t size_of(const struct stat& info) { return info.st_size < 0 ? 0 : static_cast<std::uint64_t>(info.st_size); }

// Owns the DIR handle and cannot be copied, so closedir runs exactly once, including when the loop
// returns early.
class DirectoryStream {
public:
    explicit DirectoryStream(DIR* dir) : dir_(dir) {}
    ~DirectoryStream() {
        if (dir_ != nullptr) ::closedir(dir_);
    }
    DirectoryStream(const DirectoryStream&) = delete;
    DirectoryStream& operator=(const DirectoryStream&) = delete;
    DIR* get() const { return dir_; }

private:
    DIR* dir_;
};

}  // namespace

Metadata metadata_no_follow(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) fail_errno();
    return Metadata{kind_of(info.st_mode), size_of(info)};
}

// Follows links through stat, unlike metadata_no_follow; any failure simply gives false.
bool metadata_readable(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

Listing list_directory(const std::filesystem::path& directory) {
    const DirectoryStream stream(::opendir(directory.c_str()));
    if (stream.get() == nullptr) fail_errno();
    Listing listing;
    for (;;) {
        // readdir returns null both at the end and on error, so errno is cleared before each call
        // and read afterwards to tell them apart.
        errno = 0;
        const dirent* entry = ::readdir(stream.get());
        if (entry == nullptr) {
            if (errno != 0) listing.error = core::system_message(errno);
            return listing;
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        listing.names.emplace_back(name);
    }
}

ReadResult read_regular_file(const std::filesystem::path& path, std::uint64_t limit,
                             std::vector<std::uint8_t>& buffer, std::size_t& count) {
    count = 0;
    const core::FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        // With O_NOFOLLOW, open fails with ELOOP when the last component is a link.
        if (errno == ELOOP) return ReadResult::NotRegular;  // the last component became a link
        fail_errno();
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) fail_errno();
    // O_NONBLOCK keeps the open of a FIFO from waiting; fstat then rejects it here as not regular.
    if (!S_ISREG(info.st_mode)) return ReadResult::NotRegular;
    const std::uint64_t reported = size_of(info);
    if (reported > limit) return ReadResult::TooLarge;

    // One byte beyond the reported size shows at once whether the file grew.
    const std::size_t ceiling = static_cast<std::size_t>(limit) + 1;
    // The buffer holds the reported size plus one byte. For a reported size of 100, a read that
    // returns byte 101 shows the file grew.
    if (buffer.size() < reported + 1) buffer.resize(static_cast<std::size_t>(reported) + 1);
    for (;;) {
        const std::size_t end = std::min(buffer.size(), ceiling);
        // When the buffer is full below the ceiling, it doubles up to the ceiling. Reaching the
        // ceiling itself ends the loop.
        if (count == end) {
            if (end == ceiling) break;
            buffer.resize(std::min(ceiling, buffer.size() * 2));
            continue;
        }
        const ssize_t got = ::read(fd.get(), buffer.data() + count, end - count);
        // A read interrupted by a signal is retried.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) fail_errno();
        if (got == 0) break;
        count += static_cast<std::size_t>(got);
    }
    // count exceeds the limit only when the extra byte past it was read.
    return count > limit ? ReadResult::TooLarge : ReadResult::Read;
}

}  // namespace modding::fs
