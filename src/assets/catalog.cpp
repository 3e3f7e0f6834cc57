/*
 * Builds an asset catalog from INDEX text and reads its files on demand. open bounds INDEX to 4
 * MiB, requires UTF-8, resolves the root once and gives parse a check that resolves each listed
 * path inside that root, with one shared ContainmentPass. parse fills entries_ by hex id and
 * names_ by upper-cased file name, and refuses malformed lines, oversized or duplicate entries and
 * an empty catalog. named, sprite, verify and palette all go through read, which resolves the
 * entry again below the stored root and compares the bytes with the declared size.
 */
#include "assets/catalog.hpp"

#include <fmt/format.h>

#include "assets/catalog_names.hpp"
#include "assets/contained.hpp"
#include "core/parse_int.hpp"
#include "core/read_file.hpp"
#include "core/text.hpp"

namespace assets {

namespace {

// Splits at line feeds; one carriage return before a line feed (or at the
// end of the final line) is dropped. A final line without a line feed counts.
template <typename Visit>
void for_each_line(std::string_view text, Visit visit) {
    // Blank lines are counted too, so an error names the line as it stands in INDEX.
    std::size_t number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // With no line feed left, the rest is the final line; for "a\n" the text ends empty after
        // "a", so no extra empty line is visited.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        visit(++number, line);
    }
}

}  // namespace

std::string_view asset_file_name(std::string_view path) {
    std::string_view last;
    std::size_t start = 0;
    // Running to i == size treats the end as a separator, so the last part is seen:
    // "art\./GAME.PAL" gives "art", ".", "GAME.PAL", and "." is skipped, leaving "GAME.PAL".
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/' || path[i] == '\\') {
            const std::string_view part = path.substr(start, i - start);
            if (!part.empty() && part != ".") last = part;
            start = i + 1;
        }
    }
    // "", "./" and "dir/.." leave no usable name.
    if (last.empty() || last == "..") throw core::Error("missing asset name");
    return last;
}

Catalog Catalog::parse(std::filesystem::path root, std::string_view index_text,
                       const std::function<void(std::string_view)>& check_path) {
    // A root that does not resolve is stored as a failure and surfaces only when a path is
    // resolved against it.
    ResolvedRoot resolved(root);
    return parse(std::move(root), std::move(resolved), index_text, check_path);
}

Catalog Catalog::parse(std::filesystem::path root, ResolvedRoot resolved_root, std::string_view index_text,
                       const std::function<void(std::string_view)>& check_path) {
    Catalog catalog(std::move(root), std::move(resolved_root));
    for_each_line(index_text, [&](std::size_t number, std::string_view line) {
        if (core::trim_white_space(line).empty()) return;
        const auto fields = core::split_white_space(line);
        if (fields.size() != 3) throw core::Error::format("INDEX line {}: expected id, size, path", number);
        // For "1a 300 GAME.PAL" the id is 26 and the size 300.
        const auto id = core::parse_int<std::uint32_t>(fields[0], 16);
        const auto size = core::parse_int<std::uint64_t>(fields[1], 10);
        if (size > max_asset_size) throw core::Error("asset exceeds 64 MiB");
        const std::string_view path = fields[2];
        check_path(path);
        // Ids must be unique but names need not be: names_ keeps the first id for each upper-cased
        // name and ignores later ones silently.
        const auto [entry, inserted] =
            catalog.entries_.try_emplace(id, Entry{std::filesystem::path(std::string(path)), size, id});
        if (!inserted) throw core::Error::format("duplicate asset id {:x}", id);
        // INDEX text is valid UTF-8, so the name needs no replacement.
        catalog.names_.try_emplace(core::ascii_upper(asset_file_name(path)), id);
    });
    // Checked after every line, so an INDEX of only blank lines fails.
    if (catalog.entries_.empty()) throw core::Error("empty catalog");
    return catalog;
}

Catalog Catalog::open(const std::filesystem::path& root) {
    const std::string text = core::read_bounded_text(root / "INDEX", max_index_size, "INDEX exceeds 4 MiB");
    core::require_utf8(text);
    const ResolvedRoot resolved(root);
    // Folders and listings seen by one path serve the rest of this parse; nothing of the pass is
    // kept for later reads.
    ContainmentPass seen;
    return parse(root, resolved, text, [&](std::string_view path) { resolved.contained(path, &seen); });
}

std::optional<std::uint32_t> Catalog::find(std::string_view name) const {
    // Both sides are upper-cased, so "game.pal" finds "GAME.PAL".
    const auto found = names_.find(core::ascii_upper(name));
    if (found == names_.end()) return std::nullopt;
    return found->second;
}

std::uint32_t Catalog::id(std::string_view name) const {
    const std::optional<std::uint32_t> found = find(name);
    if (!found) throw core::Error::format("missing asset {}", name);
    return *found;
}

std::vector<std::uint8_t> Catalog::read(std::uint32_t id) const {
    const auto found = entries_.find(id);
    if (found == entries_.end()) throw core::Error::format("unknown asset {:x}", id);
    const Entry& entry = found->second;
    const auto mismatch = [&](std::uint64_t actual) {
        return core::Error::format("asset {:x}: INDEX size {} != actual {}", id, entry.size, actual);
    };
    // Resolved afresh on each read, with no pass, so a link or removal made after open is caught
    // here.
    const auto path = resolved_root_.contained(entry.path.native());
    // The size is checked before reading so that a grown file is never
    // loaded whole, and again after, in case it changed in between.
    auto bytes = core::read_file(
        path,
        [&](std::uint64_t reported) {
            if (reported != entry.size) throw mismatch(reported);
        },
        entry.size + 1);
    if (bytes.size() != entry.size) throw mismatch(bytes.size());
    return bytes;
}

std::vector<std::uint8_t> Catalog::named(std::string_view name) const { return read(id(name)); }

Sprite Catalog::sprite(std::uint32_t id) const {
    const auto bytes = read(id);
    return core::with_context([&] { return fmt::format("sprite {:x}", id); }, [&] { return Sprite::decode(bytes); });
}

std::uint64_t Catalog::verify() const {
    // The first failing read throws, so a count is returned only when every file matches its
    // declared size.
    for (const auto& [id, entry] : entries_) read(id);
    return entries_.size();
}

Palette Catalog::palette() const { return decode_palette(read(id(names::palette))); }

}  // namespace assets
