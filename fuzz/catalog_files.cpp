// A game data directory made from the input: files, folders and links
// (some leading out of the root, some in loops) under a real temporary
// root, and an INDEX over them whose paths may climb out with "..", be
// absolute or carry drive prefixes. Opening agrees with the lexical reading
// of the same text; every read gives the listed file's bytes at its
// declared size or fails, never a byte from outside the root, even after a
// listed file is swapped for a link leading out; verification succeeds
// exactly when every read does.
#include <fcntl.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "check.hpp"
#include "assets/catalog.hpp"
#include "assets/contained.hpp"
#include "core/error.hpp"
#include "core/text.hpp"
#include "put_file.hpp"
#include "synthetic/game_data.hpp"

namespace {

namespace fs = std::filesystem;

// Files inside the root hold at most 32 bytes; the one outside holds more,
// so any read of its size has left the root.
constexpr std::size_t max_inside = 32;
constexpr std::size_t outside_size = 47;

std::vector<std::uint8_t> file_bytes(const fs::path& path) {
    std::vector<std::uint8_t> bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return bytes;
    std::array<std::uint8_t, 256> chunk;
    for (ssize_t got; (got = ::read(fd, chunk.data(), chunk.size())) > 0;) {
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
    }
    ::close(fd);
    return bytes;
}

struct Sandbox {
    synthetic::TempDir dir = synthetic::TempDir::in_memory();
    fs::path root = dir.path() / "root";
    fs::path secret = dir.path() / "outside" / "secret";
    // What this run made, by the path it was made at, in order: taken away in
    // reverse, each entry goes while the way to it is as it was then. A full
    // directory walk per run would cost more than the run itself.
    std::vector<fs::path> made;

    Sandbox() {
        keep_secret();
        fs::create_directory(root);
    }

    // A file written through a link to the secret shrinks it below the size
    // that gives a read from outside away: it gets its bytes back.
    void keep_secret() const {
        std::error_code ec;
        if (fs::file_size(secret, ec) != outside_size || ec) {
            synthetic::write_file(secret, std::vector<std::uint8_t>(outside_size, 0xEE));
        }
    }

    void note(const fs::path& path, bool done) {
        if (done) made.push_back(path);
    }

    // Back to an empty root. Whatever the notes missed (a file written
    // through a dangling link, say) keeps the root from going, and a walk
    // removes it all.
    void clear() {
        for (auto path = made.rbegin(); path != made.rend(); ++path) {
            if (::unlink(path->c_str()) != 0) ::rmdir(path->c_str());
        }
        made.clear();
        if (::rmdir(root.c_str()) != 0) {
            std::error_code ec;
            fs::remove_all(root, ec);
        }
        ::mkdir(root.c_str(), 0755);
        keep_secret();
    }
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

void build_tree(FuzzedDataProvider& in, Sandbox& box) {
    box.clear();
    for (int n = in.ConsumeIntegralInRange(0, 12); n > 0; --n) {
        const std::string path = plain_path(in);
        const fs::path at = box.root / path;
        // The folders on the way, as far as they can be made.
        for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
            const fs::path folder = box.root / path.substr(0, slash);
            box.note(folder, ::mkdir(folder.c_str(), 0755) == 0);
        }
        switch (in.ConsumeIntegralInRange(0, 2)) {
        case 0: {
            const auto bytes = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, max_inside));
            put_file(at, bytes);
            box.note(at, true);
            break;
        }
        case 1: box.note(at, ::mkdir(at.c_str(), 0755) == 0); break;
        default: box.note(at, ::symlink(link_target(in, box, path).c_str(), at.c_str()) == 0); break;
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
    static Sandbox box;
    static const fs::path canonical_root = fs::canonical(box.root);
    FuzzedDataProvider in(data, size);
    build_tree(in, box);
    const std::string text = index_text(in, box);
    put_file(box.root / "INDEX", std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    box.note(box.root / "INDEX", true);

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
            box.note(at, !ec);
            check(!reads_inside(id, entry));
        } catch (const core::Error&) {
        }
    }
    return 0;
}
