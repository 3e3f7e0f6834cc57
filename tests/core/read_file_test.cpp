#include "core/read_file.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

namespace {

TEST(ReadFile, ReadsWholeFileAndReportsSystemErrors) {
    const auto dir = std::filesystem::path(testing::TempDir()) / "read_file_test";
    std::filesystem::create_directories(dir);
    const auto file = dir / "data.bin";
    {
        std::ofstream out(file, std::ios::binary);
        out.write("a\0b", 3);
    }
    std::uint64_t seen = 0;
    const auto bytes = core::read_file(file, [&](std::uint64_t size) { seen = size; });
    EXPECT_EQ(seen, 3u);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{'a', 0, 'b'}));

    // The size check runs before reading and may refuse.
    EXPECT_THROW(core::read_file(file, [](std::uint64_t) { throw core::Error("refused"); }), core::Error);

    try {
        core::read_file(dir / "absent");
        FAIL();
    } catch (const core::Error& error) {
        EXPECT_EQ(error.what(), core::system_message(ENOENT));
        EXPECT_EQ(error.chain().size(), 1u);
    }
    try {
        core::read_file(dir);
        FAIL();
    } catch (const core::Error& error) {
        EXPECT_EQ(error.what(), core::system_message(EISDIR));
    }
    std::filesystem::remove_all(dir);
}

TEST(ReadFile, FilesThatReportNoSizeAreReadToTheEnd) {
    std::uint64_t seen = 1;
    const auto bytes = core::read_file("/proc/self/status", [&](std::uint64_t size) { seen = size; });
    EXPECT_EQ(seen, 0u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 5), "Name:");
}

}  // namespace
