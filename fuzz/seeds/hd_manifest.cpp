// A pack as the HD fixture writes it, and the manifest tests' texts.
#include "seeds.hpp"
#include "synthetic/hd_pack.hpp"

namespace fuzz_seeds {

void seeds_hd_manifest(Seeds& seeds) {
    const synthetic::Bytes picture = synthetic::ordinary_picture(4, 4);
    synthetic::HdSequence sequence;
    sequence.base_asset = 256;
    sequence.frame_count = 3;
    sequence.frames = {synthetic::hd_frame(0, "a.png", picture), synthetic::hd_frame(2, "b.png", picture)};
    synthetic::HdManifest pack;
    pack.sequences.push_back(sequence);
    seeds.add(pack.text());
    add_starting_with(seeds, source_literals("tests/hd/manifest_test.cpp"), "{");
}

}  // namespace fuzz_seeds
