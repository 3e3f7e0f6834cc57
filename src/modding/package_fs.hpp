#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The operating system calls of package reading, in one place. Failures of
// the system are core::Error values holding its own text and nothing else.
namespace modding::fs {

enum class Kind : std::uint8_t { Directory, Regular, Link, Other };

struct Metadata {
    Kind kind = Kind::Other;
    std::uint64_t size = 0;
};

// The entry itself, a link not followed.
Metadata metadata_no_follow(const std::filesystem::path& path);

// Whether the metadata of `path`, links followed, can be read at all.
bool metadata_readable(const std::filesystem::path& path);

// The names of a directory in the order the system lists them, "." and ".."
// left out. Failing to open the directory throws; an error met while listing
// ends the listing and is kept beside the names found before it.
struct Listing {
    std::vector<std::string> names;
    std::optional<std::string> error;
};
Listing list_directory(const std::filesystem::path& directory);

enum class ReadResult : std::uint8_t { Read, NotRegular, TooLarge };

// Reads a regular file whole into `buffer` (kept between calls, so its size
// only grows) and sets `count` to the bytes read. The file is opened without
// following a link and without blocking, and the opened descriptor is checked
// again, so an entry swapped for a link or a pipe after it was looked at can
// neither lead elsewhere nor stall the read. More than `limit` bytes, by the
// reported size or by the bytes read, is TooLarge.
ReadResult read_regular_file(const std::filesystem::path& path, std::uint64_t limit,
                             std::vector<std::uint8_t>& buffer, std::size_t& count);

}  // namespace modding::fs
