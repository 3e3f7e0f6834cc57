/*
 * Imports a pilot from the game's encrypted save. import_legacy reads at most the largest save
 * size. import_legacy_bytes checks that the length is a header plus whole records, decrypts the
 * header and the records, and reads and checks the header before building anything. It then fills
 * a default Pilot, looks each record's item up by legacy object number, sets aside the
 * super-shield modules, derives the completed missions from the wave counts, and validates the
 * result.
 */
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "assets/fields.hpp"
#include "content/registry.hpp"
#include "core/error.hpp"
#include "core/file_context.hpp"
#include "core/read_file.hpp"
#include "core/text.hpp"
#include "persistence/game_content.hpp"
#include "persistence/legacy_save.hpp"
#include "persistence/pilot.hpp"
#include "persistence/ship_rules.hpp"

namespace persistence {

namespace {

namespace layout = legacy_save;
using Bytes = std::span<const std::uint8_t>;

// The save's sector is zero-based and its wave counts the waves done, so sector 2 with wave 8
// leads to the mission of sector 3, wave 9.
constexpr std::uint32_t max_sector = 2;
constexpr std::uint32_t max_wave = 8;
constexpr std::uint32_t max_difficulty = 3;

// Text up to the first zero byte, invalid UTF-8 replaced.
std::string fixed_text(Bytes header, std::size_t offset, std::size_t size) {
    // A field with no zero byte is taken at its full size.
    const auto field = header.subspan(offset, size);
    const auto end = std::ranges::find(field, std::uint8_t{0});
    return core::utf8_lossy(std::string_view(reinterpret_cast<const char*>(field.data()),
                                             static_cast<std::size_t>(end - field.begin())));
}

struct Header {
    std::string name;
    std::string callsign;
    LegacyProgress progress;
    std::uint32_t credits = 0;
    // The shop object number of the selected item, compared with each record's object.
    std::int32_t selected = 0;
    // Read as a signed value so that check_campaign can refuse a negative count before it is used
    // as a loop bound.
    std::int32_t item_count = 0;
    std::uint32_t training = 0;
    std::uint32_t training_completed = 0;
};

// Every field is read first; bad values are refused only in check_campaign.
Header read_header(Bytes h) {
    namespace field = layout::header;
    Header header;
    header.name = fixed_text(h, field::name, field::name_size);
    header.callsign = fixed_text(h, field::callsign, field::callsign_size);
    header.progress.portrait = assets::i32_at(h, field::portrait);
    header.credits = assets::u32_at(h, field::credits);
    header.selected = assets::i32_at(h, field::selected);
    header.progress.sector = assets::u32_at(h, field::sector);
    for (std::size_t s = 0; s < header.progress.waves.size(); ++s) {
        header.progress.waves[s] = assets::u32_at(h, field::waves + 4 * s);
    }
    header.item_count = assets::i32_at(h, field::item_count);
    for (std::size_t s = 0; s < header.progress.difficulties.size(); ++s) {
        header.progress.difficulties[s] = assets::u32_at(h, field::difficulties + 4 * s);
    }
    header.training = assets::u32_at(h, field::training);
    header.training_completed = assets::u32_at(h, field::training_completed);
    // The raw flags are kept next to the booleans so that check_campaign can refuse values above
    // 1, which the booleans would hide.
    header.progress.training = header.training != 0;
    header.progress.training_completed = header.training_completed != 0;
    return header;
}

// The item count is checked against the records present, so read_items never slices past them.
void check_campaign(const Header& header, std::size_t records) {
    const LegacyProgress& progress = header.progress;
    if (header.item_count < 0 || static_cast<std::size_t>(header.item_count) > records) {
        throw core::Error("truncated legacy inventory");
    }
    if (progress.sector > max_sector) throw core::Error("invalid legacy sector");
    // The current sector is checked first because these two lines index by it; the loops below
    // then cover every sector with their own messages.
    if (progress.waves[progress.sector] > max_wave) throw core::Error("invalid legacy wave");
    if (progress.difficulties[progress.sector] > max_difficulty) throw core::Error("invalid legacy difficulty");
    if (std::ranges::any_of(progress.waves, [](std::uint32_t w) { return w > max_wave; })) {
        throw core::Error("invalid legacy campaign progress");
    }
    if (std::ranges::any_of(progress.difficulties, [](std::uint32_t d) { return d > max_difficulty; })) {
        throw core::Error("invalid legacy campaign difficulty");
    }
    if (header.training > 1 || header.training_completed > 1) throw core::Error("invalid legacy training flags");
}

// Reads the item records into the pilot; the super-shield modules come back
// as their charges in file order, with the position of the equipped one.
struct Modules {
    std::vector<std::uint32_t> charges;
    std::optional<std::size_t> equipped;
};

// Only the first item_count records are read, and any records after them are ignored.
Modules read_items(Pilot& pilot, const Header& header, Bytes records, const content::Registry& registry) {
    Modules modules;
    for (std::size_t r = 0; r < static_cast<std::size_t>(header.item_count); ++r) {
        const Bytes record = records.subspan(r * layout::record_size, layout::record_size);
        const std::int32_t count = assets::i32_at(record, layout::record::count);
        const std::int32_t object = assets::i32_at(record, layout::record::object);
        if (count < 0) throw core::Error("negative legacy item count");
        const content::ItemDef* item = item_with_legacy_number(registry, object);
        if (item == nullptr) throw core::Error("unknown legacy item");
        // Each super-shield record is a separate module with its own charge; for any other object,
        // a repeated record overwrites the earlier count.
        if (object == layout::super_shield_object) {
            const std::uint32_t flag = assets::u32_at(record, layout::record::equipped);
            if (flag > 1) throw core::Error("invalid legacy shield equipment flag");
            if (flag == 1) {
                if (modules.equipped) throw core::Error("multiple equipped legacy shield modules");
                // The index is taken before the push, so it points at this record's charge.
                modules.equipped = modules.charges.size();
            }
            modules.charges.push_back(static_cast<std::uint32_t>(count));
        } else {
            pilot.inventory.insert_or_assign(item->id, static_cast<std::uint32_t>(count));
        }
        // Every record with the selected object number matches, so when there are several, the
        // last one sets selected.
        if (object == header.selected) pilot.selected = item->id;
    }
    return modules;
}

}  // namespace

// Each byte becomes itself minus the current key byte minus the previous encrypted byte, wrapping
// modulo 256; the key index cycles through the key and starts at first_key_index.
std::vector<std::uint8_t> decrypt(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> out;
    out.reserve(bytes.size());
    std::size_t k = layout::first_key_index;
    std::uint8_t previous = layout::initial_previous;
    for (const std::uint8_t c : bytes) {
        out.push_back(static_cast<std::uint8_t>(c - layout::key[k] - previous));
        previous = c;
        k = (k + 1) % layout::key.size();
    }
    return out;
}

Pilot Pilot::import_legacy_bytes(std::span<const std::uint8_t> bytes, const content::Registry& registry) {
    // A header plus two whole records passes, while one byte more, or fewer bytes than a header,
    // is refused.
    if (bytes.size() < layout::header_size || bytes.size() > layout::max_size ||
        (bytes.size() - layout::header_size) % layout::record_size != 0) {
        throw core::Error("invalid legacy save length");
    }
    const std::size_t record_count = (bytes.size() - layout::header_size) / layout::record_size;
    const auto header_bytes = decrypt(bytes.first(layout::header_size));
    // The records are decrypted as a stream of their own, so their chain starts again from the
    // first key index and the initial previous byte.
    const auto record_bytes = decrypt(bytes.subspan(layout::header_size));
    const Header header = read_header(header_bytes);
    check_campaign(header, record_count);

    const LegacyProgress& progress = header.progress;
    // Fields the save does not carry keep the defaults; the inventory is cleared so that only the
    // save's items remain.
    Pilot pilot = make_default();
    pilot.name = header.name;
    pilot.callsign = header.callsign;
    pilot.credits = header.credits;
    // Difficulty and the next mission come from the current sector: sector 1 with 3 waves done
    // gives base:sector_2_wave_4.
    pilot.difficulty = progress.difficulties[progress.sector];
    pilot.mission = game_mission_id(progress.sector + 1, progress.waves[progress.sector] + 1);
    pilot.inventory.clear();
    pilot.legacy_progress = progress;

    Modules modules = read_items(pilot, header, record_bytes, registry);
    if (!modules.charges.empty()) {
        // With no module flagged, the first one in file order is equipped.
        const std::size_t equipped = modules.equipped.value_or(0);
        pilot.inventory.insert_or_assign(shop_item::super_shield, modules.charges[equipped]);
        // The equipped charge leaves the list, so the reserves hold the other modules in file
        // order.
        modules.charges.erase(modules.charges.begin() + static_cast<std::ptrdiff_t>(equipped));
        pilot.super_shield_reserves = std::move(modules.charges);
    }
    // A sector with n waves done adds waves 1 to n; a sector at 0 adds none, and later sectors are
    // still counted.
    for (std::uint32_t sector = 1; sector <= progress.waves.size(); ++sector) {
        for (std::uint32_t wave = 1; wave <= progress.waves[sector - 1]; ++wave) {
            pilot.completed.push_back(game_mission_id(sector, wave));
        }
    }
    // Checked only after every field is set, so it sees the whole imported pilot.
    pilot.validate(registry, {});
    return pilot;
}

Pilot Pilot::import_legacy(const std::filesystem::path& path, const content::Registry& registry) {
    // A longer file cannot be a save: refuse it before reading it whole.
    const auto bytes = core::with_path(
        path, [&] { return core::read_bounded(path, legacy_save::max_size, "invalid legacy save length"); });
    return import_legacy_bytes(bytes, registry);
}

}  // namespace persistence
