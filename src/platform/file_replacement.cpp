// Replacing a file whole: the new contents go into a file of their own in the
// same folder, flushed to the disk, and a rename puts it in place of the old
// one, so that at every moment the name holds either the old file or the new.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>

#include "platform/files.h"

namespace ttafel::platform {

namespace {

// How often a new name for the file beside the old one is drawn when the
// name drawn is taken.
constexpr int kNameAttempts = 100;

// The file a path names: a symbolic link is followed, so that the file it
// points to is replaced and the link stays.
std::string targetof(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// A hidden name in the file's folder that no file has yet: ".out.tt.k3Xq9Z".
std::string besidename(const std::string& target, std::mt19937& draw) {
    static constexpr std::string_view kLetters =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const std::filesystem::path path(target);
    std::string name = "." + path.filename().string() + ".";
    std::uniform_int_distribution<std::size_t> letter(0, kLetters.size() - 1);
    for (int i = 0; i < 6; ++i) name += kLetters[letter(draw)];
    return (path.parent_path() / name).string();
}

class PosixReplacement : public Replacement {
  public:
    PosixReplacement(SystemCalls& calls, std::string path) : calls_(calls), target_(targetof(path)) { begin(); }
    ~PosixReplacement() override { discard(); }
    PosixReplacement(const PosixReplacement&) = delete;
    PosixReplacement& operator=(const PosixReplacement&) = delete;

    bool write(std::string_view bytes) override {
        std::size_t done = 0;
        while (fd_ >= 0 && done < bytes.size()) {
            const ssize_t n = calls_.write(fd_, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            // A write that takes nothing means the disk is full.
            if (n <= 0) return fail(n < 0 ? errno : ENOSPC);
            done += static_cast<std::size_t>(n);
        }
        return fd_ >= 0;
    }

    bool commit() override {
        if (fd_ < 0) return false;
        if (!beside_.empty() && calls_.fsync(fd_) != 0) return fail(errno);
        const int fd = fd_;
        fd_ = -1;
        if (calls_.close(fd) != 0) return fail(errno);
        if (beside_.empty()) return true;
        if (calls_.rename(beside_.c_str(), target_.c_str()) != 0) return fail(errno);
        beside_.clear();
        return syncfolder();
    }

    const std::string& problem() const override { return problem_; }

  private:
    void begin() {
        if (target_.empty()) {
            fail(ENOENT);
            return;
        }
        struct stat st;
        const bool exists = ::stat(target_.c_str(), &st) == 0;
        if (exists && !S_ISREG(st.st_mode)) {
            fd_ = calls_.open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC, 0);
            if (fd_ < 0) fail(errno);
            return;
        }
        // A file the user may not write stays as it is, as it would if it
        // were written in place.
        if (exists && ::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) {
            fail(errno);
            return;
        }
        std::mt19937 draw(std::random_device{}());
        for (int attempt = 0; fd_ < 0 && attempt < kNameAttempts; ++attempt) {
            beside_ = besidename(target_, draw);
            fd_ = calls_.open(beside_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ < 0 && errno != EEXIST) break;
        }
        if (fd_ < 0) {
            beside_.clear();
            fail(errno);
            return;
        }
        if (exists && calls_.fchmod(fd_, st.st_mode & 07777) != 0) fail(errno);
    }

    // The rename reaches the disk only with its folder.
    bool syncfolder() {
        const std::string folder = std::filesystem::path(target_).parent_path().string();
        const int fd = calls_.open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
        if (fd < 0) return fail(errno);
        // Some file systems cannot flush a folder; their renames are as safe as they get.
        const bool synced = calls_.fsync(fd) == 0 || errno == EINVAL;
        const int error = errno;
        calls_.close(fd);
        return synced || fail(error);
    }

    // Keeps the first reason, drops the file begun; always false.
    bool fail(int error) {
        if (problem_.empty()) problem_ = errortext(error);
        discard();
        return false;
    }

    void discard() {
        if (fd_ >= 0) calls_.close(fd_);
        fd_ = -1;
        if (!beside_.empty()) calls_.unlink(beside_.c_str());
        beside_.clear();
    }

    SystemCalls& calls_;
    std::string target_;
    std::string beside_;  // the new file until the rename; empty when written straight
    int fd_ = -1;
    std::string problem_;
};

}  // namespace

std::unique_ptr<Replacement> PosixFileSystem::openreplacement(std::string_view path) {
    return std::make_unique<PosixReplacement>(*calls_, std::string(path));
}

}  // namespace ttafel::platform
