#include "rhai/packages/packages.hpp"

namespace rhai::packages {

void register_logic(Engine& engine) { (void)engine; }

}  // namespace rhai::packages
