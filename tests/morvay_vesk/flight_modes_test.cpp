/*
 * Checks the headless mode, which flies one mission for a number of ticks and prints one report
 * line, and the demo replay, which steps a recorded demo and may write one JSON trace line per
 * frame. report splits a headless line into its key=value words, while trace_lines and tick_of
 * read a trace back. The tests pin the defaults, where a flight stops, what an enabled mod
 * changes, and the text and order of the refusals.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli_fixture.hpp"
#include "core/json_reader.hpp"
#include "core/json_value.hpp"
#include "core/read_file.hpp"
#include "synthetic/game_data.hpp"
#include "synthetic/game_data_set.hpp"

// The headless run and the demo replay with its trace.
namespace {

using cli_test::Cli;
namespace fs = std::filesystem;

// The first mission of the synthetic campaign, flown by every headless test.
constexpr const char* mission = "base:sector_1_wave_1";

// The values of a headless report line.
struct Report {
    std::string tick;
    std::string outcome;
    std::string credits;
    std::string digest;
};

// Each space-separated word is split at its first '='. Unknown keys such as enemies are ignored,
// and a repeated key keeps its last value. A word with no '=' gets the whole word as both key and
// value, because npos + 1 wraps to 0.
Report report(const std::string& line) {
    Report r;
    std::istringstream words(line);
    std::string word;
    while (words >> word) {
        const auto equals = word.find('=');
        const std::string key = word.substr(0, equals);
        const std::string value = word.substr(equals + 1);
        if (key == "tick") r.tick = value;
        if (key == "outcome") r.outcome = value;
        if (key == "credits") r.credits = value;
        if (key == "digest") r.digest = value;
    }
    return r;
}

TEST(Headless, ReportsTheWorldAfterTheTicksAsked) {
    Cli cli;
    const auto fresh = cli.run({"--headless", mission, "--ticks", "0"});
    ASSERT_EQ(fresh.status, 0) << fresh.err;
    EXPECT_EQ(fresh.err, "");
    EXPECT_EQ(fresh.out.rfind("tick=0 outcome=Playing enemies=0 credits=0 digest=", 0), 0u) << fresh.out;
    // The digest field is 64 characters long.
    EXPECT_EQ(report(fresh.out).digest.size(), 64u);
    // A negative count flies no tick at all.
    EXPECT_EQ(cli.run({"--headless", mission, "--ticks", "-5"}).out, fresh.out);
    // A leading '+' is accepted, and --ticks may come before --headless.
    EXPECT_EQ(cli.run({"--ticks", "+0", "--headless", mission}).out, fresh.out);

    const auto three = cli.run({"--headless", mission, "--ticks", "3"});
    EXPECT_EQ(report(three.out).tick, "3");
    EXPECT_EQ(report(three.out).outcome, "Playing");
    // Three ticks change the world, so the digest differs from the one at tick 0.
    EXPECT_NE(report(three.out).digest, report(fresh.out).digest);
}

TEST(Headless, TheReadmesMainCommandWinsTheFirstMission) {
    // Holding fire and its place, the default pilot wins the synthetic
    // campaign's first mission within the default 500 ticks, and stops there.
    Cli cli;
    // Without --ticks the run stops when the mission ends, before tick 500.
    const auto by_default = cli.run({"--headless", mission});
    ASSERT_EQ(by_default.status, 0) << by_default.err;
    const Report ended = report(by_default.out);
    ASSERT_EQ(ended.outcome, "Complete");
    EXPECT_GE(std::stoi(ended.credits), 15000);
    const int end = std::stoi(ended.tick);
    ASSERT_LT(end, 500);

    // Larger counts print the same line, so the flight stops at its outcome instead of flying on.
    EXPECT_EQ(cli.run({"--headless", mission, "--ticks", "500"}).out, by_default.out);
    EXPECT_EQ(cli.run({"--headless", mission, "--ticks", "100000"}).out, by_default.out);
    // One tick earlier the mission is still Playing, which makes end the first completed tick.
    const Report before = report(cli.run({"--headless", mission, "--ticks", std::to_string(end - 1)}).out);
    EXPECT_EQ(before.tick, std::to_string(end - 1));
    EXPECT_EQ(before.outcome, "Playing");
}

TEST(Headless, RefusesBadCountsAndMissions) {
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    };
    // The count is a signed 32-bit number: 2147483648 overflows and -2147483649 underflows. A lone
    // sign, a leading space, a trailing letter and a hex prefix are invalid digits.
    const Case cases[] = {
        {{"--ticks", ""}, "cannot parse integer from empty string"},
        {{"--ticks", "+"}, "invalid digit found in string"},
        {{"--ticks", "-"}, "invalid digit found in string"},
        {{"--ticks", " 5"}, "invalid digit found in string"},
        {{"--ticks", "5x"}, "invalid digit found in string"},
        {{"--ticks", "0x10"}, "invalid digit found in string"},
        {{"--ticks", "2147483648"}, "number too large to fit in target type"},
        {{"--ticks", "-2147483649"}, "number too small to fit in target type"},
    };
    for (const Case& c : cases) {
        Cli cli;
        std::vector<std::string> arguments{"--headless", mission};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const auto result = cli.run(arguments);
        // c.arguments[1] is the count that was tried.
        EXPECT_EQ(result.status, 1) << c.arguments[1];
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.error + "\n");
    }

    Cli cli;
    EXPECT_EQ(cli.run({"--headless", "sector_1_wave_1"}).err, "content IDs require namespace:name\n");
    EXPECT_EQ(cli.run({"--headless", "base:no_such_wave"}).err, "unknown mission\n");
    // The mission is looked up before the count is read.
    EXPECT_EQ(cli.run({"--headless", "base:no_such_wave", "--ticks", "x"}).err, "unknown mission\n");
}

TEST(Headless, AnEnabledModActsOnTheMissionTheSameWayEveryTime) {
    Cli cli;
    const fs::path mods = cli.temp() / "mods";
    cli_test::write_mods(mods);
    // Every run uses the same mods folder and 300 ticks, so only --enabled varies.
    const std::vector<std::string> plain{"--headless", mission, "--ticks", "300", "--mods", mods.string()};
    const auto base = cli.run(plain);
    ASSERT_EQ(base.status, 0) << base.err;
    // Appends --enabled with the given comma list to the plain arguments and runs.
    auto enabled = [&](const std::string& ids) {
        std::vector<std::string> arguments = plain;
        arguments.insert(arguments.end(), {"--enabled", ids});
        return cli.run(arguments);
    };

    const auto modded = enabled("gunner");
    ASSERT_EQ(modded.status, 0) << modded.err;
    EXPECT_EQ(modded.err, "");
    EXPECT_NE(report(modded.out).digest, report(base.out).digest);
    // Every shot of the replaced guns earns a credit.
    EXPECT_GT(std::stoul(report(modded.out).credits), std::stoul(report(base.out).credits));
    // A second run with the mod gives an identical line.
    EXPECT_EQ(enabled("gunner").out, modded.out);

    // A list made only of empty pieces enables nothing and matches the plain run.
    EXPECT_EQ(enabled(",").out, base.out);
    const auto refused = enabled("nothing");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    // An id that is not in the mods folder refuses the whole run before any report.
    EXPECT_EQ(refused.err, "mod nothing is not installed\n");
}

// The complete set's demo of the first wave, as the replay writes it.
std::vector<core::json::Value> trace_lines(const fs::path& path) {
    // Each line of the file is parsed as one JSON value.
    std::vector<core::json::Value> lines;
    std::istringstream text(core::read_text_file(path));
    std::string line;
    while (std::getline(text, line)) lines.push_back(core::json::parse(line));
    return lines;
}

// A line with no tick, or one not readable as an unsigned 64-bit number, counts as tick 0.
std::uint64_t tick_of(const core::json::Value& line) {
    const core::json::Value* tick = line.find("tick");
    return tick ? tick->as_u64().value_or(0) : 0;
}

TEST(Replay, TracesOneCompactLinePerFrame) {
    Cli cli;
    const fs::path trace = cli.temp() / "trace.jsonl";
    // Filling the file first shows that the replay truncates it: exactly 40 JSON lines remain
    // afterwards.
    synthetic::write_file(trace, synthetic::to_bytes(std::string(100000, 'x')));  // replaced

    const auto result = cli.run({"--replay", std::string(synthetic::complete_demo), "--trace", trace.string(),
                                 "--ticks", "40"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out.rfind("Replay tick=40 digest=", 0), 0u) << result.out;
    const std::string text = core::read_text_file(trace);
    // No space anywhere, so every line is written compactly.
    EXPECT_EQ(text.find(' '), std::string::npos);
    const auto lines = trace_lines(trace);
    ASSERT_EQ(lines.size(), 40u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Frames are numbered from 1, one line per tick.
        EXPECT_EQ(tick_of(lines[i]), i + 1);
    }

    // Without a trace nothing is written, and the digest is the same.
    const auto untraced = cli.run({"--ticks", "40", "--replay", "demo1.rec"});
    EXPECT_EQ(untraced.out, result.out);
}

TEST(Replay, StepsEveryFrameEvenAfterTheMissionEnded) {
    synthetic::GameDataSet set = cli_test::complete_set();
    // The demo pilot's flight of the synthetic first wave ends near tick
    // 400, well before the recording does.
    constexpr std::size_t frames = 600;
    synthetic::DemoRecording still;
    // Every frame holds the same input: fire, a fixed position and bank 3.
    still.frames.assign(frames, assets::DemoFrame{.fire = true, .x = 150, .y = 160, .bank = 3});
    set.demos = {{"STILL.REC", still}};
    const auto data = set.write();

    Cli cli;
    const fs::path trace = cli.temp() / "trace";
    auto result = cli.run({"--data", data.root().string(), "--replay", "STILL.REC", "--trace", trace.string(),
                           "--ticks", "99999"},
                          false);
    ASSERT_EQ(result.status, 0) << result.err;
    const auto lines = trace_lines(trace);
    // There is still one trace line for each of the 600 frames, although the mission ends earlier.
    ASSERT_EQ(lines.size(), frames);
    const std::uint64_t last = tick_of(lines.back());
    // After the mission ends the tick stops advancing. The last line's tick is below 600, and the
    // line at index last - 1 already holds it, so every later line repeats it.
    EXPECT_LT(last, frames);
    EXPECT_EQ(tick_of(lines[last - 1]), last);
    // The printed tick is that final tick, not the number of frames.
    EXPECT_EQ(result.out.rfind("Replay tick=" + std::to_string(last) + " digest=", 0), 0u) << result.out;
}

TEST(Replay, CreatesTheTraceBeforeReadingTheCount) {
    Cli cli;
    const fs::path trace = cli.temp() / "trace";
    synthetic::write_file(trace, synthetic::to_bytes("old lines\n"));
    struct Case {
        std::string ticks;
        std::string error;
    };
    // Here the count is unsigned 64-bit: a sign is refused and 18446744073709551616 is too large.
    // The empty trace afterwards shows that the file was truncated before the count was read.
    const Case cases[] = {
        {"-5", "invalid digit found in string"},
        {"", "cannot parse integer from empty string"},
        {"18446744073709551616", "number too large to fit in target type"},
    };
    for (const Case& c : cases) {
        const auto result =
            cli.run({"--replay", std::string(synthetic::complete_demo), "--trace", trace.string(), "--ticks", c.ticks});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, c.error + "\n");
        EXPECT_EQ(core::read_text_file(trace), "");
    }
}

TEST(Replay, RefusesMissingAndBrokenRecordingsAndUnwritableTraces) {
    Cli cli;
    // NOPE.REC is not in the data set, while GAME.PAL exists but fails when read as a demo.
    EXPECT_EQ(cli.run({"--replay", "NOPE.REC"}).err, "missing asset NOPE.REC\n");
    EXPECT_EQ(cli.run({"--replay", "GAME.PAL"}).err, "invalid demo frame count\n");
    const auto result = cli.run({"--replay", std::string(synthetic::complete_demo), "--trace",
                                 (cli.temp() / "no/such/folder/trace").string()});
    EXPECT_EQ(result.status, 1);
    // A trace in a missing folder fails with the system error alone, without the path.
    EXPECT_EQ(result.err, "No such file or directory\n");
}

}  // namespace
