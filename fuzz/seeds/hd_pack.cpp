// The target builds an HD pack manifest from its input through a data provider,
// so any bytes are a case: a spread of fixed ones.
#include "seeds.hpp"

namespace fuzz_seeds {

void seeds_hd_pack(Seeds& seeds) { add_byte_strings(seeds, 10); }

}  // namespace fuzz_seeds
