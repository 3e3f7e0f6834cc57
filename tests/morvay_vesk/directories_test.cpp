/*
 * Checks how the program finds its base directory, game data, per-user folders and mods folder. It
 * calls the directory functions directly on a temporary tree, and it also runs the command line
 * through the fixture. The base probe wants a regular file named data/INDEX, and the caller's
 * fixed base is the fallback. The data directory follows from the base unless it is given, user
 * paths come from the environment or a profile root, and mods are given, found per user, or placed
 * beside the base.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_fixture.hpp"
#include "morvay_vesk/directories.hpp"
#include "synthetic/game_data.hpp"

// The base, game data, per-user and mods directories.
namespace {

using cli_test::Cli;
namespace fs = std::filesystem;

// Makes path a regular file, which is what the base probe looks for.
void touch(const fs::path& path) { synthetic::write_file(path, synthetic::to_bytes("1 1 x\n")); }

TEST(BaseDirectory, ProbesBinThenTheProgramFolderThenTheWorkingDirectory) {
    const synthetic::TempDir temp;
    const fs::path t = temp.path();
    const fs::path fixed = "/opt/fixed";
    touch(t / "with/data/INDEX");
    touch(t / "work/data/INDEX");
    fs::create_directories(t / "folder/data/INDEX");  // a directory does not count
    fs::create_directories(t / "linked/data");
    fs::create_symlink(t / "with/data/INDEX", t / "linked/data/INDEX");  // nor does a link
    fs::create_directories(t / "empty");

    struct Case {
        fs::path executable;
        fs::path working;
        fs::path base;
    };
    // Reading the cases: an executable in a folder named exactly "bin" takes that folder's parent
    // without probing. Otherwise the program's folder wins when it holds a regular data/INDEX,
    // then the working directory, else the fixed base. Example: t/with/morvay-vesk run in t/work
    // gives t/with, since with/data/INDEX is a file.
    const Case cases[] = {
        {t / "bin/morvay-vesk", t / "work", t},  // no probe below a "bin" folder
        {t / "with/bin/morvay-vesk", t / "empty", t / "with"},
        {"/bin/morvay-vesk", t / "empty", "/"},
        {"bin/morvay-vesk", t / "empty", "bin"},  // no parent: the folder itself
        {t / "Bin/morvay-vesk", t / "empty", fixed},  // case-sensitive
        {t / "with/morvay-vesk", t / "work", t / "with"},
        {t / "empty/morvay-vesk", t / "work", t / "work"},
        {"morvay-vesk", t / "work", t / "work"},  // a bare name runs from the working directory
        {t / "folder/morvay-vesk", t / "empty", fixed},
        {t / "linked/morvay-vesk", t / "empty", fixed},
        {t / "empty/morvay-vesk", t / "folder", fixed},
        {t / "empty/morvay-vesk", t / "empty", fixed},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(morvay_vesk::base_directory(c.executable, c.working, fixed), c.base)
            << c.executable << " in " << c.working;
    }
}

TEST(DataDirectory, IsTheGivenValueOrFoundBesideTheBase) {
    const synthetic::TempDir temp;
    const fs::path t = temp.path();
    touch(t / "indexed/data/INDEX");
    touch(t / "installed/bin/morvay-vesk");
    fs::create_directories(t / "bare");

    // A given value comes back unchanged, neither normalized nor checked.
    EXPECT_EQ(morvay_vesk::data_directory("some/where/../x", t / "indexed"), fs::path("some/where/../x"));
    EXPECT_EQ(morvay_vesk::data_directory(std::nullopt, t / "indexed"), t / "indexed/data");
    // t/installed has no data/INDEX, only bin/morvay-vesk, and still gets t/installed/data.
    EXPECT_EQ(morvay_vesk::data_directory(std::nullopt, t / "installed"), t / "installed/data");
    // A bare base with neither gets the sibling folder base/../data, left unnormalized.
    EXPECT_EQ(morvay_vesk::data_directory(std::nullopt, t / "bare"), t / "bare/../data");
}

TEST(DataDirectory, ARunFindsTheGameDataBesideABinFolder) {
    Cli cli;
    // An executable inside a bin folder makes temp() the base, and the shared game data is linked
    // in as temp()/data.
    cli.executable = cli.temp() / "bin" / "morvay-vesk";
    fs::create_directories(cli.temp() / "bin");
    fs::create_directory_symlink(cli_test::game_data(), cli.temp() / "data");
    // with_data false keeps the fixture from passing --data, so the program has to find the data
    // beside the base.
    const auto result = cli.run({}, false);
    EXPECT_EQ(result.status, 0) << result.err;
    ASSERT_TRUE(cli.desktop());
    EXPECT_EQ(cli.desktop()->data, cli.temp() / "data");
}

TEST(DataDirectory, WithoutAnyProbeTheFixedBaseDecides) {
    Cli cli;
    const auto result = cli.run({}, false);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    // Nothing is found to probe, so the path is built from the fixed base as default_base/../data.
    // Only the prefix is compared, because the reason follows the colon.
    const std::string expected = "Could not open game data at " + (cli.default_base / "../data").string() + ": ";
    EXPECT_EQ(result.err.rfind(expected, 0), 0u) << result.err;
}

TEST(UserDirectories, ComeFromTheEnvironmentOrTheProfileRoot) {
    Cli cli;
    auto result = cli.run({});
    ASSERT_EQ(result.status, 0) << result.err;
    // With the fixture's environment, the data and legacy folders sit under home/.local/share and
    // the cache under home/.cache.
    const fs::path share = cli.temp() / "home/.local/share";
    EXPECT_EQ(cli.desktop()->paths.data, share / "MorvayPlimsen");
    EXPECT_EQ(cli.desktop()->paths.legacy, share / "Morvay");
    EXPECT_EQ(cli.desktop()->paths.cache, cli.temp() / "home/.cache/MorvayPlimsen/cache");

    const fs::path root = cli.temp() / "profile";
    result = cli.run({"--profile-root", root.string()});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(cli.desktop()->paths, persistence::Paths::under_profile_root(root));
    EXPECT_FALSE(fs::exists(root));  // nothing is created

    // The environment is asked even when a profile root replaces its answer.
    cli.environment.clear();
    result = cli.run({"--profile-root", root.string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "APPDATA and USERPROFILE are unset; cannot locate Windows saves\n");
    EXPECT_FALSE(cli.desktop());
}

TEST(ModsDirectory, IsGivenOrThePerUserFolderWhenItExistsOrBesideTheBase) {
    Cli cli;
    cli.executable = cli.temp() / "bin" / "morvay-vesk";
    const fs::path root = cli.temp() / "profile";

    // The profile has no data/mods yet, so mods falls back beside the base, which is temp()
    // because of the bin folder.
    auto result = cli.run({"--profile-root", root.string()});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(cli.desktop()->mods, cli.temp() / "mods");

    // Once the profile's data/mods exists, it is preferred over the folder beside the base.
    fs::create_directories(root / "data/mods");
    result = cli.run({"--profile-root", root.string()});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(cli.desktop()->mods, root / "data/mods");

    // A given --mods overrides both and is passed on as written, "." included.
    result = cli.run({"--profile-root", root.string(), "--mods", "elsewhere/./mods"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(cli.desktop()->mods, fs::path("elsewhere/./mods"));
}

}  // namespace
