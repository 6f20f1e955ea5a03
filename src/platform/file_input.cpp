// Files read from the disk through the system's calls.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>

#include "platform/files.h"

namespace ttafel::platform {

namespace {

// The constructor opens the file and learns what it can about it; failures are kept, not thrown.
// Once problem_ is set, reads and seeks refuse for good, while the descriptor stays open until the
// destructor.
class PosixInputFile : public InputFile {
  public:
    PosixInputFile(SystemCalls& calls, const std::string& path) : calls_(calls) {
        fd_ = path.empty() ? -1 : calls_.open(path.c_str(), O_RDONLY | O_CLOEXEC, 0);
        if (fd_ < 0) {
            // An empty path makes no system call, so errno would be stale; it is treated as a file
            // that does not exist.
            const int error = path.empty() ? ENOENT : errno;
            absent_ = error == ENOENT;
            problem_ = errortext(error);
            return;
        }
        struct stat st;
        if (calls_.fstat(fd_, &st) != 0) return;
        identity_ = {st.st_dev, st.st_ino, true};
        // Only a regular file has a size worth telling; for a pipe or terminal it stays unset.
        if (S_ISREG(st.st_mode)) size_ = static_cast<std::int64_t>(st.st_size);
        // A folder opens, but no read of it would say more.
        if (S_ISDIR(st.st_mode)) problem_ = "is a directory";
    }
    ~PosixInputFile() override {
        if (fd_ >= 0) calls_.close(fd_);
    }
    PosixInputFile(const PosixInputFile&) = delete;
    PosixInputFile& operator=(const PosixInputFile&) = delete;

    std::optional<std::size_t> read(std::span<char> into) override {
        if (fd_ < 0 || !problem_.empty()) return std::nullopt;
        for (;;) {
            const ssize_t n = calls_.read(fd_, into.data(), into.size());
            if (n >= 0) return static_cast<std::size_t>(n);
            // A signal came before any byte was read, so the same read is simply tried again.
            if (errno == EINTR) continue;
            problem_ = errortext(errno);
            return std::nullopt;
        }
    }

    bool seek(std::int64_t offset) override {
        return fd_ >= 0 && problem_.empty() &&
               calls_.lseek(fd_, static_cast<off_t>(offset), SEEK_SET) == offset;
    }

    std::optional<std::int64_t> size() const override { return size_; }
    FileIdentity identity() const override { return identity_; }
    bool absent() const override { return absent_; }
    const std::string& problem() const override { return problem_; }

  private:
    SystemCalls& calls_;
    int fd_ = -1;
    bool absent_ = false;
    std::optional<std::int64_t> size_;
    FileIdentity identity_;
    std::string problem_;
};

}  // namespace

std::unique_ptr<InputFile> PosixFileSystem::openinput(std::string_view path) {
    return std::make_unique<PosixInputFile>(*calls_, std::string(path));
}

std::optional<std::string> readrest(InputFile& file) {
    constexpr std::size_t kChunk = 64 * 1024;
    std::string bytes;
    // The size only saves reallocations; the loop does not rely on it, as the file may grow or
    // have none.
    if (const auto size = file.size()) bytes.reserve(static_cast<std::size_t>(*size));
    for (;;) {
        const std::size_t held = bytes.size();
        bytes.resize(held + kChunk);
        const auto n = file.read(std::span<char>(bytes.data() + held, kChunk));
        if (!n) return std::nullopt;
        // Cuts the buffer back to what arrived. A short read is not the end, only a read of 0 is:
        // 100000 bytes may come as 65536, 34464 and 0.
        bytes.resize(held + *n);
        if (*n == 0) return bytes;
    }
}

}  // namespace ttafel::platform
