/*
 * Loads a mod package folder into an InstalledMod. load_package refuses a folder that is a link or
 * not a directory, then canonicalizes it. It walks the tree to list every file under the depth,
 * size and count limits, and sorts the list by hash_path_less. It then reads and checks the
 * manifest and hashes every listed file. The walk uses only listed sizes. content_hash rereads
 * each file through containment, so the type and size limits are applied again to the bytes
 * actually read. One buffer serves every file.
 */
#include "modding/package.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <system_error>

#include "assets/contained.hpp"
#include "core/error.hpp"
#include "core/sha256.hpp"
#include "core/text.hpp"
#include "modding/package_fs.hpp"

namespace modding {

namespace {

// Names must be UTF-8 and hold neither ':' nor '\'. Paths are joined with '/', and relative_path
// also treats '\' as a separator.
void check_name(std::string_view name) {
    if (!core::is_utf8(name)) throw core::Error("package filenames must be UTF-8");
    if (name.find_first_of(":\\") != std::string_view::npos) {
        throw core::Error::format("package filenames contain an ambiguous Windows separator or colon: {}", name);
    }
}

// Reads the resolved file into `buffer` and returns the number of bytes read.
std::size_t read_into(const std::filesystem::path& path, std::vector<std::uint8_t>& buffer) {
    // The lstat check refuses links and directories before opening. read_regular_file then repeats
    // the type check on the opened descriptor.
    const auto metadata = fs::metadata_no_follow(path);
    if (metadata.kind != fs::Kind::Regular) throw core::Error("package entry must be a regular file");
    if (metadata.size > max_file_bytes) throw core::Error("mod file exceeds 64 MiB");
    std::size_t count = 0;
    // Each ReadResult other than Read becomes the same message as the matching lstat check.
    switch (fs::read_regular_file(path, max_file_bytes, buffer, count)) {
        case fs::ReadResult::Read: break;
        case fs::ReadResult::NotRegular: throw core::Error("package entry must be a regular file");
        case fs::ReadResult::TooLarge: throw core::Error("mod file exceeds 64 MiB");
    }
    return count;
}

// Eight bytes, least significant first: a length of 5 hashes as 05 00 00 00 00 00 00 00. The
// prefixes keep boundaries unambiguous, so path "ab" with bytes "c" differs from path "a" with
// bytes "bc".
void update_length(core::Sha256& hash, std::uint64_t length) {
    std::array<std::uint8_t, 8> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(length >> (8 * i));
    hash.update(bytes);
}

// Over the sorted files: each one's path and bytes, both preceded by their
// length, after the tag. One buffer serves every file, so memory stays at the
// largest file. `root` is canonical already.
std::string content_hash(const std::filesystem::path& root, const std::vector<std::string>& paths) {
    core::Sha256 hash;
    hash.update(hash_tag);
    std::vector<std::uint8_t> buffer;
    for (const auto& path : paths) {
        // Each path is resolved under the root through containment before it is read.
        const std::size_t count = read_into(assets::contained_in(root, path), buffer);
        update_length(hash, path.size());
        hash.update(path);
        update_length(hash, count);
        hash.update(std::span(buffer.data(), count));
    }
    return core::to_hex(hash.finish());
}

}  // namespace

// Compares byte by byte but treats '/' as lowest. In "a/b" against "a-b", index 1 holds '/' and
// '-', so "a/b" sorts first even though '-' is the smaller byte.
bool hash_path_less(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (a[i] == b[i]) continue;
        // The component that ends first is a prefix of the other: it sorts first.
        if (a[i] == '/') return true;
        if (b[i] == '/') return false;
        return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
    }
    // No difference within the common length means one path is a prefix of the other, and the
    // shorter sorts first.
    return a.size() < b.size();
}

// The root is walked at depth 0, so directories nested 16 levels down are listed and the 17th
// level throws.
void walk(const std::filesystem::path& root, const std::string& directory, FileList& list, std::uint32_t depth) {
    if (depth > max_package_depth) {
        throw core::Error::format("mod package directory depth exceeds {}", max_package_depth);
    }
    const auto listing = fs::list_directory(directory.empty() ? root : root / directory);
    // An error met partway through the listing fails the package rather than keeping the names
    // found so far.
    if (listing.error) throw core::Error(*listing.error);
    for (const auto& name : listing.names) {
        check_name(name);
        std::string path = directory.empty() ? name : directory + '/' + name;
        const auto metadata = fs::metadata_no_follow(root / path);
        switch (metadata.kind) {
            case fs::Kind::Link: throw core::Error("mod packages may not contain symlinks");
            case fs::Kind::Directory: walk(root, path, list, depth + 1); break;
            // Other entries, such as pipes, are listed and counted like files. Reading them for
            // the hash then fails as not a regular file.
            case fs::Kind::Regular:
            case fs::Kind::Other:
                if (metadata.size > max_file_bytes) throw core::Error("mod file exceeds 64 MiB");
                // The total adds listed sizes and is checked for overflow before the 256 MiB limit
                // is compared.
                if (__builtin_add_overflow(list.total, metadata.size, &list.total)) {
                    throw core::Error("package size overflow");
                }
                if (list.total > max_package_bytes) throw core::Error("mod package exceeds 256 MiB");
                list.paths.push_back(std::move(path));
                // The count is checked after the push, so the 10001st file is the one that fails.
                if (list.paths.size() > max_package_files) throw core::Error("mod package has too many files");
                break;
        }
    }
}

std::vector<std::uint8_t> read_package_file(const std::filesystem::path& root, std::string_view relative) {
    std::vector<std::uint8_t> bytes;
    // read_into may leave the buffer larger than the file, so it is cut to the bytes actually
    // read.
    bytes.resize(read_into(assets::contained(root, relative), bytes));
    return bytes;
}

InstalledMod load_package(const std::filesystem::path& folder) {
    if (fs::metadata_no_follow(folder).kind != fs::Kind::Directory) {
        throw core::Error("mod folder must be a real directory");
    }
    std::error_code error;
    auto root = std::filesystem::canonical(folder, error);
    if (error) throw core::Error(error.message());

    FileList files;
    walk(root, {}, files, 0);
    // Sorting before hashing makes the hash independent of the order in which the system listed
    // the directories.
    std::sort(files.paths.begin(), files.paths.end(), hash_path_less);
    // The manifest is read after the walk, so the link, name and size checks apply to the whole
    // package first.
    Manifest manifest = read_manifest(root);
    std::string hash = content_hash(root, files.paths);
    return InstalledMod{std::move(root), std::move(manifest), std::move(hash)};
}

}  // namespace modding
