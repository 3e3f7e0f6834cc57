// The target builds the entries to damage and how from its input through a data
// provider, so any bytes are a case: a spread of fixed ones.
#include "seeds.hpp"

namespace fuzz_seeds {

void seeds_base_content(Seeds& seeds) { add_byte_strings(seeds, 4); }

}  // namespace fuzz_seeds
