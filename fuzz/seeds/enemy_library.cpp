// Enemy libraries of one and of three records.
#include "seeds.hpp"
#include "synthetic/writers.hpp"

namespace fuzz_seeds {

void seeds_enemy_library(Seeds& seeds) {
    synthetic::EnemyRecord record;
    seeds.add(synthetic::enemy_library({record}));
    record.name = "BOSS.PIC";
    record.values.fill(3);
    record.path_x[0] = 5;
    record.path_y[0] = -5;
    seeds.add(synthetic::enemy_library({record, {}, record}));
}

}  // namespace fuzz_seeds
