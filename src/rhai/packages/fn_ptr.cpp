#include "rhai/packages/packages.hpp"

namespace rhai::packages {

void register_fn_ptr(Engine& engine) { (void)engine; }

}  // namespace rhai::packages
