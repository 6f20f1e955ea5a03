#pragma once
// The heap of a process of many threads.

namespace ttafel::platform {

// At most `heaps` heaps for all threads. The C library gives threads heaps
// of their own, and each keeps what was freed in it: a service's memory would
// grow with its threads times its largest request.
void sharefewheaps(int heaps);

// Gives the system back the pages of every heap that hold nothing. What the
// threads that have ended freed stays in their heaps otherwise, where the
// caller's thread cannot take it for what it makes next.
void releasefreememory();

}  // namespace ttafel::platform
