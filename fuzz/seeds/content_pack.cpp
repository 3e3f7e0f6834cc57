// Content packs of the content tests, and the base content of the synthetic
// game data as one pack.
#include "base_pack.hpp"
#include "seeds.hpp"

namespace fuzz_seeds {

void seeds_content_pack(Seeds& seeds) {
    add_starting_with(seeds, test_literals("content"), "{[");
    for (const auto& pack : base_packs()) seeds.add(pack);
}

}  // namespace fuzz_seeds
