/*
 * Writes replay trace lines through an in-memory buffer to a raw file descriptor. The buffer is
 * written once it reaches flush_at bytes, and again on close or destruction. close marks the file
 * closed before flushing, so the destructor does not write again even when close throws.
 */
#include "morvay_vesk/trace_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "core/error.hpp"

namespace morvay_vesk {

namespace {
// Large enough that a write call is rare, small enough to stay in cache.
constexpr std::size_t flush_at = 262144;

int create(const std::filesystem::path& path) {
    // The umask narrows mode 0666, and O_TRUNC empties an existing file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) throw core::Error(core::system_message(errno));
    return fd;
}
}  // namespace

TraceFile::TraceFile(const std::filesystem::path& path) : file_(create(path)) {}

TraceFile::~TraceFile() {
    if (closed_) return;
    try {
        flush();
    } catch (const core::Error&) {
        // The failure that ends the replay is the one reported.
    }
}

void TraceFile::line(std::string_view text) {
    buffer_.append(text);
    buffer_.push_back('\n');
    // The flush comes after the line that crosses 262144 bytes, so a single write may be somewhat
    // larger than that.
    if (buffer_.size() >= flush_at) flush();
}

void TraceFile::flush() {
    std::string_view rest = buffer_;
    while (!rest.empty()) {
        const ssize_t written = ::write(file_.get(), rest.data(), rest.size());
        // EINTR retries the same write. Any other error drops the bytes already written from the
        // buffer before throwing, so a later flush does not write them twice.
        if (written < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            buffer_.erase(0, buffer_.size() - rest.size());
            throw core::Error(core::system_message(error));
        }
        // A partial write advances the view and the loop writes the rest.
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    buffer_.clear();
}

void TraceFile::close() {
    closed_ = true;
    flush();
    // The descriptor is released from file_ before close, so that close is the only one attempted
    // here.
    if (::close(file_.release()) != 0) throw core::Error(core::system_message(errno));
}

}  // namespace morvay_vesk
