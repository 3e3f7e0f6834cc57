// Demo recordings with a few frames of every flag.
#include "seeds.hpp"
#include "synthetic/writers.hpp"

namespace fuzz_seeds {

void seeds_demo(Seeds& seeds) {
    synthetic::DemoRecording demo;
    seeds.add(demo.bytes());
    demo.sector = 1;
    demo.wave = 4;
    demo.frames = {{true, false, false, false, 10, -3, 3}, {false, true, true, true, -7, 12, 6}, {}};
    seeds.add(demo.bytes());
}

}  // namespace fuzz_seeds
