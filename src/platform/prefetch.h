#pragma once
// A hint that memory will soon be read, for loops that jump about memory in
// an order known ahead: where the compiler has no such hint it does nothing.
namespace ttafel::platform {

inline void prefetch([[maybe_unused]] const void* address) {
#if defined(__GNUC__)
    __builtin_prefetch(address);
#endif
}

}  // namespace ttafel::platform
