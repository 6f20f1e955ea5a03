#include "platform/heap.h"

// The C library's own header, where there is one: it says whether the heap
// takes the calls below.
#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

namespace ttafel::platform {

void sharefewheaps([[maybe_unused]] int heaps) {
#if defined(M_ARENA_MAX)
    mallopt(M_ARENA_MAX, heaps);
#endif
}

void releasefreememory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace ttafel::platform
