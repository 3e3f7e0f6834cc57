/*
 * Builds the error thrown when a fixed-width field read falls outside its bytes.
 */
#include "assets/fields.hpp"

#include <limits>

#include "core/error.hpp"

namespace assets {

void field_fault(std::size_t offset, std::size_t width) {
    const bool wide = width == 4;
    // This is true when offset + width would wrap std::size_t.
    if (offset > std::numeric_limits<std::size_t>::max() - width) {
        throw core::Error(wide ? "32-bit field offset overflow" : "16-bit field offset overflow");
    }
    throw core::Error(wide ? "truncated 32-bit field" : "truncated 16-bit field");
}

}  // namespace assets
