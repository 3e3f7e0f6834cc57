// MUS scores with every event kind, delays of one and of several bytes, and
// an instrument list.
#include "seeds.hpp"
#include "synthetic/audio_writers.hpp"

namespace fuzz_seeds {

void seeds_mus_score(Seeds& seeds) {
    synthetic::MusEvents events;
    events.play(0, 60, 100).delay(10).bend(0, 200).controller(0, 3, 90).play(1, 62).delay(200);
    events.release(0, 60).system(1, 10).release(1, 62).delay(20000).play(15, 35, 64).delay(1).end();
    synthetic::MusFile file;
    file.stream = events.bytes();
    file.instruments = {0, 1, 135};
    seeds.add(file.bytes());
    synthetic::MusFile short_score;
    short_score.stream = synthetic::MusEvents().end().bytes();
    seeds.add(short_score.bytes());
}

}  // namespace fuzz_seeds
