#pragma once
// The heap of a process of many threads.

namespace ttafel::platform {

// At most `heaps` heaps for all threads, each giving back to the system what
// is freed in it beyond a little. The C library gives threads heaps of their
// own, and each keeps what was freed in it, the more the larger the blocks it
// has freed: a service's memory would grow with its threads times its
// largest request. Blocks of a megabyte or more are mapped for themselves and
// unmapped when freed; a heap keeps at most four megabytes free at its end.
void sharefewheaps(int heaps);

// Gives the system back the pages of every heap that hold nothing. What the
// threads that have ended freed stays in their heaps otherwise, where the
// caller's thread cannot take it for what it makes next.
void releasefreememory();

}  // namespace ttafel::platform
