// Any byte string either reads as a content pack or fails with core::Error;
// nothing else may happen.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "content/content_pack.hpp"
#include "core/error.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        auto pack = content::ContentPack::from_json(std::string_view(reinterpret_cast<const char*>(data), size));
        (void)pack;
    } catch (const core::Error&) {
    }
    return 0;
}
