#include "modding/artwork.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "assets/catalog.hpp"
#include "assets/contained.hpp"
#include "assets/png.hpp"
#include "content/registry.hpp"
#include "core/error.hpp"

namespace modding {

namespace {

// The namespace of the game's own content, whose catalog pictures the base
// content has already proven.
constexpr std::string_view base_namespace = "base";

// One validation call: the palette is proven readable once, before the first
// PNG is decoded.
class ArtworkCheck {
public:
    ArtworkCheck(const content::Registry& registry, const assets::Catalog& catalog)
        : registry_(registry), catalog_(catalog) {}

    void art(const content::Art& art, const std::string& owner) {
        if (art.png) png(art, owner, *art.png);
        if (art.hd_png) png(art, owner, *art.hd_png);
        if (art.asset && owner != base_namespace) borrowed(art);
    }

private:
    void png(const content::Art& art, const std::string& owner, const std::string& path) {
        const auto root = registry_.roots.find(owner);
        if (root == registry_.roots.end()) throw core::Error::format("{}/{}: missing artwork root", owner, path);
        const std::filesystem::path file = core::with_context(
            [&] {
                return fmt::format(
                    "{}/{}: missing or unsafe artwork path; restore this file inside its artwork root", owner, path);
            },
            [&] { return assets::contained(root->second, path); });
        if (!palette_checked_) {
            (void)catalog_.palette();
            palette_checked_ = true;
        }
        const assets::RgbaImage image = core::with_context(
            [&] { return fmt::format("{}/{}: invalid PNG artwork", owner, path); },
            [&] { return assets::checked_png(file); });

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

    const content::Registry& registry_;
    const assets::Catalog& catalog_;
    bool palette_checked_ = false;
};

// The artwork references of one id: its definition's art, then for a
// mission each tile's art and destroyed art in tile order.
std::vector<const content::Art*> references(const content::Registry& registry, const content::ContentId& id) {
    std::vector<const content::Art*> arts;
    if (const content::Art* art = registry.art(id)) arts.push_back(art);
    if (const auto mission = registry.missions.find(id); mission != registry.missions.end()) {
        for (const content::TileDef& tile : mission->second.tiles) {
            arts.push_back(&tile.art);
            if (tile.destroyed) arts.push_back(&*tile.destroyed);
        }
    }
    return arts;
}

}  // namespace

void validate_artwork(const content::Registry& registry, const assets::Catalog& catalog) {
    registry.validate();
    ArtworkCheck check(registry, catalog);
    for (const auto& [id, owner] : registry.owners) {
        for (const content::Art* art : references(registry, id)) {
            try {
                check.art(*art, owner);
            } catch (core::Error& error) {
                const std::string inner = error.what();
                error.context(fmt::format("invalid artwork for {} (owner {}): {}", id, owner, inner));
                throw;
            }
        }
    }
}

}  // namespace modding
