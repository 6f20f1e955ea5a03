#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <new>
#include <vector>

#include "platform/descriptors.h"
#include "platform/output_channels.h"

namespace ttafel::platform {

std::string_view trimname(std::string_view stored) {
    size_t end = stored.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : stored.substr(0, end + 1);
}

bool caselessequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

namespace {

bool pathexists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The entry of `dir` whose name equals `component` without regard to case, if any.
// An exact match is preferred; otherwise the first in name order, so the choice is stable.
std::string matchentry(const std::string& dir, std::string_view component) {
    DIR* d = opendir(dir.c_str());
    if (!d) return {};
    std::vector<std::string> matches;
    while (dirent* e = readdir(d)) {
        if (caselessequal(e->d_name, component)) matches.emplace_back(e->d_name);
    }
    closedir(d);
    if (matches.empty()) return {};
    std::sort(matches.begin(), matches.end());
    return matches.front();
}

// An advisory write lock on a span of an open file, held while it lives. It
// belongs to the open file, not to the process, so two opens of one file in
// one process exclude each other as two programs do.
class RecordLock {
public:
    RecordLock(int fd, std::int64_t start, std::int64_t length)
        : fd_(fd), start_(start), length_(length), held_(apply(F_WRLCK)) {}
    ~RecordLock() {
        if (held_) apply(F_UNLCK);
    }
    RecordLock(const RecordLock&) = delete;
    RecordLock& operator=(const RecordLock&) = delete;
    // False when the file system cannot lock.
    bool held() const { return held_; }

private:
    // Waits until the lock is given.
    bool apply(short type) const {
        struct flock fl {};
        fl.l_type = type;
        fl.l_whence = SEEK_SET;
        fl.l_start = static_cast<off_t>(start_);
        fl.l_len = static_cast<off_t>(length_);
        int rc;
        do {
            rc = fcntl(fd_, F_OFD_SETLKW, &fl);
        } while (rc != 0 && errno == EINTR);
        return rc == 0;
    }
    int fd_;
    std::int64_t start_;
    std::int64_t length_;
    bool held_;
};

// Reads up to n bytes at `offset` straight from the file. Returns how many
// (fewer at the end of the file), or nothing when a read fails.
std::optional<size_t> readfromfile(int fd, std::uint8_t* out, size_t n, std::int64_t offset) {
    size_t got = 0;
    while (got < n) {
        ssize_t k = pread(fd, out + got, n - got,
                          static_cast<off_t>(offset + static_cast<std::int64_t>(got)));
        if (k < 0 && errno == EINTR) continue;
        if (k < 0) return std::nullopt;
        if (k == 0) break;
        got += static_cast<size_t>(k);
    }
    return got;
}

struct FreeMemory {
    void operator()(std::uint8_t* bytes) const { std::free(bytes); }
};
using FileMemory = std::unique_ptr<std::uint8_t[], FreeMemory>;

// Memory for n bytes of a file, not cleared. A file of a megabyte or more
// asks for huge pages, which the system gives where it can: the first read
// into each two megabytes then costs one page fault instead of five hundred,
// and those faults are much of what reading a file from the page cache costs.
FileMemory filememory(std::size_t n) {
    constexpr std::size_t kHugePage = 2 * 1024 * 1024;
    void* bytes = nullptr;
    if (n >= kHugePage / 2) {
        const std::size_t rounded = (n + kHugePage - 1) / kHugePage * kHugePage;
        bytes = std::aligned_alloc(kHugePage, rounded);
#ifdef MADV_HUGEPAGE
        if (bytes) madvise(bytes, rounded, MADV_HUGEPAGE);
#endif
    } else {
        bytes = std::malloc(std::max<std::size_t>(n, 1));
    }
    if (!bytes) throw std::bad_alloc();
    return FileMemory(static_cast<std::uint8_t*>(bytes));
}

// A record file read in blocks, each when a record in it is first asked for
// and kept from then on: a later read of its records costs no system call, and
// a function that looks only at a header reads only the first block. The
// memory for the whole file is taken at once but not cleared, so that the
// pages of blocks never read cost nothing (with huge pages, nothing beyond
// the two megabytes around a block read).
class PosixRecordFile : public RecordFile {
public:
    PosixRecordFile(int fd, int reclen, bool writable, std::int64_t size)
        : fd_(fd), reclen_(reclen), writable_(writable) {
        allocate(size);
    }
    ~PosixRecordFile() override { close(); }

    int reclen() const override { return reclen_; }
    std::int64_t size() const override { return size_; }
    bool writable() const override { return writable_; }

    std::optional<std::span<const std::uint8_t>> view(std::int64_t r) override {
        if (fd_ < 0 || r < 1) return std::nullopt;
        const std::int64_t start = (r - 1) * reclen_;
        const std::int64_t end = start + reclen_;
        // Most records lie whole in blocks read before.
        if (end <= size_ && loaded_[static_cast<size_t>(start / kBlockSize)] &&
            loaded_[static_cast<size_t>((end - 1) / kBlockSize)]) {
            return std::span<const std::uint8_t>(bytes_.get() + start,
                                                 static_cast<std::size_t>(reclen_));
        }
        return viewloading(start);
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
        // The file holds the record now, even when the flush to the disk
        // fails; the copy in memory follows it, so later reads see what the
        // file has. A file that grew is read again as its records are asked for.
        const std::int64_t end = start + static_cast<std::int64_t>(record.size());
        if (end > size_) {
            allocate(end);
        } else {
            std::copy(record.begin(), record.end(), bytes_.get() + start);
        }
        return fdatasync(fd_) == 0;
    }

    bool update(std::int64_t r,
                const std::function<void(std::span<std::uint8_t>)>& change) override {
        if (fd_ < 0 || !writable_ || r < 1) return false;
        const std::int64_t start = (r - 1) * reclen_;
        const RecordLock lock(fd_, start, reclen_);
        if (!lock.held()) return false;
        std::vector<std::uint8_t> record(static_cast<size_t>(reclen_));
        if (readfromfile(fd_, record.data(), record.size(), start) != record.size()) return false;
        change(record);
        return write(r, record);
    }

    bool close() override { return closedescriptor(fd_); }

private:
    static constexpr std::int64_t kBlockSize = 64 * 1024;

    // Room for `size` bytes, none of them read yet.
    void allocate(std::int64_t size) {
        size_ = size;
        bytes_ = filememory(static_cast<std::size_t>(size));
        loaded_.assign(static_cast<size_t>((size + kBlockSize - 1) / kBlockSize), 0);
    }

    // Reads block b into memory unless it is there. False when the read fails.
    // A file that has become shorter holds no records past its end.
    bool load(std::int64_t b) {
        if (loaded_[static_cast<size_t>(b)]) return true;
        const std::int64_t first = b * kBlockSize;
        const auto wanted =
            static_cast<size_t>(std::clamp<std::int64_t>(size_ - first, 0, kBlockSize));
        const std::optional<size_t> got = readfromfile(fd_, bytes_.get() + first, wanted, first);
        if (!got) return false;
        if (*got < wanted) size_ = first + static_cast<std::int64_t>(*got);
        loaded_[static_cast<size_t>(b)] = 1;
        return true;
    }

    // The record from offset `start` after its blocks are read, as far as the
    // file has them; kept out of the way of the records read before.
    [[gnu::cold]] std::optional<std::span<const std::uint8_t>> viewloading(std::int64_t start) {
        const std::int64_t end = std::min(start + reclen_, size_);
        for (std::int64_t b = start / kBlockSize; start < end && b <= (end - 1) / kBlockSize; ++b) {
            if (!load(b)) return std::nullopt;
        }
        const std::int64_t held = std::clamp<std::int64_t>(size_ - start, 0, reclen_);
        return std::span<const std::uint8_t>(bytes_.get() + std::min(start, size_),
                                             static_cast<std::size_t>(held));
    }

    int fd_;
    int reclen_;
    bool writable_;
    std::int64_t size_ = 0;
    FileMemory bytes_;
    std::vector<char> loaded_;  // by block
};

bool isregularfile(int fd, std::int64_t& size) {
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    size = static_cast<std::int64_t>(st.st_size);
    return true;
}

}  // namespace

int RecordFile::read(std::int64_t r, std::span<std::uint8_t> out) {
    const auto held = view(r);
    const std::size_t n = held ? std::min(held->size(), out.size()) : 0;
    if (held) std::copy_n(held->begin(), n, out.begin());
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(n), out.end(), 0);
    return held ? static_cast<int>(n) : -1;
}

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
    std::int64_t size = 0;
    if (!isregularfile(fd, size)) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<PosixRecordFile>(fd, reclen, writable, size);
}

std::unique_ptr<OutputChannel> PosixFileSystem::openoutput(std::string_view name) {
    if (const DeviceTarget* device = devices_.find(name)) return opentarget(*device);
    return openpath(resolvepath(trimname(name)));
}

std::unique_ptr<OutputChannel> PosixFileSystem::openappend(std::string_view path) {
    return openappending(std::string(path));
}

FileIdentity PosixFileSystem::identity(std::string_view path) {
    struct stat st;
    if (path.empty() || stat(std::string(path).c_str(), &st) != 0) return {};
    return {st.st_dev, st.st_ino, true};
}

FolderListing PosixFileSystem::listfolder(std::string_view path) {
    namespace fs = std::filesystem;
    FolderListing listing;
    const fs::path dir{std::string(path)};
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return listing;
    listing.folder = true;
    for (fs::directory_iterator it(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        FolderEntry entry;
        entry.path = it->path().string();
        std::error_code typeerror;
        entry.link = it->is_symlink(typeerror);
        const fs::file_type type = it->status(typeerror).type();
        if (typeerror) {
            entry.problem = typeerror.message();
        } else {
            entry.kind = type == fs::file_type::regular     ? FolderEntry::Kind::kFile
                         : type == fs::file_type::directory ? FolderEntry::Kind::kFolder
                                                            : FolderEntry::Kind::kOther;
        }
        listing.entries.push_back(std::move(entry));
    }
    if (ec) listing.problem = ec.message();
    return listing;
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
