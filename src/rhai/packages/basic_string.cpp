#include "rhai/packages/packages.hpp"

namespace rhai::packages {

void register_basic_string(Engine& engine) { (void)engine; }

}  // namespace rhai::packages
