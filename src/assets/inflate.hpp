#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

// A zlib stream decoder for proofs that a stream inflates, as the artwork
// check needs for every picture. zlib copies long matches a byte at a time,
// which made it most of the program's start on run-heavy pictures; this one
// copies them sixteen bytes at a time.
namespace assets {

// Inflates the zlib stream in `stream`, handing the output to `take` in
// consecutive pieces (of at most 256 KiB and a match, through a window of
// its own); `take` returns false to stop. True only when `take` took every
// piece and the stream is one that zlib inflates to the same bytes: its
// header (no preset dictionary), every block, and an Adler-32 that matches,
// ending with the last byte of `stream`.
//
// It refuses more than zlib: code length sets that do not fill their code
// space (zlib lets a single one-bit code pass, and a distance code with no
// codes at all), which no zlib encoder writes.
// False says only that this decoder did not prove the stream; whoever needs
// the reason asks zlib.
bool inflate_proven(std::span<const std::uint8_t> stream,
                    const std::function<bool(std::span<const std::uint8_t>)>& take);

// Adler-32 of `bytes` continued from `adler` (1 for a fresh sum).
std::uint32_t adler32(std::uint32_t adler, std::span<const std::uint8_t> bytes);

}  // namespace assets
