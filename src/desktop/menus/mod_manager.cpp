/*
 * Builds the diagnostics text for installed mods and toggles mods in the pending load order.
 * Host::diagnostics gathers the status, details of a focused mod, the blocked reason, discovery
 * problems, HD warnings, the active and pending orders, overrides and two lines per installed mod,
 * then cut_lines breaks them into rows of diagnostics_row_length code points. open_diagnostics
 * records the focused mod and the screen and row to return to. toggle_mod only edits
 * host.mod_order, and nothing takes effect until Apply selections.
 */
#include <algorithm>

#include <fmt/ranges.h>

#include "core/semver.hpp"
#include "core/text.hpp"
#include "desktop/menus/menus.hpp"
#include "desktop/menus/verbs.hpp"
#include "mod_selection/plan.hpp"

namespace desktop {

namespace {

bool contains(const std::vector<std::string>& list, std::string_view id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

// The row of a mod on the Mods screen: 2 plus its place among the installed
// ids (2 when it is not installed).
std::size_t mod_row(const Host& host, const std::string& id) {
    // The installed ids are fetched afresh on each call.
    const std::vector<std::string> ids = host.mod_ids();
    const auto found = std::find(ids.begin(), ids.end(), id);
    // The third installed id, at index 2, sits on row first_mod_row + 2.
    return first_mod_row + (found == ids.end() ? 0 : static_cast<std::size_t>(found - ids.begin()));
}

// Whether `version` satisfies `requirement`; texts that do not parse never do.
bool satisfies(const std::string& requirement, const std::string& version) {
    try {
        // Parse failures count as unmet instead of reaching the menu as an error.
        return core::semver::parse_requirement(requirement).matches(core::semver::parse_version(version));
    } catch (const core::Error&) {
        return false;
    }
}

// std::map iterates by key, so dependencies print sorted by id, e.g. {"base": ">=1.0"}.
std::string dependency_map_debug(const std::map<std::string, std::string>& dependencies) {
    std::string text = "{";
    bool first = true;
    for (const auto& [id, requirement] : dependencies) {
        if (!first) text += ", ";
        first = false;
        text += debug_quoted(id);
        text += ": ";
        text += debug_quoted(requirement);
    }
    text += "}";
    return text;
}

// Ids keep manifest order, each escaped by debug_quoted.
std::string id_list_debug(const std::vector<std::string>& ids) {
    std::string text = "[";
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i > 0) text += ", ";
        text += debug_quoted(ids[i]);
    }
    text += "]";
    return text;
}

void focused_mod_lines(const Host& host, const modding::Manifest& manifest, std::vector<std::string>& lines) {
    lines.push_back(fmt::format("{} {} / API {}", manifest.name, manifest.version, manifest.api_version));
    lines.push_back(manifest.description);
    for (std::string& line : dependency_lines(manifest, host.discovery, host.mod_order))
        lines.push_back(std::move(line));
    lines.push_back(manifest.conflicts.empty() ? std::string("Conflicts: none")
                                               : fmt::format("Conflicts: {}", fmt::join(manifest.conflicts, ", ")));
    const auto position = std::find(host.mod_order.begin(), host.mod_order.end(), manifest.id);
    if (position != host.mod_order.end()) {
        // The place is 1-based: the first id of a three-mod order shows as 1 / 3.
        lines.push_back(fmt::format("Requested load priority: {} / {} (later overrides win)",
                                    position - host.mod_order.begin() + 1, host.mod_order.size()));
    }
}

}  // namespace

std::string debug_quoted(std::string_view text) {
    std::string quoted = "\"";
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t start = at;
        const char32_t c = core::next_code_point(text, at);
        switch (c) {
            case U'"': quoted += "\\\""; break;
            case U'\\': quoted += "\\\\"; break;
            case U'\n': quoted += "\\n"; break;
            case U'\r': quoted += "\\r"; break;
            case U'\t': quoted += "\\t"; break;
            default:
                if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
                    quoted += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
                } else {
                    // Copies the source bytes of this code point instead of re-encoding c.
                    quoted += text.substr(start, at - start);
                }
        }
    }
    quoted += '"';
    return quoted;
}

// Cuts each line into pieces of `piece` code points without splitting one: with piece 3, a seven
// code point line gives rows of 3, 3 and 1, and an empty line gives no row.
std::vector<std::string> cut_lines(const std::vector<std::string>& lines, std::size_t piece) {
    std::vector<std::string> rows;
    for (const std::string& line : lines) {
        std::size_t start = 0;
        std::size_t at = 0;
        std::size_t count = 0;
        while (at < line.size()) {
            core::next_code_point(line, at);
            if (++count == piece) {
                rows.push_back(line.substr(start, at - start));
                start = at;
                count = 0;
            }
        }
        // The remainder shorter than piece becomes its own row.
        if (start < line.size()) rows.push_back(line.substr(start));
    }
    return rows;
}

std::vector<std::string> dependency_lines(const modding::Manifest& manifest, const modding::Discovery& discovery,
                                          const std::vector<std::string>& enabled) {
    // No dependencies gives exactly one line.
    if (manifest.dependencies.empty()) return {"Dependencies: none"};
    std::vector<std::string> lines;
    lines.reserve(manifest.dependencies.size());
    for (const auto& [id, requirement] : manifest.dependencies) {
        const auto installed = discovery.installed.find(id);
        std::string state;
        if (installed == discovery.installed.end()) {
            state = "MISSING";
        } else {
            const std::string& version = installed->second.manifest.version;
            // A version mismatch wins over enabled or disabled; a dependency only counts as
            // enabled when its version fits and it is in the given order.
            const std::string_view verdict = !satisfies(requirement, version) ? "VERSION MISMATCH"
                                             : contains(enabled, id)          ? "enabled"
                                                                              : "DISABLED";
            state = fmt::format("installed {} {}", version, verdict);
        }
        lines.push_back(fmt::format("Requires {} {}: {}", id, requirement, state));
    }
    return lines;
}

std::vector<std::string> Host::diagnostics() const {
    std::vector<std::string> lines;
    lines.push_back(status);
    if (diagnostics_mod) {
        // A focused mod that is no longer installed after a rescan adds no lines.
        const auto focused = discovery.installed.find(*diagnostics_mod);
        if (focused != discovery.installed.end()) focused_mod_lines(*this, focused->second.manifest, lines);
    }
    if (blocked_reason) lines.push_back(*blocked_reason);
    lines.insert(lines.end(), discovery.problems.begin(), discovery.problems.end());
    lines.insert(lines.end(), hd.warnings.begin(), hd.warnings.end());
    lines.push_back(hd_loaded
                        ? fmt::format("HD art: {} supplied frames, {} decoded; absent artwork uses original sprites",
                                      hd.registered_count(), hd.validated_count())
                        : std::string("HD pack not loaded; enable HD art in Options to inspect it"));
    std::vector<std::string> active;
    active.reserve(active_mods.pins.size());
    for (const modding::ModPin& pin : active_mods.pins) active.push_back(pin.id);
    lines.push_back(fmt::format("Active order: {}", fmt::join(active, ", ")));
    lines.push_back(fmt::format("Pending order: {}", fmt::join(mod_order, ", ")));
    lines.insert(lines.end(), active_mods.registry.overrides.begin(), active_mods.registry.overrides.end());
    for (const auto& [id, installed] : discovery.installed) {
        const modding::Manifest& manifest = installed.manifest;
        lines.push_back(fmt::format("{} {}: {}", id, manifest.version, manifest.description));
        lines.push_back(fmt::format("Dependencies: {}; conflicts: {}", dependency_map_debug(manifest.dependencies),
                                    id_list_debug(manifest.conflicts)));
    }
    // Status and manifest texts can be any length, so every line is cut to the row length.
    return cut_lines(lines, diagnostics_row_length);
}

void Host::open_diagnostics() {
    // Reopening from Diagnostics is ignored, so the saved return screen never becomes Diagnostics
    // itself.
    if (screen == Screen::Diagnostics) return;
    diagnostics_mod.reset();
    // Only a row on the mod list focuses a mod; other screens and the Apply and Rescan rows clear
    // the focus.
    if (screen == Screen::Mods && selection >= first_mod_row &&
        selection - first_mod_row < discovery.installed.size()) {
        diagnostics_mod = mod_ids()[selection - first_mod_row];
    }
    // Saved before show, which resets the selection to 0.
    diagnostics_return = screen;
    diagnostics_return_selection = selection;
    show(*this, Screen::Diagnostics);
    play_ui_sound(sounds::menu);
}

void toggle_mod(Host& host, const std::string& id) {
    if (contains(host.mod_order, id)) {
        mod_selection::DisablePlan plan = mod_selection::plan_disable(host.discovery, host.mod_order, id);
        // plan_disable may take other mods along; when it removes only this one, the pending order
        // changes at once with no confirmation.
        if (plan.removed.size() == 1 && plan.removed.front() == id) {
            host.mod_order = std::move(plan.remaining);
            host.status = fmt::format("Deselected {}. Choose Apply selections", id);
            host.selection = mod_row(host, id);
            return;
        }
        // Others go with it: the player confirms first, starting on Cancel.
        host.disable_plan = std::move(plan);
        // leave_mods keeps the Mods selection, and the screen is set directly so the selection can
        // start on row 1, Cancel.
        leave_mods(host);
        host.screen = Screen::ConfirmDisable;
        host.selection = 1;
        return;
    }
    // plan_enable returns the whole new order with any mods pulled in alongside; added keeps those
    // not selected before, in the new order.
    std::vector<std::string> order = mod_selection::plan_enable(host.discovery, host.mod_order, id);
    std::vector<std::string> added;
    for (const std::string& entry : order) {
        if (!contains(host.mod_order, entry)) added.push_back(entry);
    }
    host.status = fmt::format("Selected {}. Choose Apply selections", fmt::join(added, ", "));
    host.mod_order = std::move(order);
    host.selection = mod_row(host, id);
}

}  // namespace desktop
