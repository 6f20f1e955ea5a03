#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/output_channels.h"

namespace ttafel::platform {

std::string_view trimname(std::string_view stored) {
    size_t end = stored.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : stored.substr(0, end + 1);
}

namespace {

bool pathexists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

bool sameignoringcase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

// The entry of `dir` whose name equals `component` without regard to case, if any.
// An exact match is preferred; otherwise the first in name order, so the choice is stable.
std::string matchentry(const std::string& dir, std::string_view component) {
    DIR* d = opendir(dir.c_str());
    if (!d) return {};
    std::vector<std::string> matches;
    while (dirent* e = readdir(d)) {
        if (sameignoringcase(e->d_name, component)) matches.emplace_back(e->d_name);
    }
    closedir(d);
    if (matches.empty()) return {};
    std::sort(matches.begin(), matches.end());
    return matches.front();
}

class PosixRecordFile : public RecordFile {
public:
    PosixRecordFile(int fd, int reclen, bool writable, std::vector<std::uint8_t> bytes)
        : fd_(fd), reclen_(reclen), writable_(writable), bytes_(std::move(bytes)) {}
    ~PosixRecordFile() override { close(); }

    int reclen() const override { return reclen_; }
    std::int64_t size() const override { return static_cast<std::int64_t>(bytes_.size()); }
    bool writable() const override { return writable_; }

    int read(std::int64_t r, std::span<std::uint8_t> out) override {
        if (fd_ < 0 || r < 1) {
            std::fill(out.begin(), out.end(), 0);
            return -1;
        }
        const std::int64_t start = (r - 1) * reclen_;
        const std::int64_t n =
            start >= size() ? 0
                            : std::min<std::int64_t>(
                                  {reclen_, size() - start, static_cast<std::int64_t>(out.size())});
        std::copy_n(bytes_.begin() + start, n, out.begin());
        std::fill(out.begin() + n, out.end(), 0);
        return static_cast<int>(n);
    }

    bool write(std::int64_t r, std::span<const std::uint8_t> record) override {
        if (fd_ < 0 || !writable_ || r < 1 || record.size() != static_cast<size_t>(reclen_)) {
            return false;
        }
        std::int64_t start = (r - 1) * reclen_;
        size_t done = 0;
        while (done < record.size()) {
            ssize_t n = pwrite(fd_, record.data() + done, record.size() - done,
                               static_cast<off_t>(start + static_cast<std::int64_t>(done)));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        // The file holds the record now; the copy in memory follows it even
        // when the flush to the disk fails, so later reads see what the file has.
        if (bytes_.size() < static_cast<size_t>(start) + record.size()) {
            bytes_.resize(static_cast<size_t>(start) + record.size(), 0);
        }
        std::copy(record.begin(), record.end(), bytes_.begin() + start);
        return fdatasync(fd_) == 0;
    }

    bool close() override {
        if (fd_ < 0) return true;
        int rc = ::close(fd_);
        fd_ = -1;
        return rc == 0;
    }

private:
    int fd_;
    int reclen_;
    bool writable_;
    std::vector<std::uint8_t> bytes_;
};

bool readwhole(int fd, std::vector<std::uint8_t>& bytes) {
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    bytes.resize(done);
    return true;
}

}  // namespace

std::string resolvepath(std::string_view name) {
    std::string given(name);
    if (given.empty() || pathexists(given)) return given;
    auto join = [](const std::string& dir, std::string_view entry) {
        if (dir.empty()) return std::string(entry);
        return dir.back() == '/' ? dir + std::string(entry) : dir + "/" + std::string(entry);
    };
    std::string resolved = given[0] == '/' ? "/" : "";
    size_t pos = 0;
    while (pos < given.size()) {
        size_t slash = given.find('/', pos);
        if (slash == std::string::npos) slash = given.size();
        std::string_view component = std::string_view(given).substr(pos, slash - pos);
        pos = slash + 1;
        if (component.empty()) continue;
        std::string next = join(resolved, component);
        if (component == "." || component == ".." || pathexists(next)) {
            resolved = next;
            continue;
        }
        std::string match = matchentry(resolved.empty() ? "." : resolved, component);
        if (match.empty()) return given;
        resolved = join(resolved, match);
    }
    return resolved;
}

bool PosixFileSystem::exists(std::string_view name) {
    std::string path = resolvepath(trimname(name));
    if (path.empty()) return false;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

std::unique_ptr<RecordFile> PosixFileSystem::openrecords(std::string_view name, int reclen,
                                                         Access access) {
    std::string path = resolvepath(trimname(name));
    if (path.empty() || reclen <= 0) return nullptr;
    bool writable = access == Access::ReadWrite;
    int fd = open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0 && writable && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        writable = false;
        fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0) return nullptr;
    std::vector<std::uint8_t> bytes;
    if (!readwhole(fd, bytes)) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<PosixRecordFile>(fd, reclen, writable, std::move(bytes));
}

std::unique_ptr<OutputChannel> PosixFileSystem::openoutput(std::string_view name) {
    if (const DeviceTarget* device = devices_.find(name)) return opentarget(*device);
    return openpath(resolvepath(trimname(name)));
}

bool PosixFileSystem::samefile(std::string_view output, std::string_view file) {
    std::string outpath;
    if (const DeviceTarget* device = devices_.find(output)) {
        outpath = device->path;
    } else {
        outpath = resolvepath(trimname(output));
    }
    const std::string filepath = resolvepath(trimname(file));
    struct stat a, b;
    if (outpath.empty() || filepath.empty()) return false;
    if (stat(outpath.c_str(), &a) != 0 || stat(filepath.c_str(), &b) != 0) return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace ttafel::platform
