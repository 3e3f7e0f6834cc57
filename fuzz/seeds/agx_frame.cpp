// AGX frames behind the target's first byte (1: a first frame with its fill
// byte, 0: a later frame), with the edge cases of the decoder's tests.
#include "seeds.hpp"
#include "synthetic/agx.hpp"
#include "synthetic/movie_data.hpp"

namespace fuzz_seeds {

void seeds_agx_frame(Seeds& seeds) {
    using namespace synthetic;
    auto add = [&](bool first, const Bytes& frame) {
        Bytes seed{static_cast<std::uint8_t>(first ? 1 : 0)};
        seed.insert(seed.end(), frame.begin(), frame.end());
        seeds.add(seed);
    };
    add(true, AgxFrame(7, {}).bytes());
    add(true, AgxFrame(3, {{10, {1, 2, 3}}, {400, {4, 5}}}).bytes());
    add(false, AgxFrame(std::nullopt, {{63999, {42}, 0xFFFF}, {0, {1, 2}}}, true, {0xAA, 0xBB}).bytes());
    add(false, AgxFrame(std::nullopt, {{319, {9, 9, 9}}, {320, {8}}}).bytes());
    add(true, movie_frame(0, 1));
    add(false, movie_frame(5, 1));
}

}  // namespace fuzz_seeds
