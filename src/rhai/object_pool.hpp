#pragma once

#include <cstddef>

// Blocks for the small heap objects that scripts make and drop by the
// thousand (strings: every "k" + i, every map key). Each thread keeps the
// blocks it frees and hands them out again, which costs a few instructions
// where the general allocator walks its bins; blocks come from slabs that
// stay for the life of the process, so a block freed on another thread
// than the one that made it is simply kept there. A thread holding many
// free blocks gives some to a shared stock, and all of them when it ends.
namespace rhai::object_pool {

inline constexpr std::size_t kBlockSize = 48;

void* allocate();
void release(void* block) noexcept;

}  // namespace rhai::object_pool
