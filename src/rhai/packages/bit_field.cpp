#include "rhai/packages/packages.hpp"

namespace rhai::packages {

void register_bit_field(Engine& engine) { (void)engine; }

}  // namespace rhai::packages
