/*
 * Tests assets::Catalog against synthetic game directories. Cases cover how INDEX lines are parsed
 * or rejected, limits on the INDEX file itself, case-insensitive lookup by file name, and the
 * checks every read repeats against the disk: size, file type and symlinks leaving the root. Each
 * outcome is compared as the exact message from failure_of, which yields "ok" when nothing throws.
 */
#include "assets/catalog.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>

#include "assets/catalog_names.hpp"
#include "core/read_file.hpp"
#include "synthetic/game_data.hpp"
#include "synthetic/writers.hpp"
#include "test_util.hpp"

namespace {

namespace fs = std::filesystem;
using synthetic::Bytes;
using synthetic::GameData;

// The system's text for a missing file, expected wherever INDEX or an asset is absent.
const std::string kNoFile = core::system_message(ENOENT);
const Bytes kFour{1, 2, 3, 4};

// A directory with dir/a.bin (4 bytes) and b.bin (4 bytes) and the given
// INDEX lines.
std::string open_with(const std::vector<std::string>& lines) {
    GameData data;
    // file() writes bytes without an INDEX entry, unlike add(), so only the case's own lines make
    // up the index.
    data.file("dir/a.bin", kFour).file("b.bin", kFour);
    for (const auto& l : lines) data.line(l);
    return failure_of([&] { data.open(); });
}

TEST(CatalogOpen, IndexLinesInMessagesOut) {
    struct Case {
        std::vector<std::string> lines;
        std::string expected;
    };
    // Ids are hexadecimal up to FFFFFFFF and match regardless of case, so C2 then c2 is a
    // duplicate. Sizes are decimal up to 64 MiB. Both accept a leading + but not a bare sign, a
    // minus, a fraction or 0x. Backslashes act as separators, and empty or . segments inside a
    // path are ignored. A leading ./ or .., an absolute path or a drive prefix is refused. Blank
    // lines still count in line numbers, # starts no comment, and a line of multi-byte Unicode
    // space is blank.
    const Case cases[] = {
        {{"c2 4 dir/a.bin"}, "ok"},
        {{"+c2 +4 dir/a.bin"}, "ok"},
        {{"00000000c2 4 dir\\a.bin"}, "ok"},
        {{"FFFFFFFF 67108864 dir/a.bin"}, "ok"},  // the size is only compared on reading
        {{"\t c2\t\t4   dir/./a.bin  "}, "ok"},
        {{"c2 4 dir//a.bin", "", "  ", "c3 4 b.bin"}, "ok"},
        {{"c2 4"}, "INDEX line 1: expected id, size, path"},
        {{"c2 4 dir/a.bin extra"}, "INDEX line 1: expected id, size, path"},
        {{"", "", "c2 4 dir/a bin"}, "INDEX line 3: expected id, size, path"},
        {{"c2 4 dir/a.bin", "# note"}, "INDEX line 2: expected id, size, path"},
        {{"# 4 dir/a.bin"}, "invalid digit found in string"},
        {{"0xc2 4 dir/a.bin"}, "invalid digit found in string"},
        {{"+ 4 dir/a.bin"}, "invalid digit found in string"},
        {{"-c2 4 dir/a.bin"}, "invalid digit found in string"},
        {{"c2 -4 dir/a.bin"}, "invalid digit found in string"},
        {{"c2 4.0 dir/a.bin"}, "invalid digit found in string"},
        {{"c2 + dir/a.bin"}, "invalid digit found in string"},
        {{"c2 0x4 dir/a.bin"}, "invalid digit found in string"},
        {{"100000000 4 dir/a.bin"}, "number too large to fit in target type"},
        {{"c2 18446744073709551616 dir/a.bin"}, "number too large to fit in target type"},
        {{"c2 67108865 dir/a.bin"}, "asset exceeds 64 MiB"},
        // The size is judged before the path.
        {{"c2 67108865 none.bin"}, "asset exceeds 64 MiB"},
        {{"c2 4 /etc/passwd"}, "asset path must stay inside its root: /etc/passwd"},
        {{"c2 4 ../b.bin"}, "asset path must stay inside its root: ../b.bin"},
        {{"c2 4 ./b.bin"}, "asset path must stay inside its root: ./b.bin"},
        {{"c2 4 \\b.bin"}, "asset path must stay inside its root: \\b.bin"},
        {{"c2 4 C:b.bin"}, "asset path must stay inside its root: C:b.bin"},
        {{"c2 4 dir\\..\\b.bin"}, "asset path must stay inside its root: dir\\..\\b.bin"},
        {{"c2 4 none.bin"}, "missing asset none.bin: " + kNoFile},
        {{"c2 4 dir\\none.bin"}, "missing asset dir\\none.bin: " + kNoFile},
        {{"C2 4 dir/a.bin", "c2 4 b.bin"}, "duplicate asset id c2"},
        // Containment is checked before the duplicate.
        {{"c2 4 dir/a.bin", "c2 4 none.bin"}, "missing asset none.bin: " + kNoFile},
        {{}, "empty catalog"},
        {{"", " \t", "\xE3\x80\x80"}, "empty catalog"},
    };
    for (const auto& c : cases) {
        // The last line labels a failing case; it is empty when a case has no lines.
        EXPECT_EQ(open_with(c.lines), c.expected) << (c.lines.empty() ? "" : c.lines.back());
    }
}

TEST(CatalogOpen, IndexFileItselfMustBeReadableUtf8) {
    synthetic::TempDir empty;
    // An empty directory has no INDEX, so opening fails with the bare missing-file text and no
    // asset name.
    EXPECT_EQ(failure_of([&] { assets::Catalog::open(empty.path()); }), kNoFile);

    GameData data;
    data.file("a.bin", kFour).line("c2 4 a.bin").line("c3 4 \xFF.bin");
    // Index 16 is the byte offset of \xFF: "c2 4 a.bin" plus its newline takes 11 bytes and "c3 4
    // " takes 5 more.
    EXPECT_EQ(failure_of([&] { data.open(); }), "invalid utf-8 sequence of 1 bytes from index 16");
}

// A pipe would block, a device never end, a huge file cost its size in
// memory: each is refused at once.
TEST(CatalogOpen, IndexIsARegularFileOfBoundedSize) {
    GameData data;
    data.add(0xc2, "a.bin", kFour);
    const fs::path index = data.write() / "INDEX";
    const std::string text = data.index_text();
    fs::remove(index);
    // A FIFO in place of INDEX fails with the invalid-argument text instead of waiting for a
    // writer.
    ASSERT_EQ(::mkfifo(index.c_str(), 0600), 0);
    EXPECT_EQ(failure_of([&] { assets::Catalog::open(data.root()); }), core::system_message(EINVAL));
    fs::remove(index);
    // A symlink to a device is refused the same way, so the type is judged on the file the link
    // names.
    fs::create_symlink("/dev/zero", index);
    EXPECT_EQ(failure_of([&] { assets::Catalog::open(data.root()); }), core::system_message(EINVAL));
    fs::remove(index);

    // Padding up to exactly max_index_size still opens, so the cap is inclusive.
    std::string padded = text + "\n";
    padded.resize(assets::max_index_size, ' ');  // white space to the cap: read and used
    synthetic::write_file(index, synthetic::to_bytes(padded));
    EXPECT_EQ(assets::Catalog::open(data.root()).entries().size(), 1u);
    // One byte over the cap fails, and so does a sparse 2 GiB file, with the same size message.
    fs::resize_file(index, assets::max_index_size + 1);
    EXPECT_EQ(failure_of([&] { assets::Catalog::open(data.root()); }), "INDEX exceeds 4 MiB");
    fs::resize_file(index, std::uint64_t{2} << 30);
    EXPECT_EQ(failure_of([&] { assets::Catalog::open(data.root()); }), "INDEX exceeds 4 MiB");
}

TEST(CatalogOpen, PathWithoutFileNameIsRefused) {
    // The name is the last component after splitting on / or \, with empty and . components
    // dropped, so "//" has none and "dir/name/./" gives "name".
    EXPECT_EQ(failure_of([] { assets::asset_file_name(""); }), "missing asset name");
    EXPECT_EQ(failure_of([] { assets::asset_file_name("//"); }), "missing asset name");
    EXPECT_EQ(assets::asset_file_name("dir\\sub/NAME.x"), "NAME.x");
    EXPECT_EQ(assets::asset_file_name("dir/name/./"), "name");
}

TEST(CatalogOpen, LineEndingsAndUnicodeSpacesReadAlike) {
    GameData lf;
    lf.file("dir/a.bin", kFour).file("b.bin", kFour);
    synthetic::write_file(lf.root() / "INDEX", synthetic::to_bytes("c2 4 dir/a.bin\n\nc3 4 b.bin"));
    const auto expected = assets::Catalog::open(lf.root());
    // Each variant must give the same entries and names as the plain LF text, so CR LF, a lone CR,
    // a vertical tab and multi-byte Unicode white space all act as ordinary white space and line
    // ends.
    for (std::string_view text : {"c2 4 dir/a.bin\r\n\r\nc3 4 b.bin\r\n",
                                  "\xC2\xA0" "c2\xE2\x80\x83" "4\xE3\x80\x80" "dir/a.bin\xC2\x85\n"
                                  "\x0B\n c3 4 b.bin\r"}) {
        synthetic::write_file(lf.root() / "INDEX", synthetic::to_bytes(text));
        const auto catalog = assets::Catalog::open(lf.root());
        EXPECT_EQ(catalog.entries(), expected.entries());
        EXPECT_EQ(catalog.names(), expected.names());
    }
    EXPECT_EQ(expected.root(), lf.root());
    // entries() is keyed by id and keeps the path as written, the INDEX size and the id.
    EXPECT_EQ(expected.entries().at(0xc2), (assets::Entry{"dir/a.bin", 4, 0xc2}));
}

TEST(CatalogLookup, FirstEntryOfANameWinsInAnyCase) {
    GameData data;
    // The entry written first wins even though its id is the larger, so precedence follows INDEX
    // order, not id order.
    data.add(0x20, "one/SHIP.PIC", kFour).add(0x10, "two/ship.pic", Bytes{9, 9});
    const auto catalog = data.open();
    for (std::string_view name : {"SHIP.PIC", "ship.pic", "Ship.Pic"}) EXPECT_EQ(catalog.id(name), 0x20u);
    EXPECT_EQ(catalog.named("ship.PIC"), kFour);
    // Reading by id still reaches the shadowed entry; only lookup by name hides it.
    EXPECT_EQ(catalog.read(0x10), (Bytes{9, 9}));
    EXPECT_EQ(catalog.names().size(), 1u);
    // Only the file name counts.
    EXPECT_EQ(failure_of([&] { catalog.id("one/SHIP.PIC"); }), "missing asset one/SHIP.PIC");
    EXPECT_EQ(failure_of([&] { catalog.named("Absent.Bin"); }), "missing asset Absent.Bin");
    // Ids appear in messages as lower-case hex.
    EXPECT_EQ(failure_of([&] { catalog.read(0xabc); }), "unknown asset abc");
}

TEST(CatalogRead, ChecksEachReadAgainstTheDisk) {
    GameData data;
    data.add(0xc2, "grow.bin", Bytes(1536, 7)).add(0xd0, "gone.bin", kFour).add(0xe0, "later.bin", kFour);
    const auto catalog = data.open();
    // verify returns how many entries it checked, here all three.
    EXPECT_EQ(catalog.verify(), 3u);

    // Growing or shrinking a file after opening makes the next read fail with both sizes, so sizes
    // are compared on every read rather than only at open.
    synthetic::write_file(data.root() / "grow.bin", Bytes(1537, 7));
    EXPECT_EQ(failure_of([&] { catalog.read(0xc2); }), "asset c2: INDEX size 1536 != actual 1537");
    synthetic::write_file(data.root() / "grow.bin", Bytes(3, 7));
    EXPECT_EQ(failure_of([&] { catalog.read(0xc2); }), "asset c2: INDEX size 1536 != actual 3");
    // Restoring the size leaves gone.bin as the only cause of the verify failure below.
    synthetic::write_file(data.root() / "grow.bin", Bytes(1536, 7));

    // verify stops at the first failing id and reads nothing after it.
    fs::remove(data.root() / "gone.bin");
    fs::remove(data.root() / "later.bin");
    EXPECT_EQ(failure_of([&] { catalog.verify(); }), "missing asset gone.bin: " + kNoFile);

    // A link to the outside put in place after opening is caught on reading.
    synthetic::TempDir outside;
    synthetic::write_file(outside.path() / "x", kFour);
    // The link takes gone.bin's path, so id d0 now resolves to a file outside the root.
    fs::create_symlink(outside.path() / "x", data.root() / "gone.bin");
    EXPECT_EQ(failure_of([&] { catalog.read(0xd0); }), "asset symlink escapes its root");
}

TEST(CatalogRead, OnlyRegularFilesAreRead) {
    GameData data;
    data.add(0xc2, "a.bin", kFour).add(0xc3, "b.bin", kFour).add(0xc4, "c.bin", kFour);
    const auto catalog = data.open();
    const std::string invalid = core::system_message(EINVAL);
    fs::remove(data.root() / "a.bin");
    ASSERT_EQ(::mkfifo((data.root() / "a.bin").c_str(), 0600), 0);
    // The FIFO is refused both by read and by verify, which stops at c2.
    EXPECT_EQ(failure_of([&] { catalog.read(0xc2); }), invalid);
    EXPECT_EQ(failure_of([&] { catalog.verify(); }), invalid);

    // Links inside the root are followed, to whatever they name there.
    fs::remove(data.root() / "b.bin");
    // b.bin now links to the FIFO at a.bin, so following it still meets a non-regular file.
    fs::create_symlink("a.bin", data.root() / "b.bin");
    EXPECT_EQ(failure_of([&] { catalog.read(0xc3); }), invalid);
    fs::remove(data.root() / "b.bin");
    fs::create_symlink("c.bin", data.root() / "b.bin");
    EXPECT_EQ(catalog.read(0xc3), kFour);

    // A device is outside any root; a huge file is refused by its size.
    fs::remove(data.root() / "a.bin");
    fs::create_symlink("/dev/zero", data.root() / "a.bin");
    // The escape message, not the invalid-argument text, shows that the root check decides before
    // the file type is judged.
    EXPECT_EQ(failure_of([&] { catalog.read(0xc2); }), "asset symlink escapes its root");
    fs::remove(data.root() / "c.bin");
    synthetic::write_file(data.root() / "c.bin", kFour);
    fs::resize_file(data.root() / "c.bin", std::uint64_t{2} << 30);
    // 2 << 30 is 2147483648 bytes, which appears as the actual size in the message.
    EXPECT_EQ(failure_of([&] { catalog.read(0xc4); }), "asset c4: INDEX size 4 != actual 2147483648");
}

TEST(CatalogRead, LinkLeavingTheRootFailsOpening) {
    synthetic::TempDir outside;
    synthetic::write_file(outside.path() / "x", kFour);
    GameData data;
    fs::create_symlink(outside.path() / "x", data.root() / "link.bin");
    data.line("c2 4 link.bin");
    // The escape is caught while opening, as well as on reading.
    EXPECT_EQ(failure_of([&] { data.open(); }), "asset symlink escapes its root");
}

TEST(CatalogRead, PicturesAndPaletteThroughTheCatalog) {
    synthetic::GamePalette game_palette;
    game_palette.colours[1] = {1, 32, 63};
    game_palette.colours[2] = {64, 200, 0};
    GameData data;
    data.add(0xc2, "pics/bad.pic", synthetic::span_picture(2, 2, {synthetic::span_at(1, 0, {5, 6})}))
        .add(0xc3, "pics/good.pic", synthetic::raw_picture(1, 1, {42}))
        .add(0xc4, std::string(assets::names::palette), game_palette.bytes());
    const auto catalog = data.open();
    // sprite() prefixes a picture's decoding error with its id.
    EXPECT_EQ(failure_of([&] { catalog.sprite(0xc2); }), "sprite c2: invalid sprite span");
    EXPECT_EQ(catalog.sprite(0xc3), (assets::Sprite{1, 1, {42}}));
    EXPECT_EQ(failure_of([&] { catalog.sprite(0xc5); }), "unknown asset c5");
    const auto palette = catalog.palette();
    // Colour 1 sits at bytes 3 to 5. Game components scale from 0..63 up to 0..255, so 1, 32 and
    // 63 become 4, 130 and 255, while 64 beyond that range gives 255.
    EXPECT_EQ(palette[3], 4);
    EXPECT_EQ(palette[4], 130);
    EXPECT_EQ(palette[5], 255);
    EXPECT_EQ(palette[6], 255);

    GameData short_palette;
    short_palette.add(1, "game.pal", Bytes(767, 0));
    // One byte short of 768 fails only when palette() is called, not at open.
    EXPECT_EQ(failure_of([&] { short_palette.open().palette(); }), "palette must contain 768 bytes");
    GameData no_palette;
    // The palette is looked up only by names::palette, so a 768-byte file under another name does
    // not count.
    no_palette.add(1, "other.pal", Bytes(768, 0));
    EXPECT_EQ(failure_of([&] { no_palette.open().palette(); }),
              "missing asset " + std::string(assets::names::palette));
}

}  // namespace
