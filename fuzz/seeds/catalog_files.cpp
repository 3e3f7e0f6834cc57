// The target builds a data directory, its files, links and INDEX from its input
// through a data provider, so any bytes are a case: a spread of fixed ones.
#include "seeds.hpp"

namespace fuzz_seeds {

void seeds_catalog_files(Seeds& seeds) { add_byte_strings(seeds, 1); }

}  // namespace fuzz_seeds
