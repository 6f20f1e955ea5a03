#pragma once
// The system calls through which files are read and replaced, behind one
// object, so that a test can make any of them fail as a full or failing disk
// would; and the one place where the system's error numbers become text.
#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace ttafel::platform {

// Each call as the system has it: -1 with errno set on failure.
class SystemCalls {
  public:
    virtual ~SystemCalls() = default;
    virtual int open(const char* path, int flags, mode_t mode);
    virtual ssize_t read(int fd, void* bytes, size_t n);
    virtual ssize_t write(int fd, const void* bytes, size_t n);
    virtual off_t lseek(int fd, off_t offset, int whence);
    virtual int fstat(int fd, struct stat* st);
    virtual int fchmod(int fd, mode_t mode);
    virtual int fsync(int fd);
    virtual int close(int fd);
    virtual int rename(const char* from, const char* to);
    virtual int link(const char* from, const char* to);
    virtual int unlink(const char* path);
};

// The calls of the running system. They keep no state of their own.
SystemCalls& systemcalls();

// What the system calls the error `errnum`: "No space left on device".
std::string errortext(int errnum);

}  // namespace ttafel::platform
