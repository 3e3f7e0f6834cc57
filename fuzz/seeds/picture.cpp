// Raw and span-coded pictures, with the edge cases of the decoder's tests.
#include "seeds.hpp"
#include "synthetic/game_data_set.hpp"
#include "synthetic/writers.hpp"

namespace fuzz_seeds {

void seeds_picture(Seeds& seeds) {
    using namespace synthetic;
    seeds.add(raw_picture(1, 1, {7}));
    seeds.add(ramp_picture(8, 6));
    seeds.add(span_picture(1, 1, {}));
    seeds.add(span_picture(4, 3, {span_at(0, 0, {1, 2, 3, 4}), span_at(1, 2, {5, 6, 7}), span_at(2, 0, {9})}));
    seeds.add(span_picture(2, 2, {span_at(0, 1, {1, 2})}, false));
}

}  // namespace fuzz_seeds
