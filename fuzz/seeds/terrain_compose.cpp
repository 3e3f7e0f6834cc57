// The target builds a terrain layer, tiles and placements from its input
// through a data provider, so any bytes are a case: a spread of fixed ones.
#include "seeds.hpp"

namespace fuzz_seeds {

void seeds_terrain_compose(Seeds& seeds) { add_byte_strings(seeds, 9); }

}  // namespace fuzz_seeds
