/*
 * Runs the built program as a child process and checks its exit status, standard output and
 * standard error. Each test gets a HOME inside a fresh temporary directory and uses a "work"
 * directory there as its working directory, so nothing outside the temporary directory is read or
 * written. The cases cover the usage text, a data path that cannot be opened, a headless run that
 * gives the same line on every run, and an installed layout where the data sits beside the bin
 * folder.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_fixture.hpp"
#include "morvay_vesk/usage.hpp"
#include "synthetic/game_data.hpp"

// The built program itself: its exit status and what reaches standard
// output and standard error.
namespace {

namespace fs = std::filesystem;
using cli_test::spawn;

class Program : public testing::Test {
protected:
    // Only "work" is created here; the home directory named in HOME does not exist before a run.
    Program() {
        environment_ = {{"HOME", (temp_.path() / "home").string()}};
        fs::create_directories(temp_.path() / "work");
    }

    // program defaults to MV_PROGRAM, the built binary; the installed-layout test passes a copy of
    // it instead.
    cli_test::Result run(const std::vector<std::string>& arguments, const fs::path& program = MV_PROGRAM) {
        return spawn(program, arguments, environment_, temp_.path() / "work");
    }

    synthetic::TempDir temp_;
    std::map<std::string, std::string> environment_;
};

TEST_F(Program, PrintsTheUsageAndExitsZero) {
    // "-h" follows --data where a value is expected, yet the usage is still printed and nothing
    // reaches standard error.
    const auto result = run({"--data", "-h"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, morvay_vesk::usage_text);
    EXPECT_EQ(result.err, "");
}

TEST_F(Program, PrintsAFailureWithItsCausesAndExitsOne) {
    const auto result = run({"--data", (temp_.path() / "none").string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    // The message names the path and then the system's reason.
    EXPECT_EQ(result.err, "Could not open game data at " + (temp_.path() / "none").string() +
                              ": No such file or directory\n");
}

TEST_F(Program, AHeadlessRunPrintsTheSameLineEveryTime) {
    const std::vector<std::string> arguments{"--data", cli_test::game_data().string(), "--headless",
                                             "base:sector_1_wave_1", "--ticks", "300"};
    const auto first = run(arguments);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.err, "");
    // rfind at position 0 checks a prefix. The line must start with tick=300 and the Playing
    // outcome, and the enemy count after it is left open. The second run must still match the
    // first run's whole output.
    EXPECT_EQ(first.out.rfind("tick=300 outcome=Playing enemies=", 0), 0u) << first.out;
    EXPECT_EQ(run(arguments).out, first.out);
}

TEST_F(Program, FindsItsDataBesideABinFolderAndReadsValuesAsFlags) {
    // An installed layout: the program in "bin", the game data in "data".
    const fs::path prefix = temp_.path() / "prefix";
    fs::create_directories(prefix / "bin");
    fs::copy_file(MV_PROGRAM, prefix / "bin" / "morvay-vesk");
    fs::create_directory_symlink(cli_test::game_data(), prefix / "data");
    // No --data is given, so the program has to find prefix/data starting from its own location in
    // prefix/bin.
    auto result = run({"--headless", "base:sector_1_wave_1", "--ticks", "1"}, prefix / "bin" / "morvay-vesk");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out.rfind("tick=1 ", 0), 0u) << result.out;

    // "--validate-hd" is the data directory, relative to the working
    // directory, and the flag at once.
    fs::create_directory_symlink(cli_test::game_data(), temp_.path() / "work" / "--validate-hd");
    result = run({"--data", "--validate-hd"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    // The data opens, but it has no hd subdirectory, and the message names the path relative to
    // the working directory.
    EXPECT_EQ(result.err, "no HD pack at --validate-hd/hd\n");
}

}  // namespace
