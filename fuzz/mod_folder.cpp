// A mods directory made from the input under a real temporary directory in
// memory: package folders with manifests (valid ones varied, or any bytes),
// content packs and further files, folders nested past the depth limit, links
// inside, outside and in loops, pipes and names with colons, backslashes or
// bytes that are not UTF-8; beside them links, files and pipes that are no
// packages.
//
// A scan never fails, and scanning twice gives the same result. It installs
// exactly the folders that load on their own under an id no other loading
// folder has, each with the hash and root that loading it alone gives, and
// writes one problem line for each link, each folder that fails and each
// further folder of an id seen before. A package's hash is its content's alone:
// renaming its folder or adding an empty directory keeps it.
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "check.hpp"
#include "core/error.hpp"
#include "modding/discovery.hpp"
#include "modding/package.hpp"
#include "put_file.hpp"
#include "synthetic/game_data.hpp"
#include "synthetic/mod_package.hpp"

namespace {

namespace fs = std::filesystem;

struct Sandbox {
    synthetic::TempDir dir = synthetic::TempDir::in_memory();
    fs::path mods = dir.path() / "mods";
    fs::path outside = dir.path() / "outside";

    Sandbox() {
        fs::create_directories(outside);
        put_file(outside / "file", "xxxxx");
    }

    void clear() const {
        std::error_code ec;
        fs::remove_all(mods, ec);
        fs::create_directory(mods);
    }
};

constexpr std::array<std::string_view, 5> folders{"a", "b", "B", "pkg", "zz"};
constexpr std::array<std::string_view, 6> ids{"alpha", "beta", "gamma", "base", "Bad", "a-b_9"};
constexpr std::array<std::string_view, 12> names{"a.txt",  "b",   "sub",         "Z.txt",    "content.json", "mod.toml",
                                                 "s.rhai", "x:y", "back\\slash", "\xff\xfe", "c.json",       "scripts"};

std::string_view pick(FuzzedDataProvider& in, std::span<const std::string_view> table) {
    return table[in.ConsumeIntegralInRange<std::size_t>(0, table.size() - 1)];
}

std::string manifest(FuzzedDataProvider& in) {
    if (in.ConsumeIntegralInRange(0, 7) == 0) return in.ConsumeRandomLengthString(256);
    std::string extra;
    for (int n = in.ConsumeIntegralInRange(0, 3); n > 0; --n) {
        switch (in.ConsumeIntegralInRange(0, 5)) {
        case 0: extra += "scripts = [\"s.rhai\", \"sub/t.rhai\"]\n"; break;
        case 1: extra += "content = \"c.json\"\n"; break;
        case 2: extra += "dependencies = { beta = \"^1\" }\n"; break;
        case 3: extra += "conflicts = [\"gamma\"]\n"; break;
        case 4: extra += "description = \"A mod.\"\n"; break;
        default: extra += in.ConsumeRandomLengthString(64) + "\n"; break;
        }
    }
    const std::string id =
        in.ConsumeIntegralInRange(0, 9) == 0 ? in.ConsumeRandomLengthString(16) : std::string(pick(in, ids));
    constexpr std::array<std::string_view, 3> versions{"1.0.0", "2.1.3-rc.1", "x"};
    return synthetic::mod_manifest(id, "Mod", pick(in, versions), extra);
}

// One entry at `at`: a file, a folder, a chain of folders, a link or a pipe.
void entry(FuzzedDataProvider& in, const Sandbox& box, const fs::path& at) {
    std::error_code ec;
    fs::create_directories(at.parent_path(), ec);
    switch (in.ConsumeIntegralInRange(0, 7)) {
    case 0: fs::create_directory(at, ec); break;
    case 1: {
        // Nested folders around the depth limit, a file at the bottom.
        fs::path deep = at;
        for (int n = in.ConsumeIntegralInRange(14, 18); n > 0; --n) deep /= "d";
        fs::create_directories(deep, ec);
        put_file(deep / "f", "\1");
        break;
    }
    case 2: {
        constexpr std::array<std::string_view, 5> targets{"..", ".", "b", "../../outside/file", "missing"};
        fs::create_symlink(in.ConsumeBool() ? fs::path(pick(in, targets)) : box.outside, at, ec);
        break;
    }
    case 3: ::mkfifo(at.c_str(), 0644); break;
    default: {
        put_file(at, in.ConsumeRandomLengthString(128));
        break;
    }
    }
}

void build(FuzzedDataProvider& in, const Sandbox& box) {
    box.clear();
    for (int n = in.ConsumeIntegralInRange(0, 4); n > 0; --n) {
        const fs::path folder = box.mods / pick(in, folders);
        if (in.ConsumeIntegralInRange(0, 7) == 0) {
            entry(in, box, folder);  // no package folder at all
            continue;
        }
        std::error_code ec;
        fs::create_directories(folder, ec);
        put_file(folder / "mod.toml", manifest(in));
        put_file(folder / "content.json", in.ConsumeBool() ? "{}" : in.ConsumeRandomLengthString(64));
        for (int k = in.ConsumeIntegralInRange(0, 5); k > 0; --k) {
            fs::path at = folder / pick(in, names);
            if (in.ConsumeBool()) at /= pick(in, names);
            if (!fs::exists(fs::symlink_status(at, ec))) entry(in, box, at);
        }
    }
}

struct Loaded {
    std::optional<modding::InstalledMod> mod;
    std::optional<std::string> error;
};

bool same(const modding::InstalledMod& a, const modding::InstalledMod& b) {
    return a.root == b.root && a.manifest == b.manifest && a.hash == b.hash;
}

bool same(const modding::Discovery& a, const modding::Discovery& b) {
    if (a.problems != b.problems || a.root != b.root || a.installed.size() != b.installed.size()) return false;
    for (const auto& [id, mod] : a.installed) {
        const auto other = b.installed.find(id);
        if (other == b.installed.end() || !same(mod, other->second)) return false;
    }
    return true;
}

// The hash is the content's: another folder name or an empty directory
// more leaves it as it was.
void check_hash_is_content(const modding::InstalledMod& mod) {
    const fs::path moved = mod.root.parent_path() / "moved";
    std::error_code ec;
    fs::rename(mod.root, moved, ec);
    if (!ec) {
        const modding::InstalledMod again = modding::load_package(moved);
        check(again.hash == mod.hash && again.manifest == mod.manifest && again.root == moved);
        fs::rename(moved, mod.root, ec);
    }
    const fs::path empty = mod.root / "an empty directory";
    if (fs::create_directory(empty, ec)) {
        check(modding::load_package(mod.root).hash == mod.hash);
        fs::remove(empty, ec);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Sandbox box;
    FuzzedDataProvider in(data, size);
    build(in, box);

    const modding::Discovery discovery = modding::discover(box.mods);
    check(same(discovery, modding::discover(box.mods)));

    // Each entry on its own, in the scan's order.
    std::size_t lines = 0;
    std::map<std::string, std::size_t> loads;
    std::map<std::string, modding::InstalledMod> alone;
    std::map<std::string, fs::path> folders_in_order;
    for (const auto& item : fs::directory_iterator(box.mods)) {
        folders_in_order.emplace(item.path().filename().string(), item.path());
    }
    for (const auto& [name, path] : folders_in_order) {
        const fs::file_status status = fs::symlink_status(path);
        if (fs::is_symlink(status)) {
            ++lines;
        } else if (fs::is_directory(status)) {
            try {
                modding::InstalledMod mod = modding::load_package(path);
                const std::string id = mod.manifest.id;
                if (++loads[id] > 1) ++lines;
                alone.emplace(id, std::move(mod));
            } catch (const core::Error&) {
                ++lines;
            }
        }
    }
    check(discovery.problems.size() == lines);
    std::size_t unique = 0;
    for (const auto& [id, count] : loads) {
        if (count != 1) {
            check(!discovery.installed.contains(id));
            continue;
        }
        ++unique;
        check(discovery.installed.contains(id) && same(discovery.installed.at(id), alone.at(id)));
    }
    check(discovery.installed.size() == unique);
    for (const auto& [id, mod] : discovery.installed) check_hash_is_content(mod);
    return 0;
}
