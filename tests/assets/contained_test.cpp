/*
 * Tests that assets::contained resolves a relative asset path under a root directory, and that it
 * refuses, with a fixed message, any path that could leave that root: absolute, drive-qualified,
 * UNC, dot-led or dot-dot paths, and symlinks whose target lies outside the canonical root.
 * Successful results are compared with fs::canonical of the expected file, so the answers are
 * expected in canonical form. ResolvedRoot must give the same path or error text as contained for
 * each root and path, both with and without a ContainmentPass, which records the plain folders and
 * file names it listed. failure_of is compared with "ok" after a call that returns and with the
 * error text after one that throws.
 */
#include "assets/contained.hpp"

#include <gtest/gtest.h>

#include <cerrno>

#include "core/read_file.hpp"
#include "synthetic/game_data.hpp"
#include "test_util.hpp"

namespace {

namespace fs = std::filesystem;
using synthetic::TempDir;

// The platform's own text for a missing file, so the expectations hold whatever wording the system
// uses.
const std::string kNoFile = core::system_message(ENOENT);

TEST(Contained, RefusesEveryWayOutAndResolvesPlainNames) {
    TempDir dir;
    synthetic::write_file(dir.path() / "a" / "b", std::vector<std::uint8_t>{1});
    // Expected paths are built from the canonical root because successful answers come back in
    // canonical form.
    const auto root = fs::canonical(dir.path());
    struct Case {
        std::string relative;
        std::string expected;  // "" when it resolves to root/a/b
    };
    auto refused = [](const std::string& r) { return "asset path must stay inside its root: " + r; };
    // Backslashes count as separators, and doubled separators or inner and trailing "." are
    // accepted. A leading "./", any "..", and a leading slash, double slash or drive letter are
    // refused, even where the path would land back inside, as "a/../a/b" would.
    const Case cases[] = {
        {"a/b", ""},
        {"a\\b", ""},
        {"a/./b", ""},
        {"a//b", ""},
        {"a\\\\b", ""},
        {"a/b/.", ""},
        {"/a/b", refused("/a/b")},
        {"\\a\\b", refused("\\a\\b")},
        {"\\\\server\\share\\a", refused("\\\\server\\share\\a")},
        {"//server/share/a", refused("//server/share/a")},
        {"C:a/b", refused("C:a/b")},
        {"c:\\a\\b", refused("c:\\a\\b")},
        {"./a/b", refused("./a/b")},
        {".\\a\\b", refused(".\\a\\b")},
        {".", refused(".")},
        {"..", refused("..")},
        {"../a/b", refused("../a/b")},
        {"a/../a/b", refused("a/../a/b")},
        {"a\\..\\a\\b", refused("a\\..\\a\\b")},
        {"a/b/..", refused("a/b/..")},
        {"a/missing", "missing asset a/missing: " + kNoFile},
    };
    for (const auto& c : cases) {
        fs::path resolved;
        // The lambda stores the result in resolved so a successful case can also be checked for
        // its path.
        const auto got = failure_of([&] { resolved = assets::contained(dir.path(), c.relative); });
        if (c.expected.empty()) {
            EXPECT_EQ(got, "ok") << c.relative;
            EXPECT_EQ(resolved, root / "a" / "b") << c.relative;
        } else {
            EXPECT_EQ(got, c.expected) << c.relative;
        }
    }
    // The empty path names the root itself.
    EXPECT_EQ(assets::contained(dir.path(), ""), root);
    // A directory resolves as well; a file in the middle of a path is the
    // system's error.
    EXPECT_EQ(assets::contained(dir.path(), "a"), root / "a");
    EXPECT_EQ(failure_of([&] { assets::contained(dir.path(), "a/b/c"); }),
              "missing asset a/b/c: " + core::system_message(ENOTDIR));
}

TEST(Contained, RootMustExist) {
    TempDir dir;
    // A missing root reports the system's error for the root, not for the asset path.
    EXPECT_EQ(failure_of([&] { assets::contained(dir.path() / "none", "x"); }),
              "asset root does not exist: " + kNoFile);
    // The lexical check comes first.
    EXPECT_EQ(failure_of([&] { assets::contained(dir.path() / "none", "../x"); }),
              "asset path must stay inside its root: ../x");
}

TEST(Contained, LinksMayNotLeaveTheRoot) {
    TempDir outside;
    TempDir dir;
    synthetic::write_file(outside.path() / "secret", std::vector<std::uint8_t>{1});
    synthetic::write_file(dir.path() / "inside", std::vector<std::uint8_t>{2});
    fs::create_symlink(outside.path() / "secret", dir.path() / "to_secret");
    fs::create_directory_symlink(outside.path(), dir.path() / "to_outside");
    fs::create_symlink(dir.path() / "inside", dir.path() / "to_inside");
    fs::create_directory_symlink(dir.path(), dir.path() / "self");

    // Links are followed to their targets: a name inside the root that points outside fails, while
    // links that stay inside resolve to the canonical target, even through repeated self links.
    EXPECT_EQ(failure_of([&] { assets::contained(dir.path(), "to_secret"); }), "asset symlink escapes its root");
    EXPECT_EQ(failure_of([&] { assets::contained(dir.path(), "to_outside/secret"); }),
              "asset symlink escapes its root");
    EXPECT_EQ(assets::contained(dir.path(), "to_inside"), fs::canonical(dir.path() / "inside"));
    EXPECT_EQ(assets::contained(dir.path(), "self/self/inside"), fs::canonical(dir.path() / "inside"));
    EXPECT_EQ(assets::contained(dir.path(), "self"), fs::canonical(dir.path()));
    EXPECT_EQ(failure_of([&] { assets::contained(dir.path(), "self/to_outside"); }),
              "asset symlink escapes its root");

    // A root reached through a link is compared in its canonical form.
    TempDir holder;
    fs::create_directory_symlink(dir.path(), holder.path() / "data");
    EXPECT_EQ(assets::contained(holder.path() / "data", "inside"), fs::canonical(dir.path() / "inside"));
}

// A root resolved once answers every path as contained does, error for
// error, and still checks each path: a file that becomes a link out of the
// root after the root was resolved is refused.
TEST(ResolvedRoot, AnswersAsContainedDoes) {
    TempDir outside;
    TempDir dir;
    synthetic::write_file(outside.path() / "secret", std::vector<std::uint8_t>{1});
    synthetic::write_file(dir.path() / "a" / "b", std::vector<std::uint8_t>{2});
    fs::create_symlink(outside.path() / "secret", dir.path() / "to_secret");
    fs::create_directory_symlink(dir.path(), dir.path() / "self");
    const auto answer = [](const auto& resolve) {
        fs::path resolved;
        const std::string failure = failure_of([&] { resolved = resolve(); });
        return failure == "ok" ? resolved.string() : failure;
    };
    // The roots include a link to the directory, a missing path and a file, so the error texts for
    // bad roots must match too.
    for (const fs::path& root : {dir.path(), dir.path() / "self", dir.path() / "none", dir.path() / "a" / "b"}) {
        const assets::ResolvedRoot resolved(root);
        // One pass remembering the plain folders it met answers alike too.
        assets::ContainmentPass seen;
        for (const std::string relative :
             {"a/b", "a\\b", "", "a", "../a", "/a", "a/missing", "to_secret", "self/a/b", "self/a/b", "a/b"}) {
            const std::string expected = answer([&] { return assets::contained(root, relative); });
            EXPECT_EQ(answer([&] { return resolved.contained(relative); }), expected) << root << " " << relative;
            EXPECT_EQ(answer([&] { return resolved.contained(relative, &seen); }), expected) << root << " " << relative;
        }
        // Only plain folders are remembered: not a link to one, nor a file.
        EXPECT_EQ(seen.folders.count("self"), 0u) << root;
        EXPECT_EQ(seen.folders.count("a/b"), 0u) << root;
    }

    const assets::ResolvedRoot resolved(dir.path());
    assets::ContainmentPass seen;
    EXPECT_EQ(resolved.contained("a/b", &seen), fs::canonical(dir.path() / "a" / "b"));
    using Names = std::set<std::string, std::less<>>;
    // Resolving "a/b" records the folder "a" together with the listing of its file names.
    EXPECT_EQ(seen.folders, Names{"a"});
    EXPECT_EQ(seen.files["a"], Names{"b"});
    fs::remove(dir.path() / "a" / "b");
    fs::create_symlink(outside.path() / "secret", dir.path() / "a" / "b");
    // Without a pass the path is checked again, so the new link out of the root is refused.
    EXPECT_EQ(failure_of([&] { resolved.contained("a/b"); }), "asset symlink escapes its root");
    // Within one pass the listing stands for the folder as it was; a new
    // pass sees the link.
    assets::ContainmentPass again;
    EXPECT_EQ(failure_of([&] { resolved.contained("a/b", &again); }), "asset symlink escapes its root");
}

}  // namespace
