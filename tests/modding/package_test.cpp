/*
 * Checks how a mod folder is walked, hashed and read. load_package checks the folder itself, every
 * name and entry type, and the depth, size and count limits. It then returns the manifest, the
 * canonical root and a digest of the contents, and hash_path_less fixes the order in which files
 * enter that digest. read_package_file and modding::fs::read_regular_file read single entries and
 * decide on the opened descriptor. Most cases start from hello(), a ModPackage with the hello
 * manifest inside a TempDir.
 */
#include "modding/package.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "modding/package_fs.hpp"
#include "package_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using package_test::kHelloManifest;
using package_test::kNoFile;
using synthetic::ModPackage;
using synthetic::TempDir;

// Builds the package whose manifest the golden digests in this file assume.
ModPackage hello(const fs::path& folder) {
    ModPackage package(folder, "hello");
    package.manifest(kHelloManifest);
    return package;
}

// Digests computed outside this code from the package bytes.
TEST(PackageHash, GoldenDigestsOfWrittenPackages) {
    TempDir dir;
    auto package = hello(dir.path() / "hello");
    const auto loaded = modding::load_package(package.folder());
    EXPECT_EQ(loaded.hash, "a01d0dcc9c9a2f5590dcb58c1c87bf59dac00a9ca8cbeb57527f7478d2be5f80");
    // root is the canonical path of the folder, with links and relative parts resolved.
    EXPECT_EQ(loaded.root, fs::canonical(package.folder()));
    EXPECT_EQ(loaded.manifest.id, "hello");

    package.file("notes/empty.txt", "");
    // Adding even an empty file changes the digest, because its name is hashed.
    EXPECT_EQ(modding::load_package(package.folder()).hash,
              "2a76394b95bc8512921d6e01207393636b9fd88077f73175a10ef0d3f36eb90f");
}

// Components compare as byte strings: "/" ends a component, so it ranks below
// "-" and "." although its byte is larger.
TEST(PackageHash, GoldenDigestFollowsComponentOrder) {
    TempDir dir;
    auto package = hello(dir.path() / "p");
    package.file("a/b/c", "1").file("a-b", "2").file("a.txt", "3").file("Z.txt", "4");
    EXPECT_EQ(modding::load_package(package.folder()).hash,
              "8ea86413304c38535f37bc1acffa5cdaa402159b2e54fc786566471a994b53ff");
}

TEST(PackageHash, PathOrder) {
    // Sorted by component, "a/b" precedes "a-b": the first components "a" and "a-b" are compared,
    // and the prefix ranks first, whereas bytewise '-' (0x2D) is below '/' (0x2F). 'Z' (0x5A)
    // sorts before lowercase, and a name starting with byte 0xC3 comes last.
    const std::vector<std::string> ordered{"Z.txt", "a/b", "a/b/c", "a-b", "a.txt", "content.json", "mod.toml",
                                           "\xc3\xa9"};
    // Every pair is checked, so the relation must be strict: false for equal paths and for each
    // reversed pair.
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        for (std::size_t j = 0; j < ordered.size(); ++j) {
            EXPECT_EQ(modding::hash_path_less(ordered[i], ordered[j]), i < j) << ordered[i] << " vs " << ordered[j];
        }
    }
}

TEST(PackageHash, CoversEveryFileNameAndByteButNotPlaceOrEmptyDirectories) {
    TempDir dir;
    auto package = hello(dir.path() / "one");
    package.file("sounds/unused.wav", "RIFF");
    const std::string base = modding::load_package(package.folder()).hash;

    // Holds the same files in another folder at a different depth.
    auto copy = hello(dir.path() / "deeper" / "two");
    copy.file("sounds/unused.wav", "RIFF");
    EXPECT_EQ(modding::load_package(copy.folder()).hash, base) << "folder name and place";

    copy.directory("empty/inner");
    EXPECT_EQ(modding::load_package(copy.folder()).hash, base) << "empty directories";

    // The same bytes under a new name must change the digest, even though the manifest does not
    // refer to the file.
    copy.remove("sounds/unused.wav").file("sounds/unused2.wav", "RIFF");
    EXPECT_NE(modding::load_package(copy.folder()).hash, base) << "a renamed file nothing refers to";

    copy.remove("sounds/unused2.wav").file("sounds/unused.wav", "RIFX");
    EXPECT_NE(modding::load_package(copy.folder()).hash, base) << "one changed byte";
}

struct LimitCase {
    std::string name;
    std::function<void(ModPackage&)> build;
    std::string expected;
};

// Each case builds on a fresh hello package, then loads it.
void expect_loads(const std::vector<LimitCase>& cases) {
    for (const auto& c : cases) {
        TempDir dir;
        auto package = hello(dir.path() / "p");
        c.build(package);
        EXPECT_EQ(failure_of([&] { modding::load_package(package.folder()); }), c.expected) << c.name;
    }
}

// Builds "d1/d2/.../dN/"; for example, nested(2) is "d1/d2/".
std::string nested(int levels) {
    std::string path;
    for (int i = 1; i <= levels; ++i) path += fmt::format("d{}/", i);
    return path;
}

// "mod.toml" and "content.json" of a hello package count toward the total.
const std::uint64_t kHelloBytes = kHelloManifest.size() + 2;

TEST(PackageWalk, Limits) {
    const std::uint64_t mib64 = modding::max_file_bytes;
    // A file under 16 directories passes, while an empty directory at 17 levels fails, so
    // directories are measured themselves and not only through the files they hold.
    const std::vector<LimitCase> cases{
        {"file 16 levels down", [](ModPackage& p) { p.file(nested(16) + "f.txt", "x"); }, "ok"},
        {"empty directory 17 levels down", [](ModPackage& p) { p.directory(nested(17)); },
         "mod package directory depth exceeds 16"},
        {"file of 64 MiB", [&](ModPackage& p) { p.sparse("big.bin", mib64); }, "ok"},
        {"file of 64 MiB and one byte", [&](ModPackage& p) { p.sparse("big.bin", mib64 + 1); },
         "mod file exceeds 64 MiB"},
        {"256 MiB in all",
         [&](ModPackage& p) {
             // Three full files plus rest make 3 × 64 MiB + 64 MiB − kHelloBytes; adding mod.toml
             // and content.json back gives exactly 256 MiB.
             for (int i = 0; i < 3; ++i) p.sparse("big" + std::to_string(i), mib64);
             p.sparse("rest", mib64 - kHelloBytes);
         },
         "ok"},
        {"256 MiB and one byte",
         [&](ModPackage& p) {
             for (int i = 0; i < 3; ++i) p.sparse("big" + std::to_string(i), mib64);
             // One byte more than the case above tips the total past 256 MiB while every file
             // stays within 64 MiB.
             p.sparse("rest", mib64 - kHelloBytes + 1);
         },
         "mod package exceeds 256 MiB"},
    };
    expect_loads(cases);
}

TEST(PackageWalk, TenThousandFilesWithManifestAndContentCounted) {
    TempDir dir;
    auto package = hello(dir.path() / "p");
    // Spread over directories, which do not count.
    for (int i = 0; i < 9998; ++i) package.file(fmt::format("d{}/{}", i % 7, i), "");
    EXPECT_EQ(failure_of([&] { modding::load_package(package.folder()); }), "ok");
    package.file("one-more", "");
    EXPECT_EQ(failure_of([&] { modding::load_package(package.folder()); }), "mod package has too many files");
}

TEST(PackageWalk, NamesAndLinks) {
    // Names are checked before entry types, so a link named "x:y" reports the colon, not the link.
    // Links are refused wherever they point: to a file, to a directory or nowhere. Directory names
    // get the same UTF-8 and separator checks as file names.
    const std::vector<LimitCase> cases{
        {"name not UTF-8", [](ModPackage& p) { p.file("bad\xff.txt", ""); }, "package filenames must be UTF-8"},
        {"directory name not UTF-8", [](ModPackage& p) { p.directory("dir\xc3"); }, "package filenames must be UTF-8"},
        {"colon", [](ModPackage& p) { p.file("sub/a:b.txt", ""); },
         "package filenames contain an ambiguous Windows separator or colon: a:b.txt"},
        {"backslash", [](ModPackage& p) { p.directory("a\\b"); },
         "package filenames contain an ambiguous Windows separator or colon: a\\b"},
        {"name checked before type", [](ModPackage& p) { p.link("x:y", "content.json"); },
         "package filenames contain an ambiguous Windows separator or colon: x:y"},
        {"link to a file inside", [](ModPackage& p) { p.link("copy.json", "content.json"); },
         "mod packages may not contain symlinks"},
        {"link to a directory inside", [](ModPackage& p) { p.directory("real").link("deep/alias", "../real"); },
         "mod packages may not contain symlinks"},
        {"dangling link", [](ModPackage& p) { p.link("gone", "nowhere"); }, "mod packages may not contain symlinks"},
        {"plain unicode names", [](ModPackage& p) { p.file("s\xc3\xb8nd/\xe2\x98\x83.wav", "x"); }, "ok"},
    };
    expect_loads(cases);
}

TEST(PackageLoad, FolderMustBeARealDirectory) {
    TempDir dir;
    const auto package = hello(dir.path() / "real");
    // A symlink to a valid package is still refused when given as the folder itself.
    fs::create_directory_symlink(package.folder(), dir.path() / "alias");
    synthetic::write_file(dir.path() / "file", synthetic::to_bytes("x"));
    fs::create_directory(dir.path() / "empty");

    EXPECT_EQ(failure_of([&] { modding::load_package(dir.path() / "alias"); }), "mod folder must be a real directory");
    EXPECT_EQ(failure_of([&] { modding::load_package(dir.path() / "file"); }), "mod folder must be a real directory");
    // A missing folder reports only the system error text, while an empty real folder gets as far
    // as looking for mod.toml.
    EXPECT_EQ(failure_of([&] { modding::load_package(dir.path() / "missing"); }), kNoFile);
    EXPECT_EQ(failure_of([&] { modding::load_package(dir.path() / "empty"); }), "missing asset mod.toml: " + kNoFile);
}

TEST(PackageRead, RegularFilesInsideTheRootOnly) {
    TempDir dir;
    auto package = hello(dir.path() / "p");
    package.file("music/theme.mus", "MUS\x1a").directory("art");
    package.sparse("huge.bin", modding::max_file_bytes + 1);
    synthetic::write_file(dir.path() / "outside.txt", synthetic::to_bytes("secret"));
    package.link("escape.txt", "../outside.txt");
    // Adds a named pipe inside the package, to be refused rather than read.
    ASSERT_EQ(::mkfifo((package.folder() / "pipe").c_str(), 0600), 0);
    const auto root = fs::canonical(package.folder());

    EXPECT_EQ(modding::read_package_file(root, "music/theme.mus"), synthetic::to_bytes("MUS\x1a"));
    // When reading, a backslash works as a separator.
    EXPECT_EQ(modding::read_package_file(root, "music\\theme.mus"), synthetic::to_bytes("MUS\x1a"));
    // "../outside.txt" is refused by its path, while "escape.txt" lies inside the root but links
    // outside and is refused as an escape.
    const std::vector<std::pair<std::string, std::string>> refused{
        {"art", "package entry must be a regular file"},
        {"pipe", "package entry must be a regular file"},
        {"huge.bin", "mod file exceeds 64 MiB"},
        {"missing.wav", "missing asset missing.wav: " + kNoFile},
        {"../outside.txt", "asset path must stay inside its root: ../outside.txt"},
        {"escape.txt", "asset symlink escapes its root"},
    };
    for (const auto& [relative, expected] : refused) {
        EXPECT_EQ(failure_of([&] { modding::read_package_file(root, relative); }), expected) << relative;
    }
}

// The descriptor, not the earlier look, decides: a pipe neither blocks nor
// passes, a link is not followed, and the bytes read count, not the size the
// file reports.
TEST(PackageRead, OpenedDescriptorDecides) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir.path() / "pipe").c_str(), 0600), 0);
    synthetic::write_file(dir.path() / "target", synthetic::to_bytes("abc"));
    fs::create_symlink(dir.path() / "target", dir.path() / "link");

    std::vector<std::uint8_t> buffer;
    std::size_t count = 0;
    using modding::fs::ReadResult;
    // Opening the pipe returns NotRegular instead of waiting for a writer.
    EXPECT_EQ(modding::fs::read_regular_file(dir.path() / "pipe", 100, buffer, count), ReadResult::NotRegular);
    // The link is not followed, even though its target is a regular file.
    EXPECT_EQ(modding::fs::read_regular_file(dir.path() / "link", 100, buffer, count), ReadResult::NotRegular);
    EXPECT_EQ(modding::fs::read_regular_file(dir.path() / "target", 3, buffer, count), ReadResult::Read);
    EXPECT_EQ(count, 3u);
    // A limit below the file's 3 bytes gives TooLarge, while the call above shows the limit is
    // inclusive, since 3 of 3 reads.
    EXPECT_EQ(modding::fs::read_regular_file(dir.path() / "target", 2, buffer, count), ReadResult::TooLarge);

    // A regular file that reports a size of 0 and holds more.
    const fs::path status = "/proc/self/status";
    // On Linux this proc file reports size 0, so only the bytes actually read can enforce the
    // limit.
    ASSERT_EQ(fs::file_size(status), 0u);
    EXPECT_EQ(modding::fs::read_regular_file(status, 1 << 20, buffer, count), ReadResult::Read);
    // More than 16 bytes come back, which the next call relies on to exceed its limit.
    EXPECT_GT(count, 16u);
    EXPECT_EQ(modding::fs::read_regular_file(status, 16, buffer, count), ReadResult::TooLarge);
}

}  // namespace
