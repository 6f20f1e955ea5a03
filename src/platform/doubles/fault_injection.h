#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/system_calls.h"

namespace ttafel::platform {

// A file system that passes every operation on to another one and can make the
// k-th operation fail: an open gives no file, a read gives -1, a write or a
// close gives false. Used to show that every failure of the disk is handled.
class FaultyFileSystem : public FileSystem {
public:
    // `failat` 0 never fails; otherwise operation number `failat` (counted from
    // 1 over opens, reads, writes and closes of every file) fails.
    FaultyFileSystem(FileSystem& inner, std::int64_t failat) : inner_(inner), failat_(failat) {}

    bool exists(std::string_view name) override;
    std::unique_ptr<RecordFile> openrecords(std::string_view name, int reclen,
                                            Access access) override;
    std::unique_ptr<OutputChannel> openoutput(std::string_view name) override;
    std::unique_ptr<InputFile> openinput(std::string_view path) override;
    std::unique_ptr<Replacement> openreplacement(std::string_view path) override;
    std::unique_ptr<OutputChannel> openappend(std::string_view path) override;
    FileIdentity identity(std::string_view path) override { return inner_.identity(path); }
    // A failing listing is of a folder that cannot be read.
    FolderListing listfolder(std::string_view path) override;
    bool samefile(std::string_view output, std::string_view file) override {
        return inner_.samefile(output, file);
    }

    // Operations seen so far, and a description of each ("read DEMO.NAM").
    std::int64_t operations() const { return count_; }
    const std::vector<std::string>& log() const { return log_; }
    // True once the chosen operation has failed.
    bool failed() const { return failat_ != 0 && count_ >= failat_; }

    // Counts one operation; true when it is the one that must fail.
    bool fails(std::string what);

private:
    FileSystem& inner_;
    std::int64_t failat_;
    std::int64_t count_ = 0;
    std::vector<std::string> log_;
};

// The system's calls, with one of them failing as a full or failing disk
// makes it fail: the `nth` call named `call` ("write", "fsync", "close",
// "rename", ...) gives -1 with errno `error`. A failing close closes all the
// same, as the system's does.
class FaultyCalls : public SystemCalls {
public:
    FaultyCalls(std::string call, int error, int nth = 1)
        : call_(std::move(call)), error_(error), nth_(nth) {}

    int open(const char* path, int flags, mode_t mode) override;
    ssize_t read(int fd, void* bytes, size_t n) override;
    ssize_t write(int fd, const void* bytes, size_t n) override;
    off_t lseek(int fd, off_t offset, int whence) override;
    int fstat(int fd, struct stat* st) override;
    int fchmod(int fd, mode_t mode) override;
    int fsync(int fd) override;
    int close(int fd) override;
    int rename(const char* from, const char* to) override;
    int link(const char* from, const char* to) override;
    int unlink(const char* path) override;

    // True once the chosen call has failed.
    bool failed() const { return seen_ >= nth_; }

private:
    // Counts a call; true, with errno set, when it is the one that must fail.
    bool fails(std::string_view call);

    std::string call_;
    int error_;
    int nth_;
    int seen_ = 0;
};

}  // namespace ttafel::platform
