#include "rhai/packages/packages.hpp"

namespace rhai::packages {

// Registration order matters where packages overload one name for the same
// kinds: a later registration replaces an earlier one.
void register_standard(Engine& engine) {
    register_arithmetic(engine);
    register_basic_string(engine);
    register_iteration(engine);
    register_fn_ptr(engine);
    register_bit_field(engine);
    register_logic(engine);
    register_basic_math(engine);
    register_array(engine);
    register_map(engine);
    register_more_string(engine);
}

}  // namespace rhai::packages
