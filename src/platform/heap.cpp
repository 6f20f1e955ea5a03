#include "platform/heap.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace ttafel::platform {

void sharefewheaps([[maybe_unused]] int heaps) {
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, heaps);
#endif
}

}  // namespace ttafel::platform
