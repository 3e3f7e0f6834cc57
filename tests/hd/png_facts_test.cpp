/*
 * Tests how the HD asset pack turns a PNG name into a resolved path plus facts (digest, byte
 * count, header width and height, modification time), and how it caches those facts in png_info
 * under the canonical path. The fixture points a fresh pack at a temporary directory, and put
 * writes files there. Each test then calls png() and compares the result with values worked out
 * from the bytes it wrote. Further cases cover which content and sizes are refused, path and
 * file-type checks, and bounded_read, the size-capped reader.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <spng.h>


#include "core/sha256.hpp"
#include "hd/hd_assets.hpp"
#include "support/failure.hpp"
#include "synthetic/game_data.hpp"
#include "synthetic/writers.hpp"

namespace {

namespace fs = std::filesystem;
using synthetic::Bytes;

class HdPngFacts : public testing::Test {
protected:
    // Every test starts with an empty pack rooted at its own temporary directory, so png_info
    // holds only the entries that test made.
    HdPngFacts() { pack_.pack_dir = dir_.path(); }

    fs::path put(const std::string& name, const Bytes& bytes) {
        synthetic::write_file(dir_.path() / name, bytes);
        return dir_.path() / name;
    }

    synthetic::TempDir dir_;
    hd::HdAssets pack_;
};

TEST_F(HdPngFacts, FactsComeFromTheHeaderAndTheWholeFile) {
    const Bytes png = synthetic::solid_png(6, 3, {1, 2, 3, 255});
    put("a.png", png);
    // The name is resolved against pack_dir. The returned path is canonical and is also the key
    // under which png_info stores the facts.
    const hd::ResolvedPng resolved = pack_.png("a.png");
    EXPECT_EQ(resolved.path, fs::canonical(dir_.path() / "a.png"));
    EXPECT_EQ(resolved.info.sha256, core::sha256(png));
    EXPECT_EQ(resolved.info.bytes, png.size());
    EXPECT_EQ(resolved.info.width, 6u);
    EXPECT_EQ(resolved.info.height, 3u);
    // Only the presence of a recorded modification time is checked, since its value depends on the
    // file system.
    EXPECT_TRUE(resolved.info.modified);
    ASSERT_EQ(pack_.png_info.size(), 1u);
    EXPECT_EQ(pack_.png_info.at(resolved.path), resolved.info);
}

// Facts are reused while the file keeps its size and modification time.
TEST_F(HdPngFacts, AChangedFileIsReadAgain) {
    const Bytes first = synthetic::solid_png(4, 4, {1, 2, 3, 255});
    Bytes second = synthetic::solid_png(4, 4, {9, 8, 7, 255});
    // Both images have the same dimensions and, as asserted, the same encoded size. Once the time
    // is restored, only the content differs, which the cache cannot see.
    ASSERT_EQ(first.size(), second.size());
    const auto path = put("a.png", first);
    const auto when = fs::last_write_time(path);
    const auto first_sha = pack_.png("a.png").info.sha256;

    put("a.png", second);
    // Putting the first file's time back leaves size and time as cached, so png() returns the
    // stale digest.
    fs::last_write_time(path, when);
    EXPECT_EQ(pack_.png("a.png").info.sha256, first_sha) << "same size and time: the old facts";

    fs::last_write_time(path, when + std::chrono::seconds(1));
    EXPECT_EQ(pack_.png("a.png").info.sha256, core::sha256(second)) << "new time";

    Bytes pixels(5 * 4 * 4);
    // Multiplying by 37 varies the pixel bytes so the encoding is not that of a solid image. The
    // ASSERT_NE below checks that the sizes really differ.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 37);
    const Bytes larger = synthetic::rgba_png(5, 4, pixels);
    ASSERT_NE(larger.size(), second.size());
    put("a.png", larger);
    // The time equals the one cached by the previous call, so only the new size forces the reread.
    fs::last_write_time(path, when + std::chrono::seconds(1));
    const auto facts = pack_.png("a.png").info;
    EXPECT_EQ(facts.sha256, core::sha256(larger)) << "new size";
    EXPECT_EQ(facts.width, 5u);
}

TEST_F(HdPngFacts, TheContentDecidesAndTheSizeIsBounded) {
    struct Case {
        std::string name;
        Bytes bytes;
        std::string expected;
    };
    const Bytes jpeg{0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0};
    const Bytes small = synthetic::solid_png(2, 2, {0, 0, 0, 255});
    // The first 20 bytes end inside the PNG header chunk, so the decoder runs out of input.
    const Bytes cut(small.begin(), small.begin() + 20);
    // art.dat is accepted despite its extension and photo.png refused despite its own, because
    // only the bytes decide. 4096 x 1024 passes while one more row breaks the pixel limit. A side
    // over 4096 is refused by the decoder's own width or height limit.
    const Case cases[] = {
        {"art.dat", small, "ok"},
        {"photo.png", jpeg, "HD artwork must be PNG"},
        {"empty.png", {}, "HD artwork must be PNG"},
        {"4096x1024.png", synthetic::bilevel_png(4096, 1024).bytes(), "ok"},
        {"4096x1025.png", synthetic::bilevel_png(4096, 1025).bytes(), "HD PNG exceeds pixel limit"},
        {"1x4097.png", synthetic::bilevel_png(1, 4097).bytes(), spng_strerror(SPNG_EUSER_HEIGHT)},
        {"4097x1.png", synthetic::bilevel_png(4097, 1).bytes(), spng_strerror(SPNG_EUSER_WIDTH)},
        {"cut.png", cut, spng_strerror(SPNG_IO_EOF)},
    };
    for (const auto& c : cases) {
        put(c.name, c.bytes);
        // failure_of yields "ok" when the call returns and the thrown message otherwise. The name
        // after << identifies the failing case.
        EXPECT_EQ(failure_of([&] { pack_.png(c.name); }), c.expected) << c.name;
    }
    // Only files whose facts were taken are recorded.
    EXPECT_EQ(pack_.png_info.size(), 2u);

    // Sparse files: at the limit the content is read (and is no PNG); one
    // byte more is refused from the file's size alone.
    const auto at_limit = put("limit.png", {});
    // resize_file extends the empty file with zeros to exactly max_png_bytes. The read at the
    // limit therefore fails the PNG check, not the size check.
    fs::resize_file(at_limit, hd::max_png_bytes);
    EXPECT_EQ(failure_of([&] { pack_.png("limit.png"); }), "HD artwork must be PNG");
    fs::resize_file(at_limit, hd::max_png_bytes + 1);
    // One byte over, the message comes from the size check, before any content is read.
    EXPECT_EQ(failure_of([&] { pack_.png("limit.png"); }), "HD PNG exceeds 32 MiB");

    // Anything but a regular file ends at once: a pipe would block for ever.
    ASSERT_EQ(::mkfifo((dir_.path() / "pipe.png").c_str(), 0600), 0);
    // A FIFO inside the root fails with the system's text for EINVAL.
    EXPECT_EQ(failure_of([&] { pack_.png("pipe.png"); }), "Invalid argument");
    fs::create_symlink("pipe.png", dir_.path() / "to-pipe.png");
    // A symlink inside the root that points to the FIFO is followed and meets the same file-type
    // refusal.
    EXPECT_EQ(failure_of([&] { pack_.png("to-pipe.png"); }), "Invalid argument");
    fs::create_symlink("/dev/zero", dir_.path() / "zero.png");
    // A link whose target lies outside the root is refused for escaping, whatever the target's
    // file type.
    EXPECT_EQ(failure_of([&] { pack_.png("zero.png"); }), "asset symlink escapes its root");

    // Names that climb out of the root fail the path check, which quotes the name.
    EXPECT_EQ(failure_of([&] { pack_.png("../a.png"); }), "asset path must stay inside its root: ../a.png");
    // A missing file reports the asset name followed by the system message.
    EXPECT_EQ(failure_of([&] { pack_.png("none.png"); }), "missing asset none.png: No such file or directory");
}

TEST(HdBoundedRead, PassesAtTheLimitAndFailsOnePast) {
    synthetic::TempDir dir;
    const auto path = dir.path() / "f";
    synthetic::write_file(path, Bytes(10, 7));
    // A file exactly at the limit is read whole, while a limit one byte below the file size fails.
    EXPECT_EQ(hd::bounded_read(path, 10), Bytes(10, 7));
    EXPECT_EQ(failure_of([&] { hd::bounded_read(path, 9); }), "file exceeds 9 byte limit");
    // Unlike png(), bounded_read's missing-file failure carries only the system message.
    EXPECT_EQ(failure_of([&] { hd::bounded_read(dir.path() / "none", 9); }), "No such file or directory");
}

// A file that says it is empty and then delivers more than the limit: the
// read stops one byte past the limit.
TEST(HdBoundedRead, AFileThatGrowsWhileReadIsRefused) {
    // The refusal names the growth, not the up-front size check, which a reported size of zero
    // passes.
    EXPECT_EQ(failure_of([&] { hd::bounded_read("/proc/self/status", 100); }), "file grew beyond 100 byte limit");
}

}  // namespace
