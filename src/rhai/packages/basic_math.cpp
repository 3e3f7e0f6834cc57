#include "rhai/packages/packages.hpp"

namespace rhai::packages {

void register_basic_math(Engine& engine) { (void)engine; }

}  // namespace rhai::packages
