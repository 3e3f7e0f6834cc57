// The target builds a mods directory, its package folders and their files from
// its input through a data provider, so any bytes are a case: a spread of fixed
// ones.
#include "seeds.hpp"

namespace fuzz_seeds {

void seeds_mod_folder(Seeds& seeds) { add_byte_strings(seeds, 7); }

}  // namespace fuzz_seeds
