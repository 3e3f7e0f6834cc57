#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/contained.hpp"
#include "assets/palette.hpp"
#include "assets/sprite.hpp"
#include "core/error.hpp"

namespace assets {

// The largest file a catalog line may declare (64 MiB).
inline constexpr std::uint64_t max_asset_size = 67108864;
// The largest INDEX read (4 MiB): a real catalog is a few tens of KiB.
inline constexpr std::uint64_t max_index_size = 4194304;

// One line of the catalog.
struct Entry {
    std::filesystem::path path;  // relative, exactly as written in INDEX
    std::uint64_t size = 0;      // declared size in bytes
    std::uint32_t id = 0;

    friend bool operator==(const Entry&, const Entry&) = default;
};

// The opened game data: the INDEX catalog of a directory of loose files.
// Immutable once built; every read goes to disk again and checks the size.
class Catalog {
public:
    // No entries and no root: every read fails as below a missing root.
    Catalog() : Catalog({}, ResolvedRoot({})) {}

    // Reads and checks ROOT/INDEX; every listed file must exist inside root.
    static Catalog open(const std::filesystem::path& root);

    // Builds a catalog from INDEX text. `check_path` is called with each
    // line's path where containment is checked and throws to refuse it.
    static Catalog parse(std::filesystem::path root, std::string_view index_text,
                         const std::function<void(std::string_view)>& check_path);

    const std::filesystem::path& root() const { return root_; }
    const std::map<std::uint32_t, Entry>& entries() const { return entries_; }
    // Upper-cased file names to the id of the first entry carrying them.
    const std::map<std::string, std::uint32_t>& names() const { return names_; }

    // The id of the first entry whose file name matches, ignoring ASCII case;
    // none when no entry does.
    std::optional<std::uint32_t> find(std::string_view name) const;
    // The same, failing with "missing asset {name}" when no entry matches.
    std::uint32_t id(std::string_view name) const;
    // The whole file of an entry, freshly read and checked against its size.
    std::vector<std::uint8_t> read(std::uint32_t id) const;
    std::vector<std::uint8_t> named(std::string_view name) const;
    // The entry decoded as a game picture.
    Sprite sprite(std::uint32_t id) const;
    // Reads every entry once in ascending id order; the number of entries.
    std::uint64_t verify() const;
    // The game palette (by its catalog name), converted to 8-bit colour.
    Palette palette() const;

private:
    Catalog(std::filesystem::path root, ResolvedRoot resolved_root)
        : root_(std::move(root)), resolved_root_(std::move(resolved_root)) {}
    static Catalog parse(std::filesystem::path root, ResolvedRoot resolved_root, std::string_view index_text,
                         const std::function<void(std::string_view)>& check_path);

    std::filesystem::path root_;
    // The root resolved when the catalog was made; every read resolves its
    // file below it.
    ResolvedRoot resolved_root_;
    std::map<std::uint32_t, Entry> entries_;
    std::map<std::string, std::uint32_t> names_;
};

// The last plain component of a catalog path (slash and backslash both
// separate); fails with "missing asset name" when there is none.
std::string_view asset_file_name(std::string_view path);

}  // namespace assets
