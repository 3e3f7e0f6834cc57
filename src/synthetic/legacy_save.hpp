#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "synthetic/bytes.hpp"

// The game's pilot saves, written field by field and scrambled the way the
// game stores them.
namespace synthetic {

// The running-key scrambling that the import undoes, over one run of bytes.
Bytes scramble_legacy(const Bytes& plain);

struct LegacyItemRecord {
    std::int32_t count = 1;
    std::int32_t object = 0;
    std::uint32_t equipped = 0;
    Bytes unread = Bytes(12, 0xA5);  // the 12 bytes the import skips
};

struct LegacySave {
    Bytes name = to_bytes("Ace");       // zero-padded or cut to 20 bytes
    Bytes callsign = to_bytes("ACE");   // zero-padded or cut to 12 bytes
    std::int32_t portrait = 2;
    std::int32_t credits = 1000;
    std::int32_t selected = -1;
    std::uint32_t sector = 0;
    std::array<std::uint32_t, 3> waves{};
    std::optional<std::int32_t> item_count;  // defaults to records.size()
    std::array<std::uint32_t, 4> difficulties{2, 2, 2, 2};
    std::uint32_t training = 0;
    std::uint32_t training_completed = 0;
    std::vector<LegacyItemRecord> records;

    Bytes plain_header() const;
    Bytes plain_records() const;
    // The file: the header and the records, each scrambled on its own.
    Bytes bytes() const;
};

}  // namespace synthetic
