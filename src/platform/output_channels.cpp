#include "platform/output_channels.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>
#include <vector>

#include "platform/descriptors.h"

namespace ttafel::platform {

namespace {

// Writes every byte. A reader that has gone away (a spooler that ended, a FIFO
// closed) makes the write fail instead of ending the program with SIGPIPE.
bool writeall(int fd, std::string_view bytes) {
    sigset_t pipeset, old;
    sigemptyset(&pipeset);
    sigaddset(&pipeset, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeset, &old);
    bool ok = true;
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n < 0 && errno == EPIPE) {
                const timespec now{};
                sigtimedwait(&pipeset, nullptr, &now);  // drop the SIGPIPE this write raised
            }
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return ok;
}

// A device, FIFO or terminal: every write goes out at once, so that a printer
// prints while the report runs and a failure shows at the line it hit.
class FdOutput : public OutputChannel {
  public:
    explicit FdOutput(int fd) : fd_(fd) {}
    ~FdOutput() override { close(); }

    bool write(std::string_view bytes) override { return fd_ >= 0 && writeall(fd_, bytes); }

    bool close() override { return closedescriptor(fd_); }

  private:
    int fd_;
};

// A regular file. Writes gather in a buffer that goes to the file when it is
// full and on close, so that a report of many short lines costs few system
// calls. A failed flush keeps what the file did not take and refuses the new
// bytes, so that repeating the refused write sends everything once, in order;
// close fails when the last flush does.
class FileOutput : public OutputChannel {
  public:
    explicit FileOutput(int fd) : fd_(fd) {}
    ~FileOutput() override { close(); }

    bool write(std::string_view bytes) override {
        if (fd_ < 0) return false;
        if (pending_.size() + bytes.size() > kBufferSize && !flush()) return false;
        pending_ += bytes;
        return true;
    }

    bool close() override {
        if (fd_ < 0) return true;
        const bool flushed = flush();
        const bool closed = closedescriptor(fd_);
        pending_.clear();
        return flushed && closed;
    }

  private:
    static constexpr std::size_t kBufferSize = 64 * 1024;

    bool flush() {
        std::size_t done = 0;
        while (done < pending_.size()) {
            const ssize_t n = ::write(fd_, pending_.data() + done, pending_.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        pending_.erase(0, done);
        return pending_.empty();
    }

    int fd_;
    std::string pending_;
};

class SpoolerOutput : public OutputChannel {
  public:
    SpoolerOutput(int fd, pid_t pid) : fd_(fd), pid_(pid) {}
    ~SpoolerOutput() override { close(); }

    bool write(std::string_view bytes) override { return fd_ >= 0 && writeall(fd_, bytes); }

    // The job is complete only when the spooler has read all of it and ended well.
    bool close() override {
        if (pid_ < 0) return true;
        bool ok = closedescriptor(fd_);
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0) {
            if (errno != EINTR) {
                ok = false;
                break;
            }
        }
        pid_ = -1;
        return ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

  private:
    int fd_;
    pid_t pid_;
};

// A serial line or terminal sends every byte as written: no translation, no
// line breaks of its own, no wait for a modem's carrier.
void rawoutput(int fd) {
    termios tio;
    if (tcgetattr(fd, &tio) != 0) return;
    tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tio.c_cflag |= CLOCAL;
    tcsetattr(fd, TCSANOW, &tio);
}

std::unique_ptr<OutputChannel> startspooler(const std::vector<std::string>& command) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return nullptr;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    // The spooler's own messages must not reach the program's screen.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    if (rc != 0) {
        ::close(fds[1]);
        return nullptr;
    }
    return std::make_unique<SpoolerOutput>(fds[1], pid);
}

}  // namespace

std::unique_ptr<OutputChannel> openpath(const std::string& path) {
    if (path.empty()) return nullptr;
    struct stat st;
    const bool special = stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
    if (!special) {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return nullptr;
        return std::make_unique<FileOutput>(fd);
    }
    const int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (isatty(fd)) rawoutput(fd);
    return std::make_unique<FdOutput>(fd);
}

std::unique_ptr<OutputChannel> openappending(const std::string& path) {
    if (path.empty()) return nullptr;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    return std::make_unique<FdOutput>(fd);
}

std::unique_ptr<OutputChannel> opentarget(const DeviceTarget& target) {
    if (!target.path.empty()) return openpath(target.path);
    if (!target.command.empty()) return startspooler(target.command);
    return nullptr;
}

bool ScreenOutput::write(std::string_view bytes) {
    size_t start = 0;
    for (size_t i = 0; i <= bytes.size(); ++i) {
        if (i < bytes.size() && bytes[i] != '\r') continue;
        console_.print(bytes.substr(start, i - start));
        if (i < bytes.size()) console_.carriagereturn();
        start = i + 1;
    }
    return true;
}

}  // namespace ttafel::platform
