#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace persistence {

// Reads a whole regular file of at most `max_bytes`. Anything else is
// refused before a byte is read: a directory or another kind of file with
// the system's error, a larger file with `too_large` (also when it grows
// past the limit while being read).
std::vector<std::uint8_t> read_bounded(const std::filesystem::path& path, std::uint64_t max_bytes,
                                       std::string_view too_large);

}  // namespace persistence
