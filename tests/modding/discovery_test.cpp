/*
 * Runs modding::discover over a temporary mods folder and checks the problem lines, the installed
 * mods keyed by manifest id, and each mod's canonical root and hash. The fixture mixes valid
 * packages whose folder names differ from their ids, one without mod.toml, three sharing an id,
 * plain files and symlinks. A rescan after changing the disk, an absent folder and a file in the
 * folder's place are covered too.
 */
#include "modding/discovery.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "package_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using package_test::kNoFile;
using synthetic::ModPackage;
using synthetic::TempDir;

// Lists the installed ids in the map's own order.
std::vector<std::string> ids(const modding::Discovery& discovery) {
    std::vector<std::string> out;
    for (const auto& [id, mod] : discovery.installed) out.push_back(id);
    return out;
}

// A mods directory with every kind of entry: the lines come in byte order of
// the entry names, the installed map in byte order of the ids.
class DiscoveryTest : public testing::Test {
protected:
    DiscoveryTest() : mods(dir.path() / "mods") {
        // Folder zz holds id alpha and aa holds beta, so id order runs opposite to folder order.
        ModPackage(mods / "zz", "alpha");
        ModPackage(mods / "aa", "beta");
        ModPackage(mods / "B", "broken").remove("mod.toml");
        for (const char* folder : {"dup1", "dup2", "dup3"}) ModPackage(mods / folder, "twin");
        // Plain files yield neither a problem line nor a mod.
        synthetic::write_file(mods / "readme.txt", synthetic::to_bytes("notes"));
        synthetic::write_file(mods / "old.zip", synthetic::to_bytes("PK"));
        fs::create_directory_symlink(mods / "aa", mods / "link-to-good");
        fs::create_symlink(mods / "readme.txt", mods / "link-to-file");
    }

    std::string at(std::string_view name) const { return (mods / name).string(); }

    TempDir dir;
    fs::path mods;
};

TEST_F(DiscoveryTest, ProblemLinesInEntryOrderAndInstalledById) {
    const auto discovery = modding::discover(mods);
    // B comes first because uppercase bytes sort before lowercase. The three twins give two
    // duplicate lines, and none of them is installed. Both symlinks are refused, whether they
    // point at a folder or a file.
    EXPECT_EQ(discovery.problems, (std::vector<std::string>{
                                      at("B") + ": missing asset mod.toml: " + kNoFile,
                                      "duplicate installed mod twin",
                                      "duplicate installed mod twin",
                                      at("link-to-file") + ": mod folders may not be symlinks",
                                      at("link-to-good") + ": mod folders may not be symlinks",
                                  }));
    EXPECT_EQ(ids(discovery), (std::vector<std::string>{"alpha", "beta"}));
    EXPECT_EQ(discovery.root, fs::canonical(mods));
    EXPECT_EQ(discovery.installed.at("alpha").root, fs::canonical(mods / "zz"));
    EXPECT_EQ(discovery.installed.at("beta").manifest.id, "beta");
    EXPECT_EQ(discovery.installed.at("beta").hash.size(), 64u);
}

TEST_F(DiscoveryTest, RescanSeesTheDiskAsItIsNow) {
    fs::remove_all(mods / "dup2");
    fs::remove_all(mods / "dup3");
    ModPackage(mods / "B", "broken");
    fs::rename(mods / "zz", mods / "renamed");
    fs::remove(mods / "link-to-good");
    fs::remove(mods / "link-to-file");

    const auto discovery = modding::discover(mods);
    EXPECT_EQ(discovery.problems, std::vector<std::string>{});
    // With one twin left and B now holding a manifest, both install, and alpha is found under its
    // new folder name.
    EXPECT_EQ(ids(discovery), (std::vector<std::string>{"alpha", "beta", "broken", "twin"}));
    EXPECT_EQ(discovery.installed.at("alpha").root, fs::canonical(mods / "renamed"));
}

TEST(Discovery, MissingDirectoryHoldsNoMods) {
    TempDir dir;
    const auto discovery = modding::discover(dir.path() / "absent");
    EXPECT_TRUE(discovery.problems.empty());
    EXPECT_TRUE(discovery.installed.empty());
    // An absent folder is not a problem, and its root is kept as given rather than made canonical.
    EXPECT_EQ(discovery.root, dir.path() / "absent");
}

TEST(Discovery, FileInPlaceOfTheDirectoryIsOneProblem) {
    TempDir dir;
    synthetic::write_file(dir.path() / "mods", synthetic::to_bytes("x"));
    const auto discovery = modding::discover(dir.path() / "mods");
    // The single problem line is the system's not-a-directory message.
    EXPECT_EQ(discovery.problems, std::vector<std::string>{core::system_message(ENOTDIR)});
    EXPECT_TRUE(discovery.installed.empty());
}

}  // namespace
