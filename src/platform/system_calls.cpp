/*
 * Forwards file operations to the system through one shared object with virtual methods, and turns
 * error numbers into text.
 */
#include "platform/system_calls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace ttafel::platform {

// The leading :: selects the system's function; without it each method would find its own name
// first.
int SystemCalls::open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t SystemCalls::read(int fd, void* bytes, size_t n) { return ::read(fd, bytes, n); }
ssize_t SystemCalls::write(int fd, const void* bytes, size_t n) { return ::write(fd, bytes, n); }
off_t SystemCalls::lseek(int fd, off_t offset, int whence) { return ::lseek(fd, offset, whence); }
int SystemCalls::fstat(int fd, struct stat* st) { return ::fstat(fd, st); }
int SystemCalls::fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int SystemCalls::fsync(int fd) { return ::fsync(fd); }
int SystemCalls::close(int fd) { return ::close(fd); }
int SystemCalls::rename(const char* from, const char* to) { return ::rename(from, to); }
int SystemCalls::link(const char* from, const char* to) { return ::link(from, to); }
int SystemCalls::unlink(const char* path) { return ::unlink(path); }

SystemCalls& systemcalls() {
    // Built on the first call, once even when threads race for it.
    static SystemCalls calls;
    return calls;
}

std::string errortext(int errnum) {
    // strerror_r, unlike strerror, keeps nothing between calls: threads may ask at once.
    char buffer[256];
    // The GNU strerror_r may return a text outside the buffer, so its result is used, copied into
    // the string before the buffer goes.
    return strerror_r(errnum, buffer, sizeof buffer);
}

}  // namespace ttafel::platform
