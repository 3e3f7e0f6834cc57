// A game data directory made from the input: files, folders and links
// (some leading out of the root, some in loops) under a real temporary
// root, and an INDEX over them whose paths may climb out with "..", be
// absolute or carry drive prefixes. Opening agrees with the lexical reading
// of the same text; every read gives the listed file's bytes at its
// declared size or fails, never a byte from outside the root, even after a
// listed file is swapped for a link leading out; verification succeeds
// exactly when every read does.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "assets/catalog.hpp"
#include "assets/contained.hpp"
#include "core/error.hpp"
#include "core/text.hpp"
#include "support/game_data.hpp"

namespace {

namespace fs = std::filesystem;

void check(bool condition) {
    if (!condition) __builtin_trap();
}

// Files inside the root hold at most 32 bytes; the one outside holds more,
// so any read of its size has left the root.
constexpr std::size_t max_inside = 32;
constexpr std::size_t outside_size = 47;

struct Sandbox {
    test_support::TempDir dir = test_support::TempDir::in_memory();
    fs::path root = dir.path() / "root";
    fs::path secret = dir.path() / "outside" / "secret";
    Sandbox() { test_support::write_file(secret, std::vector<std::uint8_t>(outside_size, 0xEE)); }
};

constexpr std::array<std::string_view, 5> names{"a", "b", "SUB", "c.pic", "C.PIC"};

std::string plain_path(FuzzedDataProvider& in) {
    std::string path(names[in.ConsumeIntegralInRange<std::size_t>(0, names.size() - 1)]);
    for (int n = in.ConsumeIntegralInRange(0, 2); n > 0; --n) {
        path += '/';
        path += names[in.ConsumeIntegralInRange<std::size_t>(0, names.size() - 1)];
    }
    return path;
}

// A path as INDEX may write it: plain, or dressed in the ways out.
std::string index_path(FuzzedDataProvider& in, const Sandbox& box) {
    const std::string plain = plain_path(in);
    switch (in.ConsumeIntegralInRange(0, 11)) {
    case 0: return "./" + plain;
    case 1: return "../root/" + plain;
    case 2: return (box.root / plain).string();
    case 3: return "SUB/../" + plain;
    case 4: {
        std::string back = plain;
        for (char& c : back) c = c == '/' ? '\\' : c;
        return back;
    }
    case 5: return "SUB//" + plain;
    case 6: return "C:" + plain;
    case 7: return "..\\outside\\secret";
    case 8: return "\\\\server\\" + plain;
    case 9: return "SUB/./" + plain;
    default: return plain;
    }
}

std::string link_target(FuzzedDataProvider& in, const Sandbox& box, const std::string& own) {
    switch (in.ConsumeIntegralInRange(0, 8)) {
    case 0: return "../outside/secret";
    case 1: return "../../outside/secret";
    case 2: return box.secret.string();
    case 3: return "..";
    case 4: return own;
    case 5: return "missing";
    case 6: return (box.root / plain_path(in)).string();
    default: return plain_path(in);
    }
}

std::vector<std::uint8_t> file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void build_tree(FuzzedDataProvider& in, const Sandbox& box) {
    std::error_code ec;
    fs::remove_all(box.root, ec);
    fs::create_directory(box.root, ec);
    for (int n = in.ConsumeIntegralInRange(0, 12); n > 0; --n) {
        const std::string path = plain_path(in);
        const fs::path at = box.root / path;
        fs::create_directories(at.parent_path(), ec);
        switch (in.ConsumeIntegralInRange(0, 2)) {
        case 0: {
            const auto bytes = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, max_inside));
            std::ofstream(at, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            break;
        }
        case 1: fs::create_directory(at, ec); break;
        default: fs::create_symlink(link_target(in, box, path), at, ec); break;
        }
    }
}

std::string index_text(FuzzedDataProvider& in, const Sandbox& box) {
    std::string text;
    for (int n = in.ConsumeIntegralInRange(0, 8); n > 0; --n) {
        const std::uint32_t id = in.ConsumeIntegralInRange<std::uint32_t>(0, 15);
        const std::string path = index_path(in, box);
        std::error_code ec;
        const auto actual = fs::file_size(box.root / path, ec);
        const std::int64_t size = ec ? 0 : static_cast<std::int64_t>(actual) + in.ConsumeIntegralInRange(-1, 1);
        text += fmt::format("{:x}{}{}{}{}\n", id, in.ConsumeBool() ? " " : "\t", size, in.ConsumeBool() ? " " : "  ",
                            path);
    }
    if (in.ConsumeBool()) text += in.ConsumeRandomLengthString(64);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Sandbox box;
    FuzzedDataProvider in(data, size);
    build_tree(in, box);
    const std::string text = index_text(in, box);
    test_support::write_file(box.root / "INDEX", std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));

    std::optional<assets::Catalog> catalog;
    try {
        catalog = assets::Catalog::open(box.root);
    } catch (const core::Error&) {
        return 0;
    }
    // What opening took, the lexical reading takes too, the same way.
    check(core::is_utf8(text));
    const auto lexical = assets::Catalog::parse(box.root, text, [](std::string_view path) {
        if (!assets::lexically_contained(path)) throw core::Error("refused");
    });
    check(lexical.entries() == catalog->entries() && lexical.names() == catalog->names());
    for (const auto& [name, id] : catalog->names()) {
        check(core::ascii_upper(assets::asset_file_name(catalog->entries().at(id).path.native())) == name);
    }

    const fs::path canonical_root = fs::canonical(box.root);
    auto reads_inside = [&](std::uint32_t id, const assets::Entry& entry) {
        try {
            const auto bytes = catalog->read(id);
            check(bytes.size() == entry.size && bytes.size() <= max_inside);
            const fs::path file = assets::contained(box.root, entry.path.native());
            check(file.native().starts_with(canonical_root.native() + "/"));
            check(bytes == file_bytes(file));
            return true;
        } catch (const core::Error&) {
            return false;
        }
    };
    bool all_read = true;
    for (const auto& [id, entry] : catalog->entries()) all_read = reads_inside(id, entry) && all_read;
    try {
        check(catalog->verify() == catalog->entries().size() && all_read);
    } catch (const core::Error&) {
        check(!all_read);
    }

    // A listed file swapped for a link out of the root is caught at reading.
    if (in.ConsumeBool()) {
        const auto& [id, entry] = *catalog->entries().begin();
        try {
            const fs::path at = assets::contained(box.root, entry.path.native());
            std::error_code ec;
            fs::remove(at, ec);
            fs::create_symlink(box.secret, at, ec);
            check(!reads_inside(id, entry));
        } catch (const core::Error&) {
        }
    }
    return 0;
}
