// Any UTF-8 text as the game's "SETUP.INI": the import never fails, gives
// settings inside every limit the settings file checks, needs no second
// migration, and survives the settings file's own round trip.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "check.hpp"
#include "core/text.hpp"
#include "persistence/config.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!core::is_utf8(text)) return 0;
    const persistence::Config config = persistence::Config::from_ini(text);
    check(config.scale >= 1 && config.scale <= 4);
    check(config.fx_channels >= 1 && config.fx_channels <= 8);
    check(config.music_volume <= 127 && config.fx_volume <= 127);
    check(config.control == "keyboard" || config.control == "mouse" || config.control == "controller");
    check(config.width == 1280 && config.height == 720 && config.difficulty == 2 && config.enabled_mods.empty());

    persistence::Config migrated = config;
    migrated.migrate_default_bindings(false);
    check(migrated == config);

    check(persistence::Config::from_toml(config.to_toml()) == config);
    return 0;
}
