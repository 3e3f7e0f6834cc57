#include "core/error.hpp"
#include "desktop/run.hpp"

namespace desktop {

void run(assets::Catalog, content::Registry, persistence::Paths, std::filesystem::path, std::optional<std::uint32_t>,
         std::optional<std::filesystem::path>, std::optional<content::ContentId>, std::optional<PreviewCinematic>,
         bool) {
    throw core::Error("the desktop host is not built yet");
}

}  // namespace desktop
