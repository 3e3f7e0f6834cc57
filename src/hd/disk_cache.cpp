/*
 * Keeps derived frames in a size-bounded folder of cache files. read_disk_cache checks a file's
 * size against the expected frame before reading it, then decodes and revalidates it and copies it
 * into the memory cache. A bad file is deleted and forgets disk_usage. Writes go through a
 * temporary file that is renamed over the target. disk_usage, a running estimate of the folder's
 * total, lets most writes skip listing the folder; otherwise prune_disk_cache rescans and deletes
 * the oldest files until the new file fits. write_disk_cache swallows write failures.
 */
#include "hd/disk_cache.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <system_error>

#include <fmt/format.h>

#include "assets/contained.hpp"
#include "core/error.hpp"
#include "core/read_file.hpp"
#include "core/wrapping.hpp"
#include "hd/derived_checks.hpp"
#include "hd/hd_assets.hpp"

namespace hd {

namespace fs = std::filesystem;

namespace {

// Writes to the cache are checked only every 64th time against the folder
// itself; in between the pack's running total stands in for it.
constexpr std::uint64_t rescan_interval = 64;

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    // When core::checked_add gives no value, the sum becomes the largest uint64, so fits reports
    // no room rather than a small wrapped total.
    return core::checked_add(a, b).value_or(std::numeric_limits<std::uint64_t>::max());
}

// Clamps at zero: a stale total smaller than the replaced file gives 0, not a huge wrapped value.
std::uint64_t saturating_sub(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

// Whether `needed` more bytes fit beside `total`, the target's own file
// (`existing`) not counted since it is replaced.
bool fits(std::uint64_t total, std::uint64_t existing, std::uint64_t needed, std::uint64_t budget) {
    // Example: total 500, existing 100, needed 150, budget 550 gives 400 + 150 = 550, which fits;
    // needed 151 does not.
    return saturating_add(saturating_sub(total, existing), needed) <= budget;
}

[[noreturn]] void fail_errno() { throw core::Error(core::system_message(errno)); }

void write_all(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        // write may accept fewer bytes than asked. The loop advances past what was written and
        // retries on EINTR.
        const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0) fail_errno();
        bytes = bytes.subspan(static_cast<std::size_t>(wrote));
    }
}

// Creates `temp` (which must not exist), writes the frame's file into it and
// renames it over `target`. A temporary file this call created is removed
// on failure; one that already existed belongs to someone else.
void write_file_through(const fs::path& temp, const fs::path& target, const core::Sha256Digest& key,
                        const assets::RgbaImage& image) {
    // O_EXCL makes open fail when temp exists. That failure happens before the try, so another
    // writer's file is never unlinked.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) fail_errno();
    bool open = true;
    try {
        write_all(fd, derived_header(key, image));
        write_all(fd, image.pixels);
        // Cleared before close so that a failing close is not followed by a second close of the
        // same descriptor in the catch.
        open = false;
        if (::close(fd) != 0) fail_errno();
        // rename replaces the target in one step, so a reader sees either the old file or the
        // complete new one.
        if (::rename(temp.c_str(), target.c_str()) != 0) fail_errno();
    } catch (...) {
        if (open) ::close(fd);
        ::unlink(temp.c_str());
        throw;
    }
}

struct CacheFile {
    FileTime modified;
    fs::path path;
    std::uint64_t size = 0;
};

// The derived-frame files of a folder: plain files with a cache file's name.
// Links, folders, temporary files and other names are not the cache's.
std::vector<CacheFile> list_cache_files(const fs::path& folder) {
    std::vector<CacheFile> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        // The name is tested first, then lstat. lstat does not follow links, so a link with a
        // cache name is neither counted nor deleted.
        if (!is_derived_file_name(entry.path().filename().native())) continue;
        struct stat info {};
        if (::lstat(entry.path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        // A negative st_size counts as 0.
        files.push_back({{info.st_mtim.tv_sec, info.st_mtim.tv_nsec},
                         entry.path(),
                         static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0))});
    }
    return files;
}

}  // namespace

std::optional<fs::path> HdAssets::cache_path(const FrameKey& key) const {
    if (!cache_dir) return std::nullopt;
    return *cache_dir / derived_file_name(key);
}

std::optional<assets::RgbaImage> HdAssets::read_disk_cache(const FrameKey& key, std::uint32_t width,
                                                           std::uint32_t height, bool transparent, bool rounding) {
    const auto path = cache_path(key);
    if (!path) return std::nullopt;
    FileMetadata metadata;
    try {
        metadata = file_metadata(*path);
    } catch (const core::Error&) {
        return std::nullopt;  // above all: not cached yet
    }
    try {
        if (!path->has_filename()) throw core::Error("cache filename");
        // The file is read through the path that assets::contained returns for this name within
        // cache_dir, not through path itself.
        const auto resolved = assets::contained(*cache_dir, path->filename().native());
        const std::uint64_t pixel_bytes = derived_pixel_bytes(width, height);
        // The length is checked against width and height before reading, so a wrong-sized file is
        // refused unread. The first test keeps the subtraction from wrapping.
        if (metadata.size < derived_header_bytes || metadata.size - derived_header_bytes != pixel_bytes) {
            throw core::Error("derived cache size mismatch");
        }
        // The expected size is the limit, so a file that grew since its metadata was taken is
        // refused; decode_derived_file catches one that shrank.
        const auto bytes = bounded_read(resolved, metadata.size);
        assets::RgbaImage image = decode_derived_file(bytes, key, width, height);
        validate_rgba(image, transparent);
        validate_opaque_rounding(image, rounding);
        ++disk_hits;
        // The memory cache gets a spare copy charged pixel_bytes, and the caller gets image
        // itself.
        derived_frames.insert(key, spare_copy(image), static_cast<std::size_t>(pixel_bytes), to_spare());
        return image;
    } catch (const core::Error& error) {
        warnings.push_back(fmt::format("HD derived cache {}: {}; rebuilding", path->string(), error.what()));
        std::error_code ignored;
        fs::remove(*path, ignored);
        // A file was deleted, so the running total is no longer known and the next write rescans
        // the folder.
        disk_usage.reset();
        return std::nullopt;
    }
}

void HdAssets::write_disk_cache(const FrameKey& key, const assets::RgbaImage& image) {
    try {
        try_write_disk_cache(key, image);
    } catch (const std::exception&) {
        // A frame that is not on disk is derived again next time.
    }
}

void HdAssets::try_write_disk_cache(const FrameKey& key, const assets::RgbaImage& image) {
    const auto path = cache_path(key);
    if (!path) return;
    // canonical needs an existing folder, so the folder is created first. Building target under
    // the canonical folder makes it compare equal to the paths that list_cache_files yields during
    // pruning.
    fs::create_directories(*cache_dir);
    const fs::path folder = fs::canonical(*cache_dir);
    const fs::path target = folder / path->filename();

    // existing is the size of the target's current regular file. The rename replaces it, so it is
    // left out of the new total.
    const std::uint64_t needed = image.pixels.size() + derived_header_bytes;
    std::uint64_t existing = 0;
    if (struct stat info {}; ::lstat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        existing = static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0));
    }
    // A frame larger than the whole budget can never fit, so it is refused before any pruning.
    if (needed > disk_budget) throw core::Error("derived frame exceeds disk cache budget");
    // The estimate is used only when it is known, on writes other than every 64th (writes 0, 64,
    // 128 and so on rescan), and when it shows room.
    const bool estimate_holds = disk_usage && disk_writes % rescan_interval != 0 &&
                                fits(*disk_usage, existing, needed, disk_budget);
    if (!estimate_holds) prune_disk_cache(folder, target, existing, needed);

    // The leading dot and .tmp suffix fail is_derived_file_name, so pruning never counts or
    // deletes temporaries. The pid and write count separate the names.
    const fs::path temp = folder / fmt::format(".{}-{}-{}.tmp", hex_digest(key), ::getpid(), disk_writes);
    write_file_through(temp, target, key, image);
    // prune_disk_cache sets disk_usage whenever the estimate was not used. This swaps the target's
    // old size for the new frame's.
    disk_usage = saturating_add(saturating_sub(disk_usage.value_or(0), existing), needed);
    // Counted only after a successful rename, so a failed write neither advances the rescan
    // schedule nor changes the next temporary name.
    ++disk_writes;
}

void HdAssets::prune_disk_cache(const fs::path& folder, const fs::path& target, std::uint64_t existing,
                                std::uint64_t needed) {
    std::vector<CacheFile> files = list_cache_files(folder);
    std::uint64_t total = 0;
    for (const CacheFile& file : files) total = saturating_add(total, file.size);
    // Oldest modification time first. Ties are broken by path, so the order does not depend on
    // directory listing order.
    std::stable_sort(files.begin(), files.end(), [](const CacheFile& a, const CacheFile& b) {
        return a.modified != b.modified ? a.modified < b.modified : a.path < b.path;
    });
    // Stops once the new file fits. The target is skipped because its size is already excluded
    // through existing. A file that fails to delete stays in the total.
    for (const CacheFile& file : files) {
        if (fits(total, existing, needed, disk_budget)) break;
        if (file.path == target) continue;
        std::error_code ec;
        if (fs::remove(file.path, ec)) total = saturating_sub(total, file.size);
    }
    // Stored even when the total still does not fit, so later writes start from the real figure.
    disk_usage = total;
    if (!fits(total, existing, needed, disk_budget)) throw core::Error("derived disk cache budget unavailable");
}

}  // namespace hd
