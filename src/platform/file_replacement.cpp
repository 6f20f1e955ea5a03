// Replacing a file whole: the new contents go into a file of their own in the
// same folder, flushed to the disk, and a rename puts it in place of the old
// one, so that at every moment the name holds either the old file or the new.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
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

// Writes all of `bytes`; 0, or the error that stopped it. A write past the
// file size limit (ulimit -f) fails with EFBIG, and one to a FIFO whose
// reader has gone with EPIPE, instead of ending the program with SIGXFSZ or
// SIGPIPE before it can put the old files back.
int writeall(SystemCalls& calls, int fd, std::string_view bytes) {
    sigset_t raised, before;
    sigemptyset(&raised);
    sigaddset(&raised, SIGXFSZ);
    sigaddset(&raised, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &raised, &before);
    int error = 0;
    std::size_t done = 0;
    while (done < bytes.size() && error == 0) {
        const ssize_t n = calls.write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write that takes nothing means the disk is full.
        if (n <= 0) error = n < 0 ? errno : ENOSPC;
        if (n > 0) done += static_cast<std::size_t>(n);
    }
    const int signal = error == EFBIG ? SIGXFSZ : error == EPIPE ? SIGPIPE : 0;
    if (signal != 0 && !sigismember(&before, signal)) {
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, signal);
        const timespec now{};
        sigtimedwait(&one, nullptr, &now);  // drop the signal this write raised
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return error;
}

// A rename reaches the disk only with its folder; 0, or the error.
int syncfolder(SystemCalls& calls, const std::string& folder) {
    const int fd =
        calls.open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return errno;
    // Some file systems cannot flush a folder; their renames are as safe as they get.
    const int error = calls.fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
    calls.close(fd);
    return error;
}

// Creates a file of a hidden name beside `target` that no file has yet.
// Gives its descriptor (and the name in `beside`), or -1 with errno set.
int openbeside(SystemCalls& calls, const std::string& target, std::string& beside) {
    std::mt19937 draw(std::random_device{}());
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < kNameAttempts; ++attempt) {
        beside = besidename(target, draw);
        fd = calls.open(beside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) beside.clear();
    return fd;
}

class PosixReplacement : public Replacement {
  public:
    PosixReplacement(SystemCalls& calls, std::string path) : calls_(calls), target_(targetof(path)) { begin(); }
    ~PosixReplacement() override { discard(); }
    PosixReplacement(const PosixReplacement&) = delete;
    PosixReplacement& operator=(const PosixReplacement&) = delete;

    bool write(std::string_view bytes) override {
        if (fd_ < 0) return false;
        const int error = writeall(calls_, fd_, bytes);
        return error == 0 || fail(error);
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
        const int error = syncfolder(calls_, std::filesystem::path(target_).parent_path().string());
        return error == 0 || fail(error);
    }

    const std::string& problem() const override { return problem_; }

    bool terminal() const override { return fd_ >= 0 && beside_.empty() && ::isatty(fd_) == 1; }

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
        fd_ = openbeside(calls_, target_, beside_);
        if (fd_ < 0) {
            fail(errno);
            return;
        }
        if (exists && calls_.fchmod(fd_, st.st_mode & 07777) != 0) fail(errno);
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

namespace {

// The signals that end a program run from a terminal or a session.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

FileSetReplacement::FileSetReplacement(std::string folder, SystemCalls& calls)
    : calls_(calls), folder_(std::move(folder)) {
    sigemptyset(&held_);
    for (const int signal : kStopSignals) sigaddset(&held_, signal);
    pthread_sigmask(SIG_BLOCK, &held_, &before_);
}

FileSetReplacement::~FileSetReplacement() {
    discard();
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

std::vector<std::string> FileSetReplacement::paths() const {
    std::vector<std::string> paths;
    for (const File& f : files_) paths.push_back(f.target);
    return paths;
}

bool FileSetReplacement::add(const std::string& name, std::string_view bytes) {
    return add(name, [&](const Parts& write) { return write(bytes); });
}

bool FileSetReplacement::add(const std::string& name, const std::function<bool(const Parts&)>& make) {
    if (!problem_.empty()) return false;
    if (stopped()) return putback(0);
    File& file = files_.emplace_back();
    file.target = (std::filesystem::path(folder_) / name).string();
    struct stat st;
    if (::lstat(file.target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
            return fail("cannot replace " + file.target, EISDIR);
        // A second name keeps the old file whatever its own comes to hold;
        // where the file system has no links, the old file moves to that
        // name at its turn.
        std::mt19937 draw(std::random_device{}());
        for (int attempt = 0; attempt < kNameAttempts && !file.linked; ++attempt) {
            file.old = besidename(file.target, draw);
            file.linked = calls_.link(file.target.c_str(), file.old.c_str()) == 0;
            if (!file.linked && errno != EEXIST) break;
        }
        if (!file.linked && errno == EEXIST)
            return fail("cannot keep the old " + file.target, EEXIST);
    }
    const int fd = openbeside(calls_, file.target, file.beside);
    if (fd < 0) return fail("cannot write " + file.target, errno);
    int error = 0;
    const bool made = make([&](std::string_view part) {
        if (error == 0) error = writeall(calls_, fd, part);
        return error == 0;
    });
    if (error == 0 && made && calls_.fsync(fd) != 0) error = errno;
    if (calls_.close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && !made) return fail("cannot make " + file.target, 0);
    return error == 0 || fail("cannot write " + file.target, error);
}

bool FileSetReplacement::commit() {
    if (!problem_.empty()) return false;
    for (std::size_t i = 0; i < files_.size(); ++i) {
        File& file = files_[i];
        if (stopped()) return putback(i);
        const bool aside = !file.old.empty() && !file.linked;
        if (aside && calls_.rename(file.target.c_str(), file.old.c_str()) != 0) {
            note("cannot put the old " + file.target + " aside", errno);
            return putback(i);
        }
        if (calls_.rename(file.beside.c_str(), file.target.c_str()) != 0) {
            note("cannot put the new " + file.target + " in place", errno);
            return putback(aside ? i + 1 : i);  // an old file put aside goes back
        }
        file.beside.clear();
    }
    for (File& file : files_) {
        if (!file.old.empty()) calls_.unlink(file.old.c_str());
        file.old.clear();
    }
    if (const int error = syncfolder(calls_, folder_); error != 0) {
        problem_ = "the new files are in place, but " + folder_ +
                   " cannot be flushed to the disk: " + errortext(error);
        return false;
    }
    return true;
}

bool FileSetReplacement::stopped() {
    sigset_t pending;
    sigpending(&pending);
    for (const int signal : kStopSignals) {
        if (sigismember(&pending, signal)) {
            note("stopped by SIG" + std::string(sigabbrev_np(signal)), 0);
            return true;
        }
    }
    return false;
}

void FileSetReplacement::note(std::string what, int error) {
    problem_ = std::move(what);
    if (error != 0) problem_ += ": " + errortext(error);
}

bool FileSetReplacement::fail(std::string what, int error) {
    note(std::move(what), error);
    return putback(0);
}

// Gives the first `placed` files their old files back, or takes their names
// away where they had none, and says what the folder holds.
bool FileSetReplacement::putback(std::size_t placed) {
    std::string unrestored;
    for (std::size_t i = 0; i < placed; ++i) {
        File& file = files_[i];
        const bool restored = file.old.empty()
                                  ? calls_.unlink(file.target.c_str()) == 0
                                  : calls_.rename(file.old.c_str(), file.target.c_str()) == 0;
        if (!restored) {
            unrestored += "; " + file.target + " could not be " +
                          (file.old.empty() ? "removed" : "put back") + " (" +
                          errortext(errno) + ")";
            if (!file.old.empty()) unrestored += " and its old file is " + file.old;
        }
        file.old.clear();  // back in place, or left for the user under its second name
    }
    discard();
    problem_ += unrestored.empty() ? "; " + folder_ + " was left as it was" : unrestored;
    return false;
}

// Removes the new files not put in place and the second names of old files
// that are still under their own.
void FileSetReplacement::discard() {
    for (File& file : files_) {
        if (!file.beside.empty()) calls_.unlink(file.beside.c_str());
        if (file.linked && !file.old.empty()) calls_.unlink(file.old.c_str());
        file.beside.clear();
        file.old.clear();
    }
}

std::unique_ptr<Replacement> PosixFileSystem::openreplacement(std::string_view path) {
    return std::make_unique<PosixReplacement>(*calls_, std::string(path));
}

}  // namespace ttafel::platform
