// INDEX text into a catalog, with the lexical half of path containment.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "assets/catalog.hpp"
#include "assets/contained.hpp"
#include "core/text.hpp"

// Any INDEX text either parses or fails with core::Error; the run stops only when a listed name
// looks up an id other than its own.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!core::is_utf8(text)) return 0;
    try {
        const auto catalog = assets::Catalog::parse("root", text, [](std::string_view path) {
            // Throwing here refuses the whole text for any path that is not lexically contained.
            if (!assets::lexically_contained(path)) throw core::Error("refused");
        });
        for (const auto& [name, id] : catalog.names()) {
            if (catalog.id(name) != id) __builtin_trap();
        }
    } catch (const core::Error&) {
    }
    return 0;
}
