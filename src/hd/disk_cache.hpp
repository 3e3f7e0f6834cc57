#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/png.hpp"
#include "core/sha256.hpp"

// Derived-frame files: one file per frame key in the cache folder, named by
// the key, holding the frame's RGBA pixels behind an 80-byte header
// (little-endian): magic "MPHD0002", width, height, the key, the SHA-256 of
// the pixels.
namespace hd {

// The cache folder below the per-user cache directory.
inline constexpr std::string_view disk_cache_folder_name = "hd-art-v1";

inline constexpr std::string_view derived_magic = "MPHD0002";
inline constexpr std::size_t derived_header_bytes = 80;
// A derived frame holds at most 16 MiB of pixels.
inline constexpr std::uint64_t max_derived_pixel_bytes = 16777216;
inline constexpr std::string_view derived_extension = ".rgba";
// 64 hexadecimal digits and ".rgba".
inline constexpr std::size_t derived_name_length = 69;

// Lowercase hexadecimal, two digits per byte.
inline std::string hex_digest(std::span<const std::uint8_t> bytes) { return core::to_hex(bytes); }

// The file name of a frame key's derived frame.
std::string derived_file_name(const core::Sha256Digest& key);

// Whether a name is that of a derived-frame file: 64 hexadecimal digits of
// either case and ".rgba".
bool is_derived_file_name(std::string_view name);

// The header of a frame's file.
std::array<std::uint8_t, derived_header_bytes> derived_header(const core::Sha256Digest& key,
                                                              const assets::RgbaImage& image);

// Header and pixels of a frame's file.
std::vector<std::uint8_t> encode_derived_file(const core::Sha256Digest& key, const assets::RgbaImage& image);

// The pixel bytes of a width x height frame; "derived cache exceeds pixel
// limit" above 16 MiB.
std::uint64_t derived_pixel_bytes(std::uint32_t width, std::uint32_t height);

// Checks the bytes of a frame's file against the frame that derivation would
// produce (key, width, height) and returns its pixels. Refusals, in order:
// the pixel limit, "derived cache changed while reading" (not the length the
// frame needs), "derived cache version mismatch", "derived cache dimensions
// mismatch", "derived cache key mismatch", "derived cache checksum mismatch".
assets::RgbaImage decode_derived_file(std::span<const std::uint8_t> bytes, const core::Sha256Digest& key,
                                      std::uint32_t width, std::uint32_t height);

}  // namespace hd
