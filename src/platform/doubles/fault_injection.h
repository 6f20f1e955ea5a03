#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"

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

}  // namespace ttafel::platform
