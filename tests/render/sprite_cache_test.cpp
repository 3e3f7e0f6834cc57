#include "render/sprite_cache.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "assets/sprite_json.hpp"
#include "core/read_file.hpp"
#include "core/sha256.hpp"
#include "render/scale.hpp"
#include "synthetic/bytes.hpp"
#include "synthetic/game_data.hpp"

namespace {

using assets::Sprite;
using render::SpriteCache;
namespace fs = std::filesystem;

const Sprite two{2, 1, {5, 256}};

std::string read(const fs::path& path) { return core::read_text_file(path); }

void write(const fs::path& path, std::string_view text) {
    synthetic::write_file(path, synthetic::to_bytes(text));
}

TEST(SpriteCacheKey, HashesTheLayoutOfTheRequest) {
    synthetic::ByteWriter bytes;
    bytes.text("morvay-scale-v1").u32(2).u32(0).u32(1).u32(0).u8(2).u8(0).u16(5).u16(256);
    const std::string by_hand = core::sha256_hex(bytes.data());
    EXPECT_EQ(by_hand, "8c1bb6852df5f01dd42be1f1035daf17460b9e14d78cc90691716d45b48c537b");
    EXPECT_EQ(render::sprite_cache_key(two, 2, false), by_hand);
    EXPECT_EQ(render::sprite_cache_key(two, 2, true),
              "0d0042c2a25bcb02a8e9a892fa1ff914034c76cd9f2c3d593b24d00fe91432d8");
    // Only the scale's lowest byte is keyed.
    EXPECT_EQ(render::sprite_cache_key(two, 258, false), by_hand);
}

TEST(SpriteCache, MemoryOnlyWithoutADirectory) {
    SpriteCache cache(std::nullopt);
    const Sprite& first = cache.get(two, 2, false);
    EXPECT_EQ(first, render::upscale(two, 2));
    EXPECT_EQ(&cache.get(two, 2, false), &first);
    EXPECT_EQ(cache.get(two, 2, true), render::nearest(two, 2));
    EXPECT_EQ(cache.memory().size(), 2u);
    // A scale whose lowest byte matches is still answered at its own size.
    EXPECT_EQ(cache.get(two, 258, true), render::nearest(two, 258));
    EXPECT_EQ(cache.get(two, 2, true), render::nearest(two, 2));
}

TEST(SpriteCache, WritesOnceAndReadsBackFromDisk) {
    const synthetic::TempDir temp;
    const fs::path dir = temp.path() / "cache" / "sprites";
    const fs::path file = dir / (render::sprite_cache_key(two, 2, false) + ".json");
    {
        SpriteCache cache(dir);
        cache.get(two, 2, false);
    }
    EXPECT_EQ(read(file), assets::sprite_to_json(render::upscale(two, 2)));

    // A later run takes a usable file as it is.
    const Sprite planted{4, 2, {1, 2, 3, 4, 5, 6, 7, 256}};
    write(file, assets::sprite_to_json(planted));
    SpriteCache next(dir);
    EXPECT_EQ(next.get(two, 2, false), planted);
    EXPECT_EQ(read(file), assets::sprite_to_json(planted));
}

TEST(SpriteCache, DamagedFilesAreReplacedAndOthersLeftAlone) {
    const synthetic::TempDir temp;
    const fs::path file = temp.path() / (render::sprite_cache_key(two, 2, false) + ".json");
    const std::string good = assets::sprite_to_json(render::upscale(two, 2));
    const std::function<void()> damages[] = {
        [&] { write(file, "not json"); },
        [&] { write(file, R"({"width":4,"height":2,"pixels":[1,2,3,4,5,6,7,257]})"); },
        [&] { write(file, R"({"width":2,"height":4,"pixels":[1,2,3,4,5,6,7,8]})"); },
        [&] { write(file, R"({"width":4,"height":2,"pixels":[1,2,3,4,5,6,7]})"); },
        [&] { write(file, R"({"width":4,"height":2})"); },
        [&] { write(file, good.substr(0, good.size() / 2)); },
        [&] { write(file, ""); },
        // Longer than any cache file of this request could be.
        [&] {
            write(file, good);
            fs::resize_file(file, std::uint64_t{2} << 30);
        },
    };
    for (std::size_t i = 0; i < std::size(damages); ++i) {
        damages[i]();
        {
            SpriteCache cache(temp.path());
            EXPECT_EQ(cache.get(two, 2, false), render::upscale(two, 2)) << i;
        }
        // Sizes first: a file left as it was may be 2 GiB.
        ASSERT_EQ(fs::file_size(file), good.size()) << i;
        EXPECT_EQ(read(file), good) << i;
        // The next run takes the file as it is.
        SpriteCache next(temp.path());
        EXPECT_EQ(next.get(two, 2, false), render::upscale(two, 2)) << i;
        EXPECT_FALSE(next.take_disk_failure()) << i;
        fs::remove(file);
    }
    // A folder, a pipe or a link in the file's place is not the cache's: it
    // stays, and the sprite is served from memory.
    const std::function<void()> makers[] = {
        [&] { fs::create_directory(file); },
        [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
        [&] { fs::create_symlink("/dev/zero", file); },
        [&] { fs::create_symlink("nowhere", file); },
    };
    for (const auto& make : makers) {
        fs::remove(file);
        make();
        const auto type = fs::symlink_status(file).type();
        SpriteCache cache(temp.path());
        EXPECT_EQ(cache.get(two, 2, false), render::upscale(two, 2));
        EXPECT_EQ(&cache.get(two, 2, false), &cache.memory().begin()->second);
        cache.flush();
        EXPECT_FALSE(cache.take_disk_failure());
        EXPECT_EQ(fs::symlink_status(file).type(), type);
    }
    EXPECT_EQ(fs::read_symlink(file), "nowhere");
}

TEST(SpriteCache, AnUpscaleFailureChangesNothing) {
    SpriteCache memory_only(std::nullopt);
    memory_only.get(two, 2, false);
    EXPECT_THROW(
        {
            try {
                memory_only.get(two, 5, false);
            } catch (const core::Error& error) {
                EXPECT_STREQ(error.what(), "scale must be 1, 2, 3 or 4");
                throw;
            }
        },
        core::Error);
    EXPECT_EQ(memory_only.memory().size(), 1u);
}

TEST(SpriteCache, FilesAreWrittenBehindTheCallsAndWaitedFor) {
    const synthetic::TempDir temp;
    const Sprite a{3, 2, {1, 2, 3, 4, 5, 6}}, b{2, 2, {7, 8, 9, 10}};
    {
        // Room for one sprite at a time: each call empties the memory, so a
        // sprite asked for again is read back from a file handed over just
        // before, whether its write is done yet or not.
        SpriteCache cache(temp.path(), 2 * 6 * 16);
        for (int round = 0; round < 3; ++round) {
            EXPECT_EQ(cache.get(a, 4, false), render::upscale(a, 4));
            EXPECT_EQ(cache.get(b, 4, true), render::nearest(b, 4));
            EXPECT_EQ(cache.memory().size(), 1u);
        }
        cache.flush();
        EXPECT_EQ(read(temp.path() / (render::sprite_cache_key(a, 4, false) + ".json")),
                  assets::sprite_to_json(render::upscale(a, 4)));
        cache.get(a, 3, true);
    }
    // Whatever is handed over is on disk once the cache is gone.
    EXPECT_EQ(read(temp.path() / (render::sprite_cache_key(a, 3, true) + ".json")),
              assets::sprite_to_json(render::nearest(a, 3)));
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 3);
}

// The disk only saves work: whatever refuses a file, the sprite is served
// from memory, and the failure is told once with the path that failed.
TEST(SpriteCache, ADirectoryThatCannotBeMadeIsToldOnce) {
    const synthetic::TempDir temp;
    const fs::path taken = temp.path() / "taken";
    write(taken, "x");
    struct Case {
        fs::path directory;
        std::string told;
    };
    const Case cases[] = {
        {taken, fmt::format("cannot create {}: Not a directory", taken.string())},
        {taken / "sprites", fmt::format("cannot create {}: Not a directory", (taken / "sprites").string())},
    };
    const Sprite a{1, 1, {1}};
    for (const Case& c : cases) {
        SpriteCache cache(c.directory);
        EXPECT_EQ(cache.get(two, 2, false), render::upscale(two, 2)) << c.told;
        EXPECT_EQ(cache.get(a, 3, true), render::nearest(a, 3)) << c.told;
        EXPECT_EQ(cache.memory().size(), 2u);
        cache.flush();
        const std::optional<core::Error> told = cache.take_disk_failure();
        ASSERT_TRUE(told) << c.told;
        EXPECT_EQ(std::string(told->what()), c.told);
        EXPECT_FALSE(cache.take_disk_failure());
        cache.get(a, 4, true);
        EXPECT_FALSE(cache.take_disk_failure());
    }
    EXPECT_EQ(read(taken), "x");
}

TEST(SpriteCache, AFileThatCannotBeWrittenIsToldOnce) {
    // A directory that exists but takes no new files, also for root.
    const fs::path closed = "/proc/self/fd";
    const Sprite a{1, 1, {1}}, b{1, 1, {2}};
    const std::string told_start =
        fmt::format("cannot write {}/{}.json: ", closed.string(), render::sprite_cache_key(a, 2, true));
    {
        SpriteCache cache(closed);
        EXPECT_EQ(cache.get(a, 2, true), render::nearest(a, 2));
        cache.flush();
        const std::optional<core::Error> told = cache.take_disk_failure();
        ASSERT_TRUE(told);
        EXPECT_TRUE(std::string(told->what()).starts_with(told_start)) << told->what();
        EXPECT_GT(std::string(told->what()).size(), told_start.size());
        // Later sprites skip the disk: nothing more to tell.
        EXPECT_EQ(cache.get(b, 2, true), render::nearest(b, 2));
        cache.flush();
        EXPECT_FALSE(cache.take_disk_failure());
        EXPECT_EQ(cache.memory().size(), 2u);
    }
    // With room for one sprite, asking for the first again waits for its
    // file, whose failure is taken then, and the sprite is made again.
    SpriteCache cache(closed, 8);
    cache.get(a, 2, true);
    cache.get(b, 2, true);
    EXPECT_EQ(cache.get(a, 2, true), render::nearest(a, 2));
    ASSERT_EQ(cache.memory().size(), 1u);
    const std::optional<core::Error> told = cache.take_disk_failure();
    ASSERT_TRUE(told);
    EXPECT_TRUE(std::string(told->what()).starts_with(told_start)) << told->what();
}

TEST(SpriteCache, EmptiesMemoryPastTheBudgetAndFallsBackOnDisk) {
    EXPECT_EQ(render::sprite_memory_budget, 128u * 1024 * 1024);
    const synthetic::TempDir temp;
    // Room for 40 pixels: 80 bytes.
    SpriteCache cache(temp.path(), 80);
    const Sprite a{1, 1, {1}}, b{1, 1, {2}}, c{1, 1, {3}};
    cache.get(a, 4, true);  // 16 pixels
    cache.get(b, 4, true);  // 32
    EXPECT_EQ(cache.memory().size(), 2u);
    cache.get(c, 3, true);  // 41: starts over with this one
    ASSERT_EQ(cache.memory().size(), 1u);
    EXPECT_EQ(cache.memory().begin()->second, render::nearest(c, 3));

    // The emptied entry comes back from its file.
    cache.flush();
    const Sprite planted(Sprite{4, 4, std::vector<std::uint16_t>(16, 99)});
    write(temp.path() / (render::sprite_cache_key(a, 4, true) + ".json"), assets::sprite_to_json(planted));
    EXPECT_EQ(cache.get(a, 4, true), planted);
    EXPECT_EQ(cache.memory().size(), 2u);

    // One sprite larger than the whole budget is still kept.
    SpriteCache small(std::nullopt, 8);
    EXPECT_EQ(small.get(a, 4, true), render::nearest(a, 4));
    EXPECT_EQ(small.memory().size(), 1u);
}

}  // namespace
