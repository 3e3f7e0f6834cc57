#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_fixture.hpp"
#include "core/sha256.hpp"
#include "morvay_vesk/arguments.hpp"
#include "morvay_vesk/usage.hpp"

// The option scan: help and the benchmark check before anything is read,
// first occurrences, values that are also flags, comma lists.
namespace {

using cli_test::Cli;
using Arguments = std::vector<std::string>;

TEST(Usage, IsTheFifteenFixedLines) {
    EXPECT_EQ(morvay_vesk::usage_text.size(), 1001u);
    EXPECT_EQ(core::sha256_hex(morvay_vesk::usage_text),
              "3c83768c6c4645fcf3f4203398adf5a35ed9bdf0bae19f2bec701c588f9225d5");
}

TEST(Usage, HelpWinsFromAnyPositionBeforeAnyDataIsRead) {
    const Arguments cases[] = {
        {"--help"},
        {"-h"},
        {"--headless", "base:sector_1_wave_1", "-h"},
        {"--data", "-h"},  // the value of another option is still a flag
        {"--data", "/nowhere", "--help", "--schemas"},
        {"--schemas", "/nowhere", "--help"},
        {"--benchmark", "--smoke-frames", "3", "--help"},
    };
    for (const Arguments& arguments : cases) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        Cli cli;
        const auto result = cli.run(arguments, false);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, morvay_vesk::usage_text);
        EXPECT_EQ(result.err, "");
    }
}

TEST(Usage, BenchmarkWithoutSmokeFramesFailsEvenWithHelp) {
    const Arguments cases[] = {
        {"--benchmark"},
        {"--benchmark", "--help"},
        {"--help", "--benchmark", "--smoke-frames"},  // a value option in last place is absent
    };
    for (const Arguments& arguments : cases) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        Cli cli;
        const auto result = cli.run(arguments, false);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "--benchmark requires --smoke-frames\n");
    }
}

TEST(Arguments, ValueIsTheArgumentAfterTheFirstOccurrence) {
    const Arguments list{"--data", "a", "--mods", "--data", "b", "--trace"};
    const morvay_vesk::Arguments arguments(list);
    EXPECT_EQ(arguments.value("--data"), "a");
    EXPECT_EQ(arguments.value("--mods"), "--data");
    EXPECT_EQ(arguments.value("--trace"), std::nullopt);  // last argument
    EXPECT_EQ(arguments.value("--Data"), std::nullopt);   // names are case-sensitive
    EXPECT_EQ(arguments.value("--dat"), std::nullopt);    // and never abbreviated
    EXPECT_TRUE(arguments.flag("a"));
    EXPECT_FALSE(arguments.flag("--data=a"));

    // The first occurrence alone counts, even when it is the last argument.
    const Arguments late{"--ticks", "5", "--trace"};
    const Arguments last_first{"--trace", "x", "--ticks"};
    EXPECT_EQ(morvay_vesk::Arguments(late).value("--trace"), std::nullopt);
    EXPECT_EQ(morvay_vesk::Arguments(last_first).value("--ticks"), std::nullopt);
}

TEST(Arguments, CommaListsDropEmptyPiecesAndKeepTheRest) {
    struct Case {
        std::string text;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"a,,b", {"a", "b"}},
        {",", {}},
        {"", {}},
        {",a,", {"a"}},
        {" a , b", {" a ", " b"}},
        {"b,a,b", {"b", "a", "b"}},
    };
    for (const Case& c : cases) EXPECT_EQ(morvay_vesk::comma_list(c.text), c.pieces) << c.text;
}

TEST(Arguments, FirstDataOptionWinsAndALastValueOptionIsAbsent) {
    Cli cli;
    // The second "--data" is never used.
    auto result = cli.run({"--data", cli_test::game_data().string(), "--data", "/nowhere"}, false);
    EXPECT_EQ(result.status, 0) << result.err;
    ASSERT_TRUE(cli.desktop());
    EXPECT_EQ(cli.desktop()->data, cli_test::game_data());

    // "--schemas" in last place is absent: the run goes on to the game data.
    result = cli.run({"--data", "/nowhere/data", "--schemas"}, false);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.rfind("Could not open game data at /nowhere/data: ", 0), 0u) << result.err;
}

}  // namespace
