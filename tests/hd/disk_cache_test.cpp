/*
 * Tests the on-disk store of derived HD frames: the name and byte layout of one derived file,
 * every refusal of its decoder, and how HdAssets writes, reads, checks, counts and prunes files in
 * its cache folder. The fixture points an HdAssets at a folder inside a temporary directory. Each
 * test writes through write_disk_cache, then looks at the folder directly or reads back through
 * read_disk_cache. The pack's disk_writes, disk_hits, disk_usage, disk_budget and warnings are the
 * shared state; tests set some of these directly to force a rescan or pruning.
 */
#include "hd/disk_cache.hpp"

#include <unistd.h>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>
#include <set>

#include "core/read_file.hpp"
#include "hd/hd_assets.hpp"
#include "support/failure.hpp"
#include "synthetic/game_data.hpp"

namespace {

namespace fs = std::filesystem;
using synthetic::Bytes;

// A 32-byte key whose first byte is `first` and whose other bytes are `fill`, so different `first`
// values give different file names; key_of(0x0a, 0xAB) is named "0a" followed by 31 "ab".
hd::FrameKey key_of(std::uint8_t first, std::uint8_t fill = 0x11) {
    hd::FrameKey key;
    key.fill(fill);
    key[0] = first;
    return key;
}

// Every fourth byte is alpha and the others are i * 7 truncated to a byte, so neighbouring pixels
// differ. A 3 x 2 image has 24 bytes, which with the 80-byte header gives the 104-byte files
// below. Widening width to size_t before multiplying keeps the product from wrapping in 32 bits.
assets::RgbaImage image_of(std::uint32_t width, std::uint32_t height, std::uint8_t alpha = 255) {
    assets::RgbaImage image{width, height, Bytes(std::size_t{width} * height * 4)};
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        image.pixels[i] = i % 4 == 3 ? alpha : static_cast<std::uint8_t>(i * 7);
    }
    return image;
}

void write_bytes(const fs::path& path, const Bytes& bytes) { synthetic::write_file(path, bytes); }
Bytes read_bytes(const fs::path& path) { return core::read_file(path); }

// A name is the key in 64 hex digits plus ".rgba". The cases show the check accepts either case of
// digit but only the lowercase extension, and rejects other lengths, a non-hex digit and the
// dotted temporary-file form.
TEST(HdDerivedFile, NamesSpellTheKeyInLowercase) {
    std::string expected = "0a";
    for (int i = 0; i < 31; ++i) expected += "ab";
    EXPECT_EQ(hd::derived_file_name(key_of(0x0a, 0xAB)), expected + ".rgba");

    const std::string hex64(64, 'f');
    struct Case {
        std::string name;
        bool counts;
    };
    const Case cases[] = {
        {hex64 + ".rgba", true},
        {std::string(64, 'F') + ".rgba", true},
        {std::string(63, 'f') + ".rgba", false},
        {std::string(65, 'f') + ".rgba", false},
        {std::string(63, 'f') + "g.rgba", false},
        {hex64 + ".RGBA", false},
        {"." + hex64 + "-12-0.tmp", false},
        {hex64 + ".rgbx", false},
    };
    for (const auto& c : cases) EXPECT_EQ(hd::is_derived_file_name(c.name), c.counts) << c.name;
}

// The layout under test is an 8-byte magic, width and height as little-endian u32, the 32-byte
// key, the SHA-256 of the pixels, then the pixels themselves: 80 + 24 bytes for 3 x 2.
TEST(HdDerivedFile, LayoutAndEveryRefusal) {
    const hd::FrameKey key = key_of(1);
    const assets::RgbaImage image = image_of(3, 2);
    const Bytes file = hd::encode_derived_file(key, image);
    ASSERT_EQ(file.size(), 80u + 24u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 8), "MPHD0002");
    EXPECT_EQ(Bytes(file.begin() + 8, file.begin() + 16), (Bytes{3, 0, 0, 0, 2, 0, 0, 0}));
    EXPECT_EQ(Bytes(file.begin() + 16, file.begin() + 48), Bytes(key.begin(), key.end()));
    const auto checksum = core::sha256(image.pixels);
    EXPECT_EQ(Bytes(file.begin() + 48, file.begin() + 80), Bytes(checksum.begin(), checksum.end()));
    EXPECT_EQ(Bytes(file.begin() + 80, file.end()), image.pixels);
    EXPECT_EQ(hd::decode_derived_file(file, key, 3, 2), image);

    struct Case {
        std::string what;
        std::function<void(Bytes&)> change;
        std::string expected;
        std::uint32_t width = 3;
        std::uint32_t height = 2;
    };
    // Each case changes one copy of the good file and expects one message. The caller supplies the
    // shape, so a wrong length reads as "changed while reading". The 2048 x 2049 request hits the
    // pixel limit before any length check, while 2048 x 2048 passes the limit and fails only on
    // length. "other width" swaps the stored 3 and 2, so the area matches but the shape does not.
    const Case cases[] = {
        {"one byte short", [](Bytes& b) { b.pop_back(); }, "derived cache changed while reading"},
        {"one byte long", [](Bytes& b) { b.push_back(0); }, "derived cache changed while reading"},
        {"header only", [](Bytes& b) { b.resize(80); }, "derived cache changed while reading"},
        {"older magic", [](Bytes& b) { b[7] = '1'; }, "derived cache version mismatch"},
        {"other width", [](Bytes& b) { b[8] = 2; b[12] = 3; }, "derived cache dimensions mismatch"},
        {"other key", [](Bytes& b) { b[47] ^= 1; }, "derived cache key mismatch"},
        {"pixel altered", [](Bytes& b) { b[90] ^= 1; }, "derived cache checksum mismatch"},
        {"checksum altered", [](Bytes& b) { b[48] ^= 1; }, "derived cache checksum mismatch"},
        {"asked for another shape", [](Bytes&) {}, "derived cache dimensions mismatch", 2, 3},
        {"too large a frame", [](Bytes&) {}, "derived cache exceeds pixel limit", 2048, 2049},
        {"largest frame", [](Bytes&) {}, "derived cache changed while reading", 2048, 2048},
    };
    for (const auto& c : cases) {
        Bytes bytes = file;
        c.change(bytes);
        EXPECT_EQ(failure_of([&] { hd::decode_derived_file(bytes, key, c.width, c.height); }), c.expected) << c.what;
    }
}

// Every test gets a fresh temporary directory. The constructor sets the pack's cache_dir before
// any test body runs, so each write and read goes to folder().
class HdDiskCache : public testing::Test {
protected:
    HdDiskCache() { pack_.cache_dir = folder(); }

    fs::path folder() const { return dir_.path() / "user" / "cache" / hd::disk_cache_folder_name; }
    fs::path file_of(const hd::FrameKey& key) const { return folder() / hd::derived_file_name(key); }

    // Lists only the folder's direct entries, so tests can check that no temporary or pruned file
    // remains.
    std::set<std::string> names() const {
        std::set<std::string> out;
        for (const auto& entry : fs::directory_iterator(folder())) out.insert(entry.path().filename().string());
        return out;
    }

    // A file with a cache file's name, of `size` bytes and modification time
    // `age` seconds after a fixed moment.
    fs::path old_file(const std::string& name, std::size_t size, int age) {
        const auto path = folder() / name;
        write_bytes(path, Bytes(size, 1));
        // A fixed modification time makes pruning order follow `age`, not the order of writing; a
        // negative age makes a file older than every file of age zero.
        fs::last_write_time(path, fs::file_time_type(std::chrono::seconds(1'700'000'000 + age)));
        return path;
    }

    synthetic::TempDir dir_;
    hd::HdAssets pack_;
};

TEST_F(HdDiskCache, AWrittenFrameReadsBack) {
    const hd::FrameKey key = key_of(0x0a);
    auto frame = image_of(3, 2);
    frame.pixels[3] = 0;  // one transparent pixel, as a transparent original needs
    pack_.write_disk_cache(key, frame);
    ASSERT_EQ(pack_.cache_path(key), file_of(key));
    EXPECT_EQ(read_bytes(file_of(key)), hd::encode_derived_file(key, frame));
    EXPECT_EQ(names(), std::set<std::string>{hd::derived_file_name(key)}) << "no temporary file is left";
    EXPECT_EQ(pack_.disk_writes, 1u);
    // 104 is the 80-byte header plus 24 pixel bytes.
    EXPECT_EQ(pack_.disk_usage, 104u);

    // Asking for a transparent frame passes here only because pixels[3] was set to zero above.
    const auto read = pack_.read_disk_cache(key, 3, 2, true, false);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, frame);
    EXPECT_EQ(pack_.disk_hits, 1u);
    // A disk hit also fills the in-memory derived_frames cache, which counts the 24 pixel bytes
    // and not the header.
    EXPECT_TRUE(pack_.derived_frames.entries().contains(key));
    EXPECT_EQ(pack_.derived_frames.used(), 24u);
    EXPECT_TRUE(pack_.warnings.empty());
}

TEST_F(HdDiskCache, NoFolderOrNoFileIsSkippedSilently) {
    // A pack with no cache_dir has no cache path, so its write does nothing and its read misses
    // without counting a write.
    hd::HdAssets without;
    EXPECT_FALSE(without.cache_path(key_of(1)));
    without.write_disk_cache(key_of(1), image_of(2, 2));
    EXPECT_FALSE(without.read_disk_cache(key_of(1), 2, 2, false, false));
    EXPECT_EQ(without.disk_writes, 0u);

    // A configured folder without the file is an ordinary miss: no warning and no hit counted.
    EXPECT_FALSE(pack_.read_disk_cache(key_of(1), 2, 2, false, false));
    EXPECT_TRUE(pack_.warnings.empty());
    EXPECT_EQ(pack_.disk_hits, 0u);
}

// A bad file is reported once, deleted, and the next write rebuilds it.
TEST_F(HdDiskCache, ABadFileIsReportedDeletedAndRebuilt) {
    const hd::FrameKey key = key_of(2);
    const assets::RgbaImage image = image_of(3, 2);
    struct Case {
        std::string what;
        std::function<void(const fs::path&)> spoil;
        std::string expected;
        std::uint32_t width = 3;
        std::uint32_t height = 2;
        bool transparent = false;
        bool rounding = false;
    };
    // Wraps a byte change as a spoiler that reads the cache file, changes it and writes it back in
    // place.
    const auto edit = [](std::function<void(Bytes&)> change) {
        return [change](const fs::path& path) {
            Bytes bytes = read_bytes(path);
            change(bytes);
            write_bytes(path, bytes);
        };
    };
    const fs::path outside = dir_.path() / "elsewhere.rgba";
    // On disk the reader checks the file's length itself, so a wrong length is "size mismatch"
    // here rather than the decoder's "changed while reading". The transparent case asks for
    // transparency from an all-opaque file. The rounding case stores alpha 254, which rounding
    // refuses.
    const Case cases[] = {
        {"one byte short", edit([](Bytes& b) { b.pop_back(); }), "derived cache size mismatch"},
        {"one byte long", edit([](Bytes& b) { b.push_back(0); }), "derived cache size mismatch"},
        {"shorter than a header", edit([](Bytes& b) { b.resize(10); }), "derived cache size mismatch"},
        {"older magic", edit([](Bytes& b) { b[7] = '1'; }), "derived cache version mismatch"},
        {"another frame's file",
         [&](const fs::path& path) { write_bytes(path, hd::encode_derived_file(key_of(3), image)); },
         "derived cache key mismatch"},
        {"pixel altered", edit([](Bytes& b) { b.back() ^= 0x40; }), "derived cache checksum mismatch"},
        {"asked for another shape", [](const fs::path&) {}, "derived cache dimensions mismatch", 2, 3},
        {"opaque where the original is transparent", [](const fs::path&) {},
         "HD frame needs a transparent background matching its original", 3, 2, true},
        {"translucent with rounding", edit([&](Bytes& b) {
             b = hd::encode_derived_file(key, image_of(3, 2, 254));
         }),
         "HD integer-aspect rounding requires a fully opaque source and PNG", 3, 2, false, true},
        {"link out of the folder",
         [&](const fs::path& path) {
             fs::rename(path, outside);
             fs::create_symlink(outside, path);
         },
         "asset symlink escapes its root"},
    };
    // Each round writes a good file, spoils it, and expects a miss with exactly one warning, the
    // file gone and disk_usage back to zero. The rewrite then reads back as a hit with no new
    // warning, so disk_hits ends at one per case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pack_.warnings.clear();
        pack_.write_disk_cache(key, image);
        ASSERT_TRUE(pack_.disk_usage);
        c.spoil(file_of(key));
        EXPECT_FALSE(pack_.read_disk_cache(key, c.width, c.height, c.transparent, c.rounding));
        EXPECT_EQ(pack_.warnings, std::vector<std::string>{fmt::format("HD derived cache {}: {}; rebuilding",
                                                                       file_of(key).string(), c.expected)});
        // symlink_status checks the path itself, so a link left behind would still be seen here.
        EXPECT_FALSE(fs::exists(fs::symlink_status(file_of(key))));
        EXPECT_FALSE(pack_.disk_usage);

        pack_.write_disk_cache(key, image);
        EXPECT_EQ(pack_.read_disk_cache(key, 3, 2, false, false), image);
        EXPECT_EQ(pack_.warnings.size(), 1u);
    }
    EXPECT_EQ(pack_.disk_hits, std::size(cases));
    EXPECT_TRUE(fs::exists(outside)) << "the link's target is not the cache's to delete";
}

// The folder is listed on the first write, every 64th, and whenever the
// running total says the file would not fit; in between the total is
// trusted, so a file added by someone else goes unnoticed.
TEST_F(HdDiskCache, TheFolderIsRescannedOnlyWhenDue) {
    // A 2 x 2 frame is 16 pixel bytes plus the 80-byte header.
    const auto write = [&](std::uint8_t id) { pack_.write_disk_cache(key_of(id), image_of(2, 2)); };  // 96 bytes
    write(1);
    EXPECT_EQ(pack_.disk_usage, 96u);
    // This 1000-byte file is added behind the pack's back, so only a rescan can count it.
    old_file(hd::derived_file_name(key_of(0xF0)), 1000, 0);
    write(2);
    EXPECT_EQ(pack_.disk_usage, 192u) << "estimate trusted";

    // Setting the counter to 64 makes the next write a rescan: three 96-byte files plus the
    // foreign 1000.
    pack_.disk_writes = 64;
    write(3);
    EXPECT_EQ(pack_.disk_usage, 96u * 3 + 1000u) << "rescan at 64";
    old_file(hd::derived_file_name(key_of(0xF1)), 500, 0);
    write(4);
    EXPECT_EQ(pack_.disk_usage, 96u * 4 + 1000u);

    // The rescan at 128 also picks up the 500-byte file added after the last rescan; the write
    // itself then brings the counter to 129.
    pack_.disk_writes = 128;
    write(5);
    EXPECT_EQ(pack_.disk_usage, 96u * 5 + 1500u) << "rescan at 128";
    EXPECT_EQ(pack_.disk_writes, 129u);

    // An estimate that passes exactly is trusted; one byte more is not.
    old_file(hd::derived_file_name(key_of(0xF2)), 7, 0);
    // Usage plus 96 equals the budget exactly, so the total is trusted and the new 7-byte file
    // stays uncounted.
    pack_.disk_usage = pack_.disk_budget - 96;
    write(6);
    EXPECT_EQ(pack_.disk_usage, pack_.disk_budget);
    // One byte more overflows the budget and forces a rescan: six 96-byte files plus 1000 + 500 +
    // 7 = 1507, then the new file's 96.
    pack_.disk_usage = pack_.disk_budget - 96 + 1;
    write(7);
    EXPECT_EQ(pack_.disk_usage, 96u * 7 + 1507u) << "rescan on a budget overflow";

    // Rewriting a file replaces it: its old size is not counted twice.
    write(7);
    EXPECT_EQ(pack_.disk_usage, 96u * 7 + 1507u);
    // 129 plus the writes of 6, 7 and 7 again makes 132.
    EXPECT_EQ(pack_.disk_writes, 132u);
}

TEST_F(HdDiskCache, PruningDeletesTheOldestCacheFilesOnly) {
    // Cache files here are the target 300 (oldest), "1" 300, "A" 100, "2" 300 and "3" 300. The
    // uppercase name counts as a cache file because the name check accepts either case.
    pack_.disk_budget = 1000;
    const hd::FrameKey key = key_of(9);
    const std::string hex(64, 'c');
    old_file(hd::derived_file_name(key), 300, -1);  // the target, oldest of all
    old_file(std::string(64, '1') + ".rgba", 300, 0);
    old_file(std::string(64, 'A') + ".rgba", 100, 1);
    old_file(std::string(64, '2') + ".rgba", 300, 2);
    old_file(std::string(64, '3') + ".rgba", 300, 3);
    // None of these is counted or deleted: a temporary name, a foreign name, a directory and a
    // symlink that merely carry a cache name. The first two are older than any cache file and
    // larger than the budget.
    const std::set<std::string> foreign = {"." + hex + "-1-0.tmp", "notes.txt", std::string(64, 'd') + ".rgba",
                                           std::string(64, 'e') + ".rgba"};
    old_file("." + hex + "-1-0.tmp", 5000, -5);
    old_file("notes.txt", 5000, -5);
    fs::create_directory(folder() / (std::string(64, 'd') + ".rgba"));
    write_bytes(dir_.path() / "big", Bytes(5000, 0));
    fs::create_symlink(dir_.path() / "big", folder() / (std::string(64, 'e') + ".rgba"));

    // 400 bytes wanted beside 1000 counted (the target's 300 aside): the two
    // oldest files other than the target go.
    pack_.write_disk_cache(key, image_of(10, 8));
    // The 10 x 8 frame takes 320 + 80 = 400 bytes. The others total 1000: dropping "1" leaves 700,
    // which with 400 is still over 1000; dropping "A" leaves 600, and 600 + 400 fits exactly.
    std::set<std::string> expected = foreign;
    expected.insert({hd::derived_file_name(key), std::string(64, '2') + ".rgba", std::string(64, '3') + ".rgba"});
    EXPECT_EQ(names(), expected);
    EXPECT_EQ(pack_.disk_usage, 1000u);
    EXPECT_EQ(fs::file_size(file_of(key)), 400u);
    // Pruning removed only the link entries it owns; the 5000-byte file that one name pointed to
    // is untouched.
    EXPECT_EQ(fs::file_size(dir_.path() / "big"), 5000u);
}

TEST_F(HdDiskCache, FailedWritesLeaveNothingAndCountNothing) {
    pack_.disk_budget = 100;
    // A 104-byte file can never fit a 100-byte budget, so the write is dropped before anything
    // reaches the folder.
    pack_.write_disk_cache(key_of(1), image_of(3, 2));  // 104 bytes
    EXPECT_FALSE(fs::exists(folder() / hd::derived_file_name(key_of(1))));
    EXPECT_EQ(pack_.disk_writes, 0u);

    // A temporary file of the same name belongs to someone else: the write
    // gives up and leaves it alone.
    pack_.disk_budget = 1000;
    // Built from the key's hex digest and this process's id, so it takes the name the pack's own
    // write would use for its temporary file.
    const auto temp = folder() / fmt::format(".{}-{}-0.tmp", hd::hex_digest(key_of(1)), ::getpid());
    write_bytes(temp, Bytes{'m', 'i', 'n', 'e'});
    pack_.write_disk_cache(key_of(1), image_of(3, 2));
    EXPECT_FALSE(fs::exists(file_of(key_of(1))));
    EXPECT_EQ(read_bytes(temp), (Bytes{'m', 'i', 'n', 'e'}));
    EXPECT_EQ(pack_.disk_writes, 0u);

    // A folder where the file should go.
    fs::remove(temp);
    // A directory under the final name: the write cannot put its file there, and it must leave no
    // temporary file beside the directory either.
    fs::create_directory(file_of(key_of(1)));
    pack_.write_disk_cache(key_of(1), image_of(3, 2));
    EXPECT_EQ(names(), std::set<std::string>{hd::derived_file_name(key_of(1))});
    EXPECT_EQ(pack_.disk_writes, 0u);
}

}  // namespace
