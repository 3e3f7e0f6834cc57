#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/read_file.hpp"

namespace morvay_vesk {

// A replay trace: a file created (or emptied) at once and written one line
// at a time through a buffer.
class TraceFile {
public:
    // Creates `path`, replacing an existing file; throws the system's error.
    explicit TraceFile(const std::filesystem::path& path);
    // Writes what is buffered and ignores a failure: the lines of the frames
    // stepped so far stay in the file when the replay fails later on.
    ~TraceFile();
    TraceFile(const TraceFile&) = delete;
    TraceFile& operator=(const TraceFile&) = delete;

    // Appends `text` and a line feed.
    void line(std::string_view text);
    // Writes everything buffered and closes the file; throws a write error.
    void close();

private:
    void flush();

    core::FileDescriptor file_;
    std::string buffer_;
    bool closed_ = false;
};

}  // namespace morvay_vesk
