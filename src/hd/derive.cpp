#include "core/error.hpp"
#include "hd/hd_assets.hpp"

namespace hd {

// Frame derivation (the PNG decode, the selected region, Lanczos-3 and the
// frame key) is not built yet. Until it is, asking for a frame says so
// loudly instead of pretending the pack has none.
std::optional<DerivedFrame> HdAssets::rgba_frame(std::uint32_t asset) {
    throw core::Error::format("HD frame derivation is not built yet (asset {:05x})", asset);
}

}  // namespace hd
