#include "modding/artwork.hpp"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "assets/catalog.hpp"
#include "assets/contained.hpp"
#include "assets/png.hpp"
#include "content/registry.hpp"
#include "core/error.hpp"
#include "core/ordered_jobs.hpp"

namespace modding {

namespace {

// The namespace of the game's own content, whose catalog pictures the base
// content has already proven.
constexpr std::string_view base_namespace = "base";

// Decoding the pictures is most of the check's time, so with enough of them
// they decode on a few threads, ahead of the walk that reports the first
// failure in reference order. A thread pays for its start (and, on a busy
// machine, its wait for a processor) only with about this much compressed
// picture data to decode.
constexpr std::size_t max_decoders = 8;
constexpr std::uint64_t bytes_per_decoder = 512 * 1024;

// One PNG path of one art, resolved inside its owner's root before any
// picture decodes, or the failure of that resolution.
struct PngPath {
    std::filesystem::path file;
    std::exception_ptr failure;
};

// Calls visit(id, owner, art) for every artwork reference: in content id
// order, each id's definition art, then for a mission each tile's art and
// destroyed art in tile order.
template <typename Visit>
void for_each_reference(const content::Registry& registry, Visit&& visit) {
    for (const auto& [id, owner] : registry.owners) {
        if (const content::Art* art = registry.art(id)) visit(id, owner, *art);
        if (const auto mission = registry.missions.find(id); mission != registry.missions.end()) {
            for (const content::TileDef& tile : mission->second.tiles) {
                visit(id, owner, tile.art);
                if (tile.destroyed) visit(id, owner, *tile.destroyed);
            }
        }
    }
}

// The PNG paths of one art in the order they are checked.
template <typename Visit>
void for_each_png(const content::Art& art, Visit&& visit) {
    if (art.png) visit(*art.png);
    if (art.hd_png) visit(*art.hd_png);
}

// Each owner's root is resolved once, on its first path.
using ResolvedRoots = std::map<std::string, assets::ResolvedRoot, std::less<>>;

std::filesystem::path resolve(const content::Registry& registry, ResolvedRoots& resolved, const std::string& owner,
                              const std::string& path) {
    const auto root = registry.roots.find(owner);
    if (root == registry.roots.end()) throw core::Error::format("{}/{}: missing artwork root", owner, path);
    const assets::ResolvedRoot& below = resolved.try_emplace(owner, root->second).first->second;
    return core::with_context(
        [&] {
            return fmt::format("{}/{}: missing or unsafe artwork path; restore this file inside its artwork root",
                               owner, path);
        },
        [&] { return below.contained(path); });
}

// The threads to decode the pictures on, the caller's included.
std::size_t decoders(const std::vector<PngPath>& paths) {
    std::uint64_t bytes = 0;
    for (const PngPath& path : paths) {
        std::error_code ec;
        const std::uintmax_t size = path.failure ? 0 : std::filesystem::file_size(path.file, ec);
        if (!ec) bytes += size;
    }
    const std::size_t available = std::max<std::size_t>(1, std::thread::hardware_concurrency());
    return static_cast<std::size_t>(std::min<std::uint64_t>({1 + bytes / bytes_per_decoder, max_decoders, available}));
}

std::vector<PngPath> resolve_all(const content::Registry& registry) {
    std::vector<PngPath> paths;
    ResolvedRoots resolved;
    for_each_reference(registry, [&](const content::ContentId&, const std::string& owner, const content::Art& art) {
        for_each_png(art, [&](const std::string& path) {
            try {
                paths.push_back({resolve(registry, resolved, owner, path), nullptr});
            } catch (...) {
                paths.push_back({{}, std::current_exception()});
            }
        });
    });
    return paths;
}

// One validation call: the palette is proven readable once, before the first
// PNG's result is looked at; the PNGs' sizes come from `decoded` in the order
// their paths were resolved.
class ArtworkCheck {
public:
    ArtworkCheck(const assets::Catalog& catalog, const std::vector<PngPath>& paths,
                 core::OrderedJobs<assets::PngSize>& decoded)
        : catalog_(catalog), paths_(paths), decoded_(decoded) {}

    void art(const content::Art& art, const std::string& owner) {
        for_each_png(art, [&](const std::string& path) { png(art, owner, path); });
        if (art.asset && owner != base_namespace) borrowed(art);
    }

private:
    void png(const content::Art& art, const std::string& owner, const std::string& path) {
        const PngPath& resolved = paths_.at(next_path_++);
        if (resolved.failure) std::rethrow_exception(resolved.failure);
        if (!palette_checked_) {
            (void)catalog_.palette();
            palette_checked_ = true;
        }
        const assets::PngSize image = core::with_context(
            [&] { return fmt::format("{}/{}: invalid PNG artwork", owner, path); }, [&] { return decoded_.next(); });

        if (image.width % art.frames != 0) {
            throw core::Error::format("{}/{}: PNG strip width must divide evenly into frames", owner, path);
        }
        const std::uint64_t frame_width = image.width / art.frames;
        if (frame_width * art.logical_height != std::uint64_t{image.height} * art.logical_width) {
            throw core::Error::format("{}/{}: artwork canvas aspect differs from logical canvas", owner, path);
        }
        const bool hd = art.hd_png && *art.hd_png == path;
        if (hd && (frame_width < 2 * std::uint64_t{art.logical_width} ||
                   image.height < 2 * std::uint64_t{art.logical_height})) {
            throw core::Error::format("{}/{}: HD artwork needs at least twice the logical resolution", owner, path);
        }
    }

    void borrowed(const content::Art& art) {
        for (std::uint64_t frame = 0; frame < art.frames; ++frame) {
            const std::uint64_t id = std::uint64_t{*art.asset} + frame;
            if (id > UINT32_MAX) throw core::Error("asset ID overflow");
            (void)catalog_.sprite(static_cast<std::uint32_t>(id));
        }
    }

    const assets::Catalog& catalog_;
    const std::vector<PngPath>& paths_;
    core::OrderedJobs<assets::PngSize>& decoded_;
    std::size_t next_path_ = 0;
    bool palette_checked_ = false;
};

}  // namespace

void validate_artwork(const content::Registry& registry, const assets::Catalog& catalog) {
    registry.validate();
    const std::vector<PngPath> paths = resolve_all(registry);
    // A path that did not resolve decodes nothing; its failure is reported in
    // its turn before its result would be taken.
    core::OrderedJobs<assets::PngSize> decoded(
        paths.size(), decoders(paths),
        [&paths](std::size_t i) {
            return paths[i].failure ? assets::PngSize{} : assets::checked_png_size(paths[i].file);
        });
    ArtworkCheck check(catalog, paths, decoded);
    for_each_reference(registry, [&](const content::ContentId& id, const std::string& owner, const content::Art& art) {
        try {
            check.art(art, owner);
        } catch (core::Error& error) {
            // The inner failure stays the cause; what() joins it once.
            error.context(fmt::format("invalid artwork for {} (owner {})", id, owner));
            throw;
        }
    });
}

}  // namespace modding
