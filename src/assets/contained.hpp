#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/error.hpp"

// Path containment: every file below a data, package or artwork root is
// opened through `contained`.
namespace assets {

// True when `relative` is a relative path of plain names: no leading
// separator, no drive or server prefix, no leading "." and no ".."
// component. Slash and backslash both separate components, on every
// platform, since the game's catalog and packages are written with either.
bool lexically_contained(std::string_view relative);

// Resolves `relative` under `root` and returns its canonical path (links
// resolved). Fails with
//   "asset path must stay inside its root: {relative}" for a refused path,
//   the system error with context "asset root does not exist",
//   the system error with context "missing asset {relative}",
//   "asset symlink escapes its root" when links lead outside the root.
std::filesystem::path contained(const std::filesystem::path& root, std::string_view relative);

// The canonical form of a root: the system error with context "asset root
// does not exist" when it cannot be resolved.
std::filesystem::path canonical_root(const std::filesystem::path& root);

// What one pass over many paths below a root has seen, such as checking a
// whole catalog at once: the folders found to be plain folders (no links),
// and the plain regular files of each folder, read from its listing at once.
// The paths of one folder then need no status call each. It stands for the
// file system as the pass found it: it serves checks made all at once, and a
// file is opened only after its own path is checked again without it.
struct ContainmentPass {
    std::set<std::string, std::less<>> folders;  // relative, joined by "/"
    // By folder ("" for the root itself): its regular files.
    std::map<std::string, std::set<std::string, std::less<>>, std::less<>> files;
};

// As `contained`, under a root already made canonical by canonical_root: the
// cheaper form for resolving many paths under one root. `seen`, when given,
// holds what this pass has found so far and takes what it finds.
std::filesystem::path contained_in(const std::filesystem::path& canonical_root, std::string_view relative,
                                   ContainmentPass* seen = nullptr);

// A root resolved once for many paths below it. `contained(relative)` gives
// what assets::contained(root, relative) gives, the same errors in the same
// order (a refused path before a root that does not resolve), while the root
// is resolved only when this is made; each path is still resolved and checked.
class ResolvedRoot {
public:
    explicit ResolvedRoot(const std::filesystem::path& root);

    std::filesystem::path contained(std::string_view relative, ContainmentPass* seen = nullptr) const;

private:
    std::filesystem::path canonical_;
    std::optional<core::Error> failure_;  // why the root did not resolve
};

}  // namespace assets
