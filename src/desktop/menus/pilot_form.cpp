/*
 * Runs the pilot ID form, which both creates a pilot and edits the current one's name, callsign
 * and picture. begin_pilot_form fills a PilotForm and opens the editor; pilot_field_key and
 * type_pilot_text edit whichever text field is active; commit_pilot_form or cancel_pilot_form
 * closes it. Creating goes through create_pilot, which claims the first free save slot and makes
 * the new pilot current; editing goes through edit_pilot. Portraits are stored as values from a
 * fixed table and mapped to and from picture indexes.
 */
#include <algorithm>
#include <array>

#include "core/text.hpp"
#include "desktop/menus/menus.hpp"

namespace desktop {

namespace {

constexpr std::uint32_t name_field = 0;
constexpr std::uint32_t callsign_field = 1;
constexpr std::size_t max_name = 20;
constexpr std::size_t max_callsign = 12;
// Rows of the form: name, callsign, picture, difficulty (creating only),
// then the confirming row and the cancelling row.
constexpr std::size_t confirm_row_creating = 4;
// Editing has no difficulty row, so its confirming row sits one higher than when creating.
constexpr std::size_t confirm_row_editing = 3;

// The portrait value stored for pictures 0..3.
constexpr std::array<std::int32_t, picture_count> stored_portraits = {65814, 65817, 65815, 65816};

constexpr std::uint32_t starting_credits = 10000;
constexpr std::uint32_t starting_energy = 75;
constexpr std::string_view energy_item = "base:energy";

// Needs an active field; field 0 is the name, and any other value means the callsign.
std::string& active_text(PilotForm& form) { return *form.active_field == name_field ? form.name : form.callsign; }

std::size_t characters(std::string_view text) {
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so the 2-byte "é" counts
    // as one character.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Drops the last character, with all its UTF-8 bytes.
void drop_last_character(std::string& text) {
    while (!text.empty()) {
        const auto byte = static_cast<unsigned char>(text.back());
        text.pop_back();
        // A lead or ASCII byte ends the character: for "aé" the loop pops 0xA9, then 0xC3, and
        // stops with "a".
        if ((byte & 0xC0) != 0x80) return;
    }
}

}  // namespace

std::uint32_t picture_of_portrait(std::int64_t value) {
    // Values below picture_count are already picture indexes. Other values are looked up in the
    // table from index 1, and anything unmatched, including the first table value, gives picture
    // 0.
    if (value >= 0 && value < picture_count) return static_cast<std::uint32_t>(value);
    for (std::uint32_t picture = 1; picture < picture_count; ++picture) {
        if (value == stored_portraits[picture]) return picture;
    }
    return 0;
}

std::int32_t portrait_of_picture(std::uint32_t picture) {
    return stored_portraits[std::min(picture, picture_count - 1)];
}

void Host::begin_pilot_form(bool creating) {
    if (world) throw core::Error("Return to the hangar before editing a pilot");
    if (!creating) require_pilot();
    PilotForm form;
    if (!creating) {
        form.name = pilot.name;
        form.callsign = pilot.callsign;
    }
    // When the current pilot has legacy progress, even a new pilot's form starts on that picture;
    // only an edit keeps the raw stored value for the commit.
    if (pilot.legacy_progress) {
        form.picture = picture_of_portrait(pilot.legacy_progress->portrait);
        if (!creating) form.stored_portrait = pilot.legacy_progress->portrait;
    }
    form.difficulty = config.difficulty;
    form.creating = creating;
    form.active_field = name_field;
    // The first key typed, or Backspace, replaces the prefilled text instead of adding to it.
    form.replace_on_key = true;
    // Captured before show changes the screen, so that cancelling can come back here.
    form.return_screen = screen;
    pilot_form = std::move(form);
    show(*this, Screen::PilotEditor);
    status = "Enter name and callsign; ENTER advances";
}

bool Host::pilot_field_key(KeyCode key) {
    // false means the key was not used here: either no field is active, or the key is Up or Down.
    if (!pilot_form || !pilot_form->active_field) return false;
    PilotForm& form = *pilot_form;
    switch (key) {
        case KeyCode::Backspace:
            if (form.replace_on_key) {
                active_text(form).clear();
            } else {
                drop_last_character(active_text(form));
            }
            form.replace_on_key = false;
            return true;
        case KeyCode::Delete:
            active_text(form).clear();
            form.replace_on_key = false;
            return true;
        case KeyCode::Tab:
        case KeyCode::Return:
            if (*form.active_field == name_field) {
                form.active_field = callsign_field;
                selection = 1;
            } else {
                form.active_field.reset();
                selection = form.creating ? confirm_row_creating : confirm_row_editing;
            }
            form.replace_on_key = true;
            return true;
        case KeyCode::Up:
        case KeyCode::Down: return false;
        // While a field is active, every other key counts as handled.
        default: return true;
    }
}

void Host::type_pilot_text(std::string_view text) {
    if (!pilot_form || !pilot_form->active_field) return;
    std::string kept;
    for (const char c : text) {
        // Only printable ASCII is kept; text with none of it leaves both the field and the replace
        // flag untouched.
        if (c >= 0x20 && c <= 0x7E) kept.push_back(c);
    }
    if (kept.empty()) return;
    PilotForm& form = *pilot_form;
    std::string& field = active_text(form);
    if (form.replace_on_key) {
        field.clear();
        form.replace_on_key = false;
    }
    const std::size_t limit = *form.active_field == name_field ? max_name : max_callsign;
    const std::size_t used = characters(field);
    // The limit counts characters, and kept is all ASCII. With "abc" in the name, up to 17 more
    // bytes fit; a field already at or over its limit gets nothing.
    if (used < limit) field.append(kept, 0, limit - used);
}

void Host::commit_pilot_form() {
    if (!pilot_form) throw core::Error("pilot form is not open");
    const PilotForm& form = *pilot_form;
    const std::string name(core::trim_white_space(form.name));
    const std::string callsign(core::trim_white_space(form.callsign));
    // The stored value is written back only while the picture it maps to is still chosen. A value
    // outside the table maps to picture 0, so leaving picture 0 keeps that value and choosing
    // another picture replaces it.
    const std::int32_t portrait = form.stored_portrait && picture_of_portrait(*form.stored_portrait) == form.picture
                                      ? *form.stored_portrait
                                      : portrait_of_picture(form.picture);
    // These throws leave the form open, because it is reset only after a successful commit.
    if (name.empty()) throw core::Error("Enter the pilot's name");
    if (callsign.empty()) throw core::Error("Enter a callsign");
    // Bytes here, while typing counts characters: a name kept from a file
    // with letters beyond ASCII may still be refused.
    if (name.size() > max_name || callsign.size() > max_callsign) {
        throw core::Error("Name permits 20 characters; callsign permits 12");
    }
    if (form.creating) {
        const std::uint32_t previous = config.difficulty;
        // create_pilot reads the difficulty from config, so the form's choice is put there first
        // and undone if creation throws.
        config.difficulty = form.difficulty;
        try {
            create_pilot(name, callsign, form.picture);
        } catch (const core::Error&) {
            config.difficulty = previous;
            throw;
        }
    } else {
        edit_pilot([&](persistence::Pilot& edited) {
            edited.name = name;
            edited.callsign = callsign;
            // A pilot without legacy progress gets it here, with every difficulty set to the
            // pilot's own, so the portrait has a place to be kept.
            if (!edited.legacy_progress) {
                persistence::LegacyProgress progress;
                progress.difficulties.fill(edited.difficulty);
                progress.training = edited.difficulty == 0;
                edited.legacy_progress = progress;
            }
            edited.legacy_progress->portrait = portrait;
        });
        status = "Pilot ID saved";
    }
    pilot_form.reset();
    hangar();
}

void Host::cancel_pilot_form() {
    const Screen back_to = pilot_form ? pilot_form->return_screen : Screen::Title;
    pilot_form.reset();
    go(back_to);
    status = "Pilot ID unchanged";
}

void Host::create_pilot(std::string name, std::string callsign, std::uint32_t picture) {
    std::optional<std::uint32_t> free;
    for (std::uint32_t n = 0; n < slot_count && !free; ++n) {
        // Any directory entry takes the slot, a dangling link included: the
        // link's target must never be written through.
        if (!has_entry(paths.save_path(n))) free = n;
    }
    if (!free) throw core::Error("all pilot slots are occupied");

    persistence::Pilot fresh = persistence::Pilot::make_default();
    fresh.name = std::move(name);
    fresh.callsign = std::move(callsign);
    fresh.credits = starting_credits;
    const std::uint32_t difficulty = config.difficulty;
    fresh.difficulty = difficulty;
    fresh.mods = active_mods.pins;
    persistence::LegacyProgress progress;
    progress.portrait = portrait_of_picture(picture);
    // Deliberate: the fourth difficulty is only carried, and starts at 2.
    progress.difficulties = {difficulty, difficulty, difficulty, 2};
    progress.training = difficulty == 0;
    progress.training_completed = difficulty != 0;
    fresh.legacy_progress = progress;
    fresh.inventory[content::ContentId(std::string(energy_item))] = starting_energy;

    fresh.validate(active_mods.registry, active_mods.pins);
    // The pilot is validated before anything is written or switched; in preview it becomes current
    // without a save file.
    if (!preview) fresh.save(paths.save_path(*free));

    // The previous pilot's script states and generators are cleared so the new pilot starts
    // without them.
    active_mods.scripts.set_states({});
    active_mods.scripts.set_generators({});
    slot = *free;
    pilot = std::move(fresh);
    blocked_reason.reset();
    tolerant_load = false;
    pending_load.reset();
    status = fmt::format("New pilot in slot {:04}", slot);
}

}  // namespace desktop
