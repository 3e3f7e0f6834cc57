// Any bytes as "config.toml": the reader refuses them with an error that says
// where, or reads settings that the writer puts back into text which reads
// again to the same settings and the same text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.hpp"
#include "core/error.hpp"
#include "persistence/config.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    persistence::Config config;
    try {
        config = persistence::Config::from_toml(text);
    } catch (const core::Error& error) {
        check(std::string_view(error.what()).find(" at line ") != std::string_view::npos);
        return 0;
    }
    const std::string written = config.to_toml();
    const persistence::Config again = persistence::Config::from_toml(written);
    check(again == config);
    check(again.to_toml() == written);
    return 0;
}
