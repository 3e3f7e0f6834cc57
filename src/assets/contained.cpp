#include "assets/contained.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <system_error>
#include <vector>

#include "core/error.hpp"

namespace assets {

namespace {

constexpr bool is_separator(char c) { return c == '/' || c == '\\'; }

constexpr bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The components between separators, empty ones included.
std::vector<std::string_view> raw_components(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || is_separator(path[i])) {
            parts.push_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

bool within(const std::filesystem::path& root, const std::filesystem::path& candidate) {
    auto r = root.begin();
    auto c = candidate.begin();
    for (; r != root.end(); ++r, ++c) {
        if (c == candidate.end() || *r != *c) return false;
    }
    return true;
}

// Whether an entry below a canonical root keeps the path canonical: a
// directory, or as the last component a regular file, but no link. A path of
// such entries only is its own canonical form, so a status per component
// replaces the resolver's walk from the top of the file system; anything else
// (a link, a missing entry, another kind of file, an error) is left to the
// resolver, which gives the exact result or error.
bool plain_entry(const std::string& path, bool last) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return false;
    return S_ISDIR(info.st_mode) || (last && S_ISREG(info.st_mode));
}

// The names of the regular files (not links) in `folder`, from one reading
// of its listing; those the file system does not give a kind for are left
// out, as is everything when the listing cannot be read.
std::set<std::string, std::less<>> regular_files(const std::string& folder) {
    std::set<std::string, std::less<>> names;
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) return names;
    while (const dirent* entry = ::readdir(listing)) {
        if (entry->d_type == DT_REG) names.emplace(entry->d_name);
    }
    ::closedir(listing);
    return names;
}

// Whether `name` is a regular file in `folder` (relative, at `path`) by the
// folder's listing, read once per pass.
bool listed_regular(ContainmentPass& seen, const std::string& folder, std::string_view path, std::string_view name) {
    const auto [files, added] = seen.files.try_emplace(folder);
    if (added) files->second = regular_files(std::string(path));
    return files->second.contains(name);
}

void require_lexically_contained(std::string_view relative) {
    if (!lexically_contained(relative)) {
        throw core::Error::format("asset path must stay inside its root: {}", relative);
    }
}

}  // namespace

bool lexically_contained(std::string_view relative) {
    if (relative.empty()) return true;
    // Absolute, rooted or server-share forms.
    if (is_separator(relative.front())) return false;
    // A drive prefix ("C:", "C:name").
    if (relative.size() >= 2 && is_ascii_letter(relative[0]) && relative[1] == ':') return false;
    const auto parts = raw_components(relative);
    if (parts.front() == ".") return false;
    return std::none_of(parts.begin(), parts.end(), [](std::string_view part) { return part == ".."; });
}

std::filesystem::path canonical_root(const std::filesystem::path& root) {
    std::error_code ec;
    auto canonical = std::filesystem::canonical(root, ec);
    if (ec) throw core::Error(ec.message()).context("asset root does not exist");
    return canonical;
}

std::filesystem::path contained(const std::filesystem::path& root, std::string_view relative) {
    require_lexically_contained(relative);
    return contained_in(canonical_root(root), relative);
}

namespace {

// contained_in for a path already known to be lexically contained.
std::filesystem::path resolve_below(const std::filesystem::path& canonical_root, std::string_view relative,
                                    ContainmentPass* seen) {
    std::vector<std::string_view> names = raw_components(relative);
    // Doubled separators and inner "." are harmless.
    std::erase_if(names, [](std::string_view part) { return part.empty() || part == "."; });
    // The path so far as text: a path object is made only where the file
    // system is asked, since composing one per component was most of the
    // time a catalog took to check.
    std::string joined = canonical_root.native();
    bool plain = !names.empty();  // the root itself is resolved again
    std::string folder;  // the names so far, joined by "/"
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::size_t parent_length = joined.size();
        if (joined.empty() || joined.back() != '/') joined += '/';
        joined += names[i];
        const bool last = i + 1 == names.size();
        if (!plain) continue;
        if (seen == nullptr) {
            plain = plain_entry(joined, last);
        } else if (last) {
            // Anything the listing does not show as a regular file is looked
            // at on its own, for the exact result or error.
            plain = listed_regular(*seen, folder, std::string_view(joined).substr(0, parent_length), names[i]) ||
                    plain_entry(joined, true);
        } else {
            folder.append(folder.empty() ? "" : "/").append(names[i]);
            if (seen->folders.contains(folder)) continue;
            plain = plain_entry(joined, false);
            if (plain) seen->folders.insert(folder);
        }
    }
    if (plain) return joined;
    std::error_code ec;
    auto resolved = std::filesystem::canonical(joined, ec);
    if (ec) throw core::Error(ec.message()).context(fmt::format("missing asset {}", relative));
    if (!within(canonical_root, resolved)) throw core::Error("asset symlink escapes its root");
    return resolved;
}

}  // namespace

std::filesystem::path contained_in(const std::filesystem::path& canonical_root, std::string_view relative,
                                   ContainmentPass* seen) {
    require_lexically_contained(relative);
    return resolve_below(canonical_root, relative, seen);
}

ResolvedRoot::ResolvedRoot(const std::filesystem::path& root) {
    try {
        canonical_ = canonical_root(root);
    } catch (const core::Error& error) {
        failure_ = error;
    }
}

std::filesystem::path ResolvedRoot::contained(std::string_view relative, ContainmentPass* seen) const {
    require_lexically_contained(relative);
    if (failure_) throw *failure_;
    return resolve_below(canonical_, relative, seen);
}

}  // namespace assets
