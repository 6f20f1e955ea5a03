#include "platform/heap.h"

// The C library's own header, where there is one: it says whether the heap
// takes the calls below.
#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

namespace ttafel::platform {

namespace {

// Bounds the library would otherwise raise after each large block freed.
[[maybe_unused]] constexpr int kLeastMappedBlock = 1024 * 1024;
[[maybe_unused]] constexpr int kMostFreeAtEnd = 4 * 1024 * 1024;

}  // namespace

void sharefewheaps([[maybe_unused]] int heaps) {
#if defined(M_ARENA_MAX)
    mallopt(M_ARENA_MAX, heaps);
#endif
#if defined(M_MMAP_THRESHOLD) && defined(M_TRIM_THRESHOLD)
    mallopt(M_MMAP_THRESHOLD, kLeastMappedBlock);
    mallopt(M_TRIM_THRESHOLD, kMostFreeAtEnd);
#endif
}

void releasefreememory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace ttafel::platform
