#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "synthetic/game_data.hpp"

// Content packs and scripts for synthetic mod packages (see mod_package.hpp),
// and the mods directory that activation is measured on.
namespace synthetic {

// The JSON text of a content pack, record by record; each record is valid
// with the content limits, and `script` (when given) names a package path.
class ContentJson {
public:
    ContentJson& weapon(std::string_view id, std::string_view script = {});
    ContentJson& item(std::string_view id, std::string_view script = {});
    ContentJson& enemy(std::string_view id, std::string_view script = {});
    ContentJson& sound(std::string_view id, std::string_view file);
    ContentJson& music(std::string_view id, std::string_view file);
    // Any record of a kind ("weapons", "enemies", ...) as JSON text.
    ContentJson& record(std::string_view kind, std::string json);

    std::string text() const;

private:
    std::vector<std::pair<std::string, std::vector<std::string>>> kinds_;
};

// A script of the hooks an enemy or weapon would have: a few callbacks with
// some arithmetic and state, named after `seed` so that no two are alike.
std::string hook_script(std::size_t seed);

// A mods directory of `packages` packages "mod_00", "mod_01", ... each with
// `records` records (weapons, items and enemies in turn) and `scripts`
// scripts "scripts/hook_NN.rhai", every script named by some record; each
// package depends on the one before it. Returns the ids in order.
struct ModWorkload {
    std::size_t packages = 20;
    std::size_t records = 500;
    std::size_t scripts = 10;
};
std::vector<std::string> write_mod_workload(const std::filesystem::path& mods, const ModWorkload& workload);

// The briefing pictures that the base content's missions name, beside the
// game data: 320 x 200 and, for HD, 640 x 400 PNGs of one colour.
void write_briefing_pictures(GameData& data);

}  // namespace synthetic
