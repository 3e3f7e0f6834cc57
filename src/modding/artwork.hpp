#pragma once

namespace assets {
class Catalog;
}
namespace content {
struct Registry;
}

namespace modding {

// Proves that every artwork reference of `registry` resolves and decodes:
// the registry's own checks first, then in content id order each PNG strip
// and HD strip inside its owner's root, whole frames of the logical aspect
// (HD strips at twice the logical size or more), and every catalog picture
// that a mod borrows. The first failure is thrown; a failure of one
// definition's art gains the outer message "invalid artwork for {id} (owner
// {owner})" before the inner error's chain, which what() joins once.
void validate_artwork(const content::Registry& registry, const assets::Catalog& catalog);

}  // namespace modding
