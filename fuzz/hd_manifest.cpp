// Any bytes either read as an HD pack manifest that passes the pack rules or
// fail with core::Error. Every accepted frame's compact form reads back as
// the same frame, and the accepted pack keeps within its limits.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>

#include "core/error.hpp"
#include "core/json_codec.hpp"
#include "hd/manifest.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    hd::Manifest manifest;
    try {
        manifest = hd::parse_pack(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const core::Error&) {
        return 0;
    }
    if (manifest.format_version != hd::supported_format || manifest.sequences.size() > hd::max_sequences) {
        __builtin_trap();
    }
    std::set<std::uint64_t> assets;
    for (const hd::Sequence& sequence : manifest.sequences) {
        if (sequence.frame_count == 0 || sequence.frame_count > hd::max_frame_count ||
            sequence.frames.size() > sequence.frame_count) {
            __builtin_trap();
        }
        for (const hd::Frame& frame : sequence.frames) {
            const std::uint64_t asset = std::uint64_t{sequence.base_asset} + frame.frame;
            if (frame.frame >= sequence.frame_count || asset > UINT32_MAX || !assets.insert(asset).second) {
                __builtin_trap();
            }
            if (core::json::from_json<hd::Frame>(hd::compact_json(frame)) != frame) __builtin_trap();
        }
    }
    if (assets.size() > hd::max_pack_frames) __builtin_trap();
    return 0;
}
