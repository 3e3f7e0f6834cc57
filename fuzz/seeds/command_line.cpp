// The target builds an argument list from its input through a data provider, so
// any bytes are a case: a spread of fixed ones.
#include "seeds.hpp"

namespace fuzz_seeds {

void seeds_command_line(Seeds& seeds) { add_byte_strings(seeds, 11); }

}  // namespace fuzz_seeds
