#include "shell/kept_memory.hpp"

#include <malloc.h>

namespace railway {

void keep_freed_memory() {
    // Blocks up to the largest the start makes (a waiting list of a hundred thousand) come
    // from the allocator's own heaps, which keep them once freed; a heap shrinks only past
    // this much free at its top.
    constexpr int largest_from_heap = 32 << 20;
    constexpr int kept_free = 256 << 20;
    mallopt(M_MMAP_THRESHOLD, largest_from_heap);
    mallopt(M_TRIM_THRESHOLD, kept_free);
}

}  // namespace railway
