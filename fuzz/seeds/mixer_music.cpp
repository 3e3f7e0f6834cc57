// The target builds an instrument bank, a score and the operations and buffer
// sizes of the mix from its input through a data provider, so any bytes are a
// case: a spread of fixed ones.
#include "seeds.hpp"

namespace fuzz_seeds {

void seeds_mixer_music(Seeds& seeds) { add_byte_strings(seeds, 3); }

}  // namespace fuzz_seeds
