/*
 * Tests persistence::atomic_write, which replaces a file's whole content through a temporary file
 * in the same directory, and its temporary_name helper. Small helpers read and write files and
 * list a directory, so each test can check that no temporary file stays behind. The cases cover
 * naming, content replacement, kept permissions, bare names, taken temporary names, an exhausted
 * counter, refused targets and cleanup after failures. Two tests fork a child: one runs under a
 * file size limit, and one is killed at random times to show that the target always holds a whole
 * old or new version.
 */
#include "persistence/atomic_write.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "core/error.hpp"
#include "core/read_file.hpp"
#include "support/failure.hpp"
#include "synthetic/game_data.hpp"

namespace {

namespace fs = std::filesystem;
using synthetic::TempDir;

std::string read(const fs::path& path) { return core::read_text_file(path); }

void put(const fs::path& path, std::string_view text) {
    // write_file takes a byte span, so the characters are reinterpreted as bytes without being
    // copied.
    synthetic::write_file(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// The names in `dir`, sorted.
std::set<std::string> listing(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

// This is the temporary name this process would use for name at the given attempt. Tests create
// such files ahead of atomic_write to occupy them.
std::string own_temporary(std::string_view name, std::uint32_t attempt) {
    return persistence::temporary_name(fs::path(name), static_cast<std::uint32_t>(::getpid()), attempt);
}

TEST(AtomicWrite, TemporaryNames) {
    // The format is a leading dot, the name, the process id, the attempt and ".tmp".
    EXPECT_EQ(persistence::temporary_name("config.toml", 4242, 0), ".config.toml.4242.0.tmp");
    // A byte that is not valid UTF-8 is replaced in the result, and the largest 32-bit attempt
    // prints in full.
    EXPECT_EQ(persistence::temporary_name("a\xFF", 1, 4294967295u), ".a\xEF\xBF\xBD.1.4294967295.tmp");
}

TEST(AtomicWrite, ReplacesWholeContentAndLeavesNothingElse) {
    const TempDir dir;
    // The parent directories a, b and c do not exist yet; the first write creates them.
    const fs::path target = dir.path() / "a" / "b" / "c" / "pilot.json";
    persistence::atomic_write(target, std::string_view("first, longer content"));
    EXPECT_EQ(read(target), "first, longer content");
    persistence::atomic_write(target, std::string_view("second"));
    EXPECT_EQ(read(target), "second");
    // The shorter second write leaves no trailing bytes of the first, and no temporary file
    // remains.
    EXPECT_EQ(listing(target.parent_path()), std::set<std::string>{"pilot.json"});

    // An empty view still replaces the file and leaves it at zero size.
    persistence::atomic_write(target, std::string_view());
    EXPECT_EQ(fs::file_size(target), 0u);
    EXPECT_EQ(listing(target.parent_path()), std::set<std::string>{"pilot.json"});
}

// A replaced file keeps who may read it; a new one gets the usual bits.
TEST(AtomicWrite, KeepsThePermissionsOfTheReplacedFile) {
    const TempDir dir;
    const fs::path target = dir.path() / "pilot-0000.json";
    const auto permissions = [&] { return fs::status(target).permissions() & fs::perms::all; };
    // A umask of 022 makes the mode of a new file predictable; the previous mask is restored at
    // the end.
    const mode_t mask = ::umask(022);
    persistence::atomic_write(target, std::string_view("new"));
    EXPECT_EQ(permissions(), fs::perms(0644));
    // Each mode is set on the existing file before the rewrite. Even the read-only 0444 file is
    // replaced and keeps its mode.
    for (const fs::perms kept : {fs::perms(0600), fs::perms(0640), fs::perms(0444)}) {
        fs::permissions(target, kept);
        persistence::atomic_write(target, std::string_view("again"));
        EXPECT_EQ(permissions(), kept);
        EXPECT_EQ(read(target), "again");
    }
    ::umask(mask);
}

TEST(AtomicWrite, BareNameWritesInTheCurrentDirectory) {
    const TempDir dir;
    const fs::path before = fs::current_path();
    // The working directory is restored right after the call, before anything is checked.
    fs::current_path(dir.path());
    persistence::atomic_write("bare.txt", std::string_view("x"));
    fs::current_path(before);
    EXPECT_EQ(read(dir.path() / "bare.txt"), "x");
}

TEST(AtomicWrite, SkipsTakenTemporaryNames) {
    const TempDir dir;
    const fs::path target = dir.path() / "config.toml";
    // Attempt 0 is taken by a file and attempt 1 by a directory. The write must move past both and
    // leave them untouched.
    const fs::path taken = dir.path() / own_temporary("config.toml", 0);
    put(taken, "left by an earlier run");
    fs::create_directory(dir.path() / own_temporary("config.toml", 1));
    persistence::atomic_write(target, std::string_view("new"));
    EXPECT_EQ(read(target), "new");
    EXPECT_EQ(read(taken), "left by an earlier run");
    // The directory holds the target and the two occupants, and nothing else.
    EXPECT_EQ(listing(dir.path()).size(), 3u);
}

TEST(AtomicWrite, StopsBeforeTheCounterWraps) {
    const TempDir dir;
    const fs::path target = dir.path() / "config.toml";
    const std::uint32_t last = std::numeric_limits<std::uint32_t>::max();
    put(dir.path() / own_temporary("config.toml", last - 1), "");
    put(dir.path() / own_temporary("config.toml", last), "");
    // detail::atomic_write_from starts at a given attempt. Starting at max-1, with both max-1 and
    // max already taken, leaves no free name. The counter does not wrap around to 0, and the
    // target is never created.
    EXPECT_EQ(failure_of([&] { persistence::detail::atomic_write_from(target, "x", last - 1); }),
              "no free temporary name for " + target.string());
    EXPECT_FALSE(fs::exists(target));
    // Only the two occupants remain.
    EXPECT_EQ(listing(dir.path()).size(), 2u);
}

TEST(AtomicWrite, RefusesTargetsWithoutParentOrName) {
    const TempDir dir;
    const std::string root = dir.path().string();
    struct Case {
        std::string target;
        std::string error;
        std::string created;  // the directory made before the refusal, if any
    };
    // "" and "/" have no parent. A trailing "..", "." or slash leaves no file name, and in those
    // cases the parent directory is still created before the refusal.
    const Case cases[] = {
        {"", "output has no parent", ""},
        {"/", "output has no parent", ""},
        {root + "/up/..", "missing output name", root + "/up"},
        {root + "/dot/.", "missing output name", root + "/dot"},
        {root + "/slash/", "missing output name", root + "/slash"},
        {root + "/deep/er/", "missing output name", root + "/deep/er"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(failure_of([&] { persistence::atomic_write(c.target, std::string_view("x")); }), c.error)
            << c.target;
        if (!c.created.empty()) {
            EXPECT_TRUE(fs::is_directory(c.created)) << c.target;
            // The created directory stays empty, so no temporary file was left in it.
            EXPECT_TRUE(fs::is_empty(c.created)) << c.target;
        }
    }
}

TEST(AtomicWrite, FailuresKeepTheOldContentAndRemoveTheTemporaryFile) {
    const TempDir dir;
    // A directory at the target: the rename fails.
    const fs::path folder = dir.path() / "taken";
    put(folder / "inside", "kept");
    // Replacing a directory fails with EISDIR, and the directory's content is kept.
    EXPECT_EQ(failure_of([&] { persistence::atomic_write(folder, std::string_view("x")); }),
              "cannot atomically replace " + folder.string() + ": " + core::system_message(EISDIR));
    EXPECT_EQ(read(folder / "inside"), "kept");

    // A regular file where the parent directory should be: the system's
    // reason names the file that could not be written.
    const fs::path file = dir.path() / "plain";
    put(file, "old");
    // Both file/x and the deeper path under the regular file give the full target path with
    // ENOTDIR.
    EXPECT_EQ(failure_of([&] { persistence::atomic_write(file / "x", std::string_view("x")); }),
              (file / "x").string() + ": " + core::system_message(ENOTDIR));
    EXPECT_EQ(failure_of([&] { persistence::atomic_write(file / "deeper" / "x", std::string_view("x")); }),
              (file / "deeper" / "x").string() + ": " + core::system_message(ENOTDIR));
    EXPECT_EQ(read(file), "old");
    // Nothing new appears in dir: no temporary file and no partly created directory.
    EXPECT_EQ(listing(dir.path()), (std::set<std::string>{"plain", "taken"}));
}

// A file size limit makes the write itself fail part way, in a child so the
// limit stays there.
TEST(AtomicWrite, FailedWriteKeepsTheOldContent) {
    const TempDir dir;
    const fs::path target = dir.path() / "pilot.json";
    put(target, "old");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // The limit is 16 bytes, well below the 100 bytes written.
        const rlimit limit{16, 16};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            persistence::atomic_write(target, std::string(100, 'n'));
        } catch (const core::Error& error) {
            ::_exit(error.what() == target.string() + ": " + core::system_message(EFBIG) ? 0 : 2);
        }
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The parent checks that the old content survived and that no temporary file is left.
    EXPECT_EQ(read(target), "old");
    EXPECT_EQ(listing(dir.path()), std::set<std::string>{"pilot.json"});
}

// Version n of the file: a header naming n, then a body whose letter and
// length change from version to version.
std::string version(std::uint64_t n) {
    // The body is 1000 + (n mod 7) * 9000 bytes of one letter. For example, n=0 gives 1000 bytes
    // of 'a' and n=6 gives 55000 bytes of 'g'. Neighbouring versions differ in both length and
    // letter, so a torn file cannot match any version.
    return "version " + std::to_string(n) + "\n" + std::string(1000 + (n % 7) * 9000, static_cast<char>('a' + n % 26));
}

std::uint64_t version_of(const std::string& text) {
    const auto end = text.find('\n');
    // Text without the header gives UINT64_MAX. version(UINT64_MAX) then cannot equal the text, so
    // the torn-content check fails.
    if (text.rfind("version ", 0) != 0 || end == std::string::npos) return UINT64_MAX;
    // The number starts at position 8, the length of "version ".
    return std::stoull(text.substr(8, end - 8));
}

TEST(AtomicWriteCrash, KilledWriterLeavesOldOrNewBytes) {
    constexpr int kills = 200;
    const TempDir dir;
    const fs::path target = dir.path() / "pilot.json";
    // Kills land anywhere within about three writes, however long a flush
    // to this disk takes.
    const auto start = std::chrono::steady_clock::now();
    // The loop writes versions 2, 1 and 0 in that order. The file ends at version 0, and the first
    // child starts from version 1.
    for (std::uint64_t n = 3; n-- > 0;) persistence::atomic_write(target, version(n));
    const auto write_time = (std::chrono::steady_clock::now() - start) / 3;
    // A fixed seed makes the pauses the same from run to run.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<std::int64_t> pause_us(
        0, 3 * std::chrono::duration_cast<std::chrono::microseconds>(write_time).count() + 100);
    std::uint64_t seen = 0;
    int interrupted = 0;
    for (int kill = 0; kill < kills; ++kill) {
        int ready[2];
        // The child writes one byte to this pipe once it runs, and the parent waits for that byte
        // before starting the pause.
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The pause is counted from here, not from a slow start of the child.
            if (::write(ready[1], "r", 1) != 1) ::_exit(3);
            // Each child continues from the last version seen and keeps writing until it is
            // killed. Any error exits with 2, which the WIFSIGNALED check below reports.
            for (std::uint64_t n = seen + 1;; ++n) {
                try {
                    persistence::atomic_write(target, version(n));
                } catch (...) {
                    ::_exit(2);
                }
            }
        }
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        ::close(ready[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(pause_us(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself with " << status;

        const std::string now = read(target);
        const std::uint64_t n = version_of(now);
        // The content must be exactly one whole version.
        ASSERT_EQ(now, version(n)) << "torn content after kill " << kill;
        // A kill may leave the last seen version or a newer one, never an older one.
        ASSERT_GE(n, seen);
        seen = n;

        // Any name besides the target must be a temporary file of the killed child's pid. Each one
        // is removed and counted.
        const std::string leftover = ".pilot.json." + std::to_string(child) + ".";
        for (const std::string& name : listing(dir.path())) {
            if (name == "pilot.json") continue;
            ASSERT_EQ(name.rfind(leftover, 0), 0u) << name;
            ASSERT_TRUE(name.ends_with(".tmp")) << name;
            fs::remove(dir.path() / name);
            ++interrupted;
        }
    }
    // At least one kill found a newer version, and at least one caught a write part way.
    EXPECT_GT(seen, 0u);
    EXPECT_GT(interrupted, 0);
}

}  // namespace
