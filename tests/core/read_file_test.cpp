#include "core/read_file.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// A fresh directory of the test's own, removed at the end.
struct Scratch {
    fs::path dir;
    explicit Scratch(std::string_view name) : dir(fs::path(testing::TempDir()) / name) {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~Scratch() { fs::remove_all(dir); }
};

template <typename Body>
std::string failure_of(Body&& body) {
    try {
        body();
    } catch (const core::Error& error) {
        EXPECT_EQ(error.chain().size(), 1u);
        return error.what();
    }
    return "ok";
}

TEST(ReadFile, ReadsWholeFileAndReportsSystemErrors) {
    const Scratch scratch("read_file_test");
    const auto& dir = scratch.dir;
    const auto file = dir / "data.bin";
    {
        std::ofstream out(file, std::ios::binary);
        out.write("a\0b", 3);
    }
    std::uint64_t seen = 0;
    const auto bytes = core::read_file(file, [&](std::uint64_t size) { seen = size; });
    EXPECT_EQ(seen, 3u);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{'a', 0, 'b'}));
    // Into memory that held more, or less, nothing of it is left.
    for (const std::size_t held : {1, 3, 10}) {
        std::vector<std::uint8_t> into(held, 'z');
        core::read_file_into(file, into);
        EXPECT_EQ(into, bytes) << held;
    }

    // The size check runs before reading and may refuse.
    EXPECT_THROW(core::read_file(file, [](std::uint64_t) { throw core::Error("refused"); }), core::Error);

    EXPECT_EQ(failure_of([&] { core::read_file(dir / "absent"); }), core::system_message(ENOENT));
    EXPECT_EQ(failure_of([&] { core::read_file(dir); }), core::system_message(EISDIR));
}

// A buffer kept for reuse holds at most the largest file read into it:
// growing it for a slightly larger file must not double its capacity.
TEST(ReadFile, ABufferGrownForALargerFileFitsThatFile) {
    const Scratch scratch("read_file_growth");
    std::vector<std::uint8_t> bytes;
    for (const std::size_t size : {1000000, 1000100, 1500000}) {
        const auto file = scratch.dir / "grown.bin";
        {
            std::ofstream out(file, std::ios::binary);
            out << std::string(size, 'g');
        }
        // As a bounded reader calls it: one byte past the limit tells a file that grew.
        const std::uint64_t limit = 2000000;
        core::read_file_into(file, bytes, {}, limit + 1);
        ASSERT_EQ(bytes.size(), size);
        EXPECT_EQ(bytes.back(), 'g');
        EXPECT_LE(bytes.capacity(), size + 1) << size;
    }
}

TEST(ReadFile, FilesThatReportNoSizeAreReadToTheEnd) {
    std::uint64_t seen = 1;
    const auto bytes = core::read_file("/proc/self/status", [&](std::uint64_t size) { seen = size; });
    EXPECT_EQ(seen, 0u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 5), "Name:");
}

// A pipe would block the open (no writer) or the read for ever, a device
// might never end: both are refused at once, however they are reached.
TEST(ReadFile, OnlyRegularFilesAreRead) {
    const Scratch scratch("read_file_kinds");
    const auto& dir = scratch.dir;
    const auto fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink(fifo, dir / "to-pipe");
    fs::create_symlink("/dev/zero", dir / "to-zero");
    std::ofstream(dir / "plain") << "text";
    fs::create_symlink("plain", dir / "to-plain");

    const std::string invalid = core::system_message(EINVAL);
    for (const fs::path& path : {fifo, dir / "to-pipe", fs::path("/dev/null"), dir / "to-zero"}) {
        SCOPED_TRACE(path.string());
        EXPECT_EQ(failure_of([&] { core::read_file(path); }), invalid);
        EXPECT_EQ(failure_of([&] { core::read_bounded(path, 10, "too large"); }), invalid);
        EXPECT_EQ(failure_of([&] { core::open_regular(path); }), invalid);
    }
    // Links to regular files are followed.
    EXPECT_EQ(core::read_text_file(dir / "to-plain"), "text");
    EXPECT_EQ(core::open_regular(dir / "to-plain").size, 4u);
}

TEST(ReadBounded, RefusesALargerFileBeforeReadingIt) {
    const Scratch scratch("read_bounded");
    const auto path = scratch.dir / "sparse";
    std::ofstream(path) << "x";
    fs::resize_file(path, 8);
    EXPECT_EQ(core::read_bounded(path, 8, "too large").size(), 8u);
    // Two gigabytes that are not on disk: refused from the size alone.
    fs::resize_file(path, std::uint64_t{2} << 30);
    EXPECT_EQ(failure_of([&] { core::read_bounded(path, 8, "too large"); }), "too large");
    EXPECT_EQ(failure_of([&] { core::read_bounded_text(path, 8, "too large"); }), "too large");
    // A file that says it is empty and then goes on past the limit.
    EXPECT_EQ(failure_of([&] { core::read_bounded("/proc/self/status", 8, "too large"); }), "too large");
}

}  // namespace
