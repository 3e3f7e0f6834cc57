#include "persistence/atomic_write.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <optional>
#include <system_error>

#include <fmt/format.h>

#include "core/error.hpp"
#include "core/file_context.hpp"
#include "core/read_file.hpp"

namespace persistence {

namespace {

// Larger writes are split; some systems refuse single writes past 2 GiB.
constexpr std::size_t max_write = std::size_t{1} << 30;
constexpr mode_t new_file_mode = 0666;  // the umask narrows it

// The system's reason with the target as its context, so that the player
// learns which file could not be written.
[[noreturn]] void fail_errno(const std::filesystem::path& target, int error_number) {
    throw core::Error(core::system_message(error_number)).context(core::path_text(target));
}

// The temporary file of one write: closed and removed unless committed.
class Temporary {
public:
    Temporary(int fd, std::filesystem::path path, const std::filesystem::path& target)
        : fd_(fd), path_(std::move(path)), target_(target) {}
    ~Temporary() {
        close_quietly();
        if (!committed_) ::unlink(path_.c_str());
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;

    void write_all(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t written = ::write(fd_, bytes.data(), std::min(bytes.size(), max_write));
            if (written < 0 && errno == EINTR) continue;
            if (written < 0) fail_errno(target_, errno);
            if (written == 0) throw core::Error("failed to write whole buffer");
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
    }

    void set_permissions(mode_t mode) {
        if (::fchmod(fd_, mode) != 0) fail_errno(target_, errno);
    }

    void sync() {
        while (::fsync(fd_) != 0) {
            if (errno != EINTR) fail_errno(target_, errno);
        }
    }

    void close() {
        const int fd = std::exchange(fd_, -1);
        // On Linux the descriptor is gone even when close reports EINTR.
        if (::close(fd) != 0 && errno != EINTR) fail_errno(target_, errno);
    }

    void rename_to() {
        if (::rename(path_.c_str(), target_.c_str()) != 0) {
            core::Error error(core::system_message(errno));
            error.context(fmt::format("cannot atomically replace {}", core::path_text(target_)));
            throw error;
        }
        committed_ = true;
    }

private:
    void close_quietly() {
        if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    }

    int fd_;
    std::filesystem::path path_;
    const std::filesystem::path& target_;
    bool committed_ = false;
};

// Makes the rename itself durable. The target already holds the new bytes
// when this runs, so a failure here is not reported: a failed write must
// mean the old content is still in place.
void sync_directory(const std::filesystem::path& directory) {
    const char* name = directory.empty() ? "." : directory.c_str();
    const int fd = ::open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    while (::fsync(fd) != 0 && errno == EINTR) {
    }
    ::close(fd);
}

int create_exclusive(const std::filesystem::path& path) {
    for (;;) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, new_file_mode);
        if (fd >= 0 || errno != EINTR) return fd;
    }
}

// The permission bits of the regular file the write replaces, if there is
// one: a file the user has closed to others stays closed.
std::optional<mode_t> replaced_permissions(const std::filesystem::path& target) {
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return info.st_mode & 0777;
}

}  // namespace

std::string temporary_name(const std::filesystem::path& file_name, std::uint32_t process_id, std::uint32_t attempt) {
    return fmt::format(".{}.{}.{}.tmp", core::path_text(file_name), process_id, attempt);
}

namespace detail {

void atomic_write_from(const std::filesystem::path& target, std::string_view bytes, std::uint32_t first_attempt) {
    if (target.empty() || !target.has_relative_path()) throw core::Error("output has no parent");
    const std::filesystem::path parent = target.parent_path();
    if (!parent.empty()) {
        std::error_code error;
        std::filesystem::create_directories(parent, error);
        if (error) fail_errno(target, error.value());
    }
    const std::filesystem::path name = target.filename();
    if (name.empty() || name == "." || name == "..") throw core::Error("missing output name");

    const auto permissions = replaced_permissions(target);
    const auto process_id = static_cast<std::uint32_t>(::getpid());
    for (std::uint32_t attempt = first_attempt;; ++attempt) {
        const std::filesystem::path path = parent / temporary_name(name, process_id, attempt);
        const int fd = create_exclusive(path);
        if (fd < 0) {
            // A name left by an earlier process, or taken by anything else,
            // is skipped and left alone.
            if (errno != EEXIST) fail_errno(target, errno);
            if (attempt == std::numeric_limits<std::uint32_t>::max()) {
                throw core::Error::format("no free temporary name for {}", core::path_text(target));
            }
            continue;
        }
        Temporary temporary(fd, path, target);
        // Before any byte is written, so the new content is never more open
        // than the old.
        if (permissions) temporary.set_permissions(*permissions);
        temporary.write_all(bytes);
        temporary.sync();
        temporary.close();
        temporary.rename_to();
        sync_directory(parent);
        return;
    }
}

}  // namespace detail

void atomic_write(const std::filesystem::path& target, std::string_view bytes) {
    detail::atomic_write_from(target, bytes, 0);
}

void atomic_write(const std::filesystem::path& target, std::span<const std::uint8_t> bytes) {
    atomic_write(target, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace persistence
