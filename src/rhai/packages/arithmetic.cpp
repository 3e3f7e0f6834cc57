#include "rhai/packages/packages.hpp"

namespace rhai::packages {

void register_arithmetic(Engine& engine) { (void)engine; }

}  // namespace rhai::packages
