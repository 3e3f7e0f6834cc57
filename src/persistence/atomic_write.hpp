#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace persistence {

// Replaces the whole content of the file at `target` with `bytes`: a reader,
// also one after a crash or a power cut, sees either the previous file or the
// complete new one. The bytes go to a fresh temporary file beside the target,
// which is flushed to the device and renamed over the target; the directory
// is flushed after the rename. Missing parent directories are created (and
// stay). On failure the target is untouched and the temporary file removed.
//
// Refusals: "output has no parent" (an empty path or a bare root), "missing
// output name" (a path ending in a separator, "." or ".."; its parent is
// created first), "cannot atomically replace {target}" with the operating
// system's error as its cause when the rename fails, and the operating
// system's error with the target as its context ("{target}: Not a
// directory") for every other step.
void atomic_write(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);
void atomic_write(const std::filesystem::path& target, std::string_view bytes);

// ".{file name}.{process id}.{attempt}.tmp": the temporary name of one
// attempt, the file name with anything that is not UTF-8 replaced by U+FFFD.
std::string temporary_name(const std::filesystem::path& file_name, std::uint32_t process_id, std::uint32_t attempt);

namespace detail {
// atomic_write with the first attempt numbered `first_attempt`: taken names
// are skipped until the counter would wrap, which fails with
// "no free temporary name for {target}".
void atomic_write_from(const std::filesystem::path& target, std::string_view bytes, std::uint32_t first_attempt);
}  // namespace detail

}  // namespace persistence
