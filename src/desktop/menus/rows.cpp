/*
 * Builds the text rows for each menu screen. Host::rows picks the builder for the current screen,
 * and the number of rows it returns bounds the selection. Fixed screens use literal label lists;
 * the others read host state such as the pilot form, config, registry, shop, mod discovery or a
 * pending load. Long texts are wrapped with the menu font, so one text may fill several rows. Row
 * positions matter elsewhere: the shop's row 0 is the mode switch, the Mods screen has two fixed
 * rows before its mods, and the pilot editor's confirming row sits where pilot_form.cpp expects
 * it.
 */
#include <algorithm>
#include <array>

#include "core/text.hpp"
#include "desktop/menus/menus.hpp"
#include "desktop/menus/verbs.hpp"
#include "persistence/ship_rules.hpp"

namespace desktop {

namespace {

using Rows = std::vector<std::string>;

// Wrap widths of the two pages of long texts, in pixels of the menu font.
constexpr std::int64_t details_width = 274;
constexpr std::int64_t confirm_load_width = 272;

// Indexed by difficulty; difficulty_name prints any value past the end of the table as its number.
constexpr std::array<std::string_view, difficulty_count> difficulty_names = {"Training", "Rookie", "Veteran", "Elite"};

Rows fixed(std::initializer_list<std::string_view> labels) {
    Rows rows;
    rows.reserve(labels.size());
    for (const std::string_view label : labels) rows.emplace_back(label);
    return rows;
}

std::string_view flag(bool value) { return value ? "true" : "false"; }

void append_wrapped(const Host& host, Rows& rows, std::string_view line, std::int64_t width) {
    // Each wrapped piece becomes its own row, so one long line can add several rows to the
    // selectable count.
    for (std::string& piece : wrap_text(host.font, line, width)) rows.push_back(std::move(piece));
}

Rows pilot_editor_rows(const PilotForm& form) {
    // The underscore marks the field being typed in; with no active field, neither row gets it.
    const auto cursor = [&](std::uint32_t field) { return form.active_field == field ? "_" : ""; };
    Rows rows;
    rows.push_back(fmt::format("Name: {}{}", form.name, cursor(0)));
    rows.push_back(fmt::format("Callsign: {}{}", form.callsign, cursor(1)));
    // Pictures are stored from 0 but shown from 1, so picture 0 reads "1 / 4".
    rows.push_back(fmt::format("ID picture: {} / 4 (change)", std::uint64_t{form.picture} + 1));
    if (form.creating) {
        rows.push_back(fmt::format("Difficulty: {} (change)", difficulty_name(form.difficulty)));
        rows.emplace_back("Create pilot and enter hangar");
        rows.emplace_back("Cancel");
    } else {
        rows.emplace_back("Save pilot ID");
        rows.emplace_back("Cancel");
    }
    return rows;
}

Rows options_rows(const Host& host) {
    const persistence::Config& c = host.config;
    Rows rows;
    rows.reserve(15);
    // A scale of 1 is labelled original; every other scale shows its factor.
    rows.push_back(c.scale == 1 ? std::string("Sprite scale: original")
                                : fmt::format("Sprite scale: {}x crisp", c.scale));
    rows.push_back(fmt::format("Scanlines: {}", flag(c.scanlines)));
    rows.push_back(fmt::format("Fullscreen: {}", flag(c.fullscreen)));
    rows.push_back(fmt::format("Borderless: {}", flag(c.borderless)));
    rows.push_back(fmt::format("4:3 aspect: {}", flag(c.aspect_correct)));
    rows.push_back(fmt::format("Music volume: {}", c.music_volume));
    rows.push_back(fmt::format("Effects volume: {}", c.fx_volume));
    rows.push_back(fmt::format("Controls: {}", c.control));
    rows.push_back(fmt::format("Difficulty: {}", difficulty_name(c.difficulty)));
    rows.push_back(fmt::format("Resolution: {}x{}", c.width, c.height));
    // The HD count reads 0 until HD art has been loaded, even with the mode on.
    rows.push_back(c.hd_mode ? fmt::format("HD art: on ({} supplied)", host.hd_loaded ? host.hd.registered_count() : 0)
                             : std::string("HD art: off"));
    rows.emplace_back("Keyboard bindings");
    rows.push_back(fmt::format("Effects channels: {}", c.fx_channels));
    rows.emplace_back("Save settings");
    rows.emplace_back("Return");
    return rows;
}

Rows bindings_rows(const Host& host) {
    Rows rows;
    rows.reserve(binding_actions.size() + 1);
    for (const std::string_view action : binding_actions) {
        rows.push_back(fmt::format("{}: {}", action, binding_label(host.config, action)));
    }
    rows.emplace_back("Restore default bindings");
    return rows;
}

Rows mission_rows(const Host& host) {
    const content::Registry& registry = host.active_mods.registry;
    const std::vector<content::ContentId>& completed = host.pilot.completed;
    Rows rows;
    for (const content::ContentId& id : host.missions()) {
        // Completed missions get a "+ " prefix and the others two spaces, so the names line up; a
        // mission missing from the registry shows its id instead.
        const bool done = std::find(completed.begin(), completed.end(), id) != completed.end();
        const auto mission = registry.missions.find(id);
        const std::string_view name =
            mission == registry.missions.end() ? std::string_view(id.str()) : std::string_view(mission->second.name);
        rows.push_back(fmt::format("{}{}", done ? "+ " : "  ", name));
    }
    return rows;
}

Rows shop_rows(const Host& host) {
    const content::Registry& registry = host.active_mods.registry;
    Rows rows;
    // Row 0 switches modes, so item rows start at 1, which back() relies on when leaving the
    // details page.
    rows.emplace_back(host.shop_sell ? "Mode: SELL (switch)" : "Mode: BUY (switch)");
    for (const content::ContentId& id : host.shop_ids()) {
        // at throws if a listed id is missing from the registry.
        const content::ItemDef& item = registry.items.at(id);
        const std::uint32_t price = host.shop_sell ? item.resale_price() : item.price;
        rows.push_back(fmt::format("{}  ${}  x{}", item.name, price, host.pilot.item_count(id)));
    }
    return rows;
}

Rows inventory_rows(const Host& host) {
    const content::Registry& registry = host.active_mods.registry;
    Rows rows;
    for (const content::ContentId& id : host.inventory_ids()) {
        const bool equipped = host.pilot.selected == id;
        rows.push_back(fmt::format("{} x{}{}", registry.items.at(id).name, host.pilot.item_count(id),
                                   equipped ? " [EQUIPPED]" : ""));
    }
    // What the active mods no longer define stays in the pilot; it is shown
    // after everything that can still be used.
    for (const auto& [id, count] : host.pilot.inventory) {
        // Every item the pilot holds that the registry lacks gets an UNAVAILABLE row, shown by its
        // raw id.
        if (!registry.items.contains(id)) rows.push_back(fmt::format("[UNAVAILABLE] {} x{}", id, count));
    }
    return rows;
}

Rows shop_details_rows(const Host& host) {
    if (!host.shop_detail_item) return {};
    ShopInfo info;
    try {
        info = host.shop_info(*host.shop_detail_item);
    } catch (const core::Error&) {
        // The page stays empty; the supply room's own box shows the error.
        return {};
    }
    Rows rows;
    // Every part of the page, including the buy and sell check results, wraps at the details
    // width.
    const auto add = [&](std::string_view line) { append_wrapped(host, rows, line, details_width); };
    add(info.name);
    add(info.class_label);
    add(fmt::format("Buy ${} / resale ${}", info.price, info.resale));
    add(fmt::format("Owned {} / inventory {} of {} slots", info.owned, info.slots_used, persistence::ship_slots));
    for (const std::string& line : info.details) add(line);
    add(info.description);
    add(info.usage);
    add(fmt::format("BUY: {}", info.buy_check));
    add(fmt::format("SELL: {}", info.sell_check));
    return rows;
}

Rows mods_rows(const Host& host) {
    // Two fixed rows, then one per installed mod, giving the count mods_row_count returns; a mod
    // is marked X when it is in the requested mod_order.
    Rows rows = fixed({"Apply selections", "Rescan installed mods"});
    for (const auto& [id, installed] : host.discovery.installed) {
        const bool requested = std::find(host.mod_order.begin(), host.mod_order.end(), id) != host.mod_order.end();
        rows.push_back(
            fmt::format("[{}] {} {}", requested ? "X" : " ", installed.manifest.name, installed.manifest.version));
    }
    return rows;
}

Rows load_pilot_rows(const Host& host) {
    Rows rows = fixed({"Create new pilot", "Import legacy pilot"});
    // Labels come from slot_list, which go(LoadPilot) refreshes, so the slots are not reread here.
    for (const auto& [slot, label] : host.slot_list) rows.push_back(label);
    return rows;
}

Rows import_rows(const Host& host) {
    Rows rows;
    for (const std::filesystem::path& save : host.legacy_slots(host.paths.legacy)) {
        // Filenames go through utf8_lossy so that any native name can be displayed.
        rows.push_back(fmt::format("Import {}", core::utf8_lossy(save.filename().native())));
    }
    return rows;
}

Rows confirm_disable_rows(const Host& host) {
    // Rows 0 and 1 are the choices; the mods to disable follow, named by manifest while still
    // installed and by id otherwise.
    Rows rows = fixed({"Yes, disable these mods", "Cancel - keep enabled"});
    if (!host.disable_plan) return rows;
    for (const std::string& id : host.disable_plan->removed) {
        const auto installed = host.discovery.installed.find(id);
        if (installed == host.discovery.installed.end()) {
            rows.push_back(fmt::format("Disable: {}", id));
        } else {
            const modding::Manifest& manifest = installed->second.manifest;
            rows.push_back(fmt::format("Disable: {} {}", manifest.name, manifest.version));
        }
    }
    return rows;
}

Rows confirm_load_rows(const Host& host) {
    // Cancel comes first, so the selection's starting row 0 keeps the current pilot.
    Rows rows = fixed({"Cancel - keep current pilot", "Load anyway"});
    if (!host.pending_load) return rows;
    const PendingPilotLoad& pending = *host.pending_load;
    const auto add = [&](std::string_view line) { append_wrapped(host, rows, line, confirm_load_width); };
    // The header gives the slot padded to four digits, then the pilot's callsign and name.
    add(fmt::format("Slot {:04}: {} / {}", pending.slot, pending.load.pilot.callsign, pending.load.pilot.name));
    for (const persistence::SaveMismatch& mismatch : pending.load.compatibility.mismatches) add(mismatch.message());
    add("Unavailable equipment and progression remain saved. Choose another mission if needed. An original save "
        "backup is kept before writing changes.");
    return rows;
}

}  // namespace

std::string difficulty_name(std::uint32_t difficulty) {
    if (difficulty < difficulty_names.size()) return std::string(difficulty_names[difficulty]);
    return fmt::format("{}", difficulty);
}

std::vector<std::string> Host::rows() const {
    switch (screen) {
        case Screen::Title:
            return fixed({"Return to hangar", "New pilot", "Load / import pilot", "Options", "Mods", "Help / credits",
                          "Watch intro", "Quit"});
        case Screen::Hangar:
            return fixed({"Fly mission", "Select mission", "Supply room / shop", "Inventory / equipment", "Save pilot",
                          "Edit pilot ID", "Exit hangar"});
        case Screen::Help: return fixed({"Flight controls", "Credits", "Return to main menu"});
        case Screen::Paused:
            return fixed({"Resume", "Options", "Mods", "Save pilot (hangar state)", "Return to main menu"});
        case Screen::Report: return fixed({"Return to hangar"});
        // The editor shows no rows if it is reached without an open form.
        case Screen::PilotEditor: return pilot_form ? pilot_editor_rows(*pilot_form) : Rows{};
        case Screen::Options: return options_rows(*this);
        case Screen::Bindings: return bindings_rows(*this);
        case Screen::MissionSelect: return mission_rows(*this);
        case Screen::Shop: return shop_rows(*this);
        case Screen::Inventory: return inventory_rows(*this);
        case Screen::ShopDetails: return shop_details_rows(*this);
        case Screen::Mods: return mods_rows(*this);
        case Screen::LoadPilot: return load_pilot_rows(*this);
        case Screen::ImportLegacy: return import_rows(*this);
        case Screen::ConfirmDisable: return confirm_disable_rows(*this);
        case Screen::ConfirmLoad: return confirm_load_rows(*this);
        case Screen::Diagnostics: return diagnostics();
        case Screen::Flight:
        case Screen::Controls:
        case Screen::Credits:
        // Screens drawn without a menu list have no rows, so their selection stays at 0.
        case Screen::Movie: return {};
    }
    // Reached only for a value outside the named screens.
    return {};
}

}  // namespace desktop
