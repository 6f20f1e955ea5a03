/*
 * Makes one chosen operation fail, at the level of files or of single system calls. The objects
 * that FaultyFileSystem hands out wrap the inner ones, hold a reference to it and ask its fails()
 * before or after passing work on, so one counter and one log run across all open files in the
 * order of the calls. It must therefore outlive them. A run with failat 0 gives the number of
 * operations, and further runs can then fail each in turn. FaultyCalls keeps its own count, of
 * calls of a single name.
 */
#include "platform/doubles/fault_injection.h"

#include <cerrno>

namespace ttafel::platform {

namespace {

// An injected failure is not remembered here: the next operation gets a higher number and reaches
// the inner file again.
class FaultyRecordFile : public RecordFile {
public:
    FaultyRecordFile(FaultyFileSystem& owner, std::unique_ptr<RecordFile> inner, std::string name)
        : owner_(owner), inner_(std::move(inner)), name_(std::move(name)) {}

    int reclen() const override { return inner_->reclen(); }
    std::int64_t size() const override { return inner_->size(); }
    bool writable() const override { return inner_->writable(); }
    std::optional<std::span<const std::uint8_t>> view(std::int64_t r) override {
        // Logged as a read, just like read(), so the log does not tell the two apart.
        if (owner_.fails("read " + name_)) return std::nullopt;
        return inner_->view(r);
    }
    int read(std::int64_t r, std::span<std::uint8_t> out) override {
        if (owner_.fails("read " + name_)) return -1;
        return inner_->read(r, out);
    }
    bool write(std::int64_t r, std::span<const std::uint8_t> record) override {
        if (owner_.fails("write " + name_)) return false;
        return inner_->write(r, record);
    }
    // A read and a write; either may fail, and then nothing is written.
    bool update(std::int64_t r,
                const std::function<void(std::span<std::uint8_t>)>& change) override {
        // The order and the short circuit shape the count. An update is normally two operations,
        // but a failing read leaves the write uncounted: with failat 5 and four operations done,
        // the read is the fifth, fails, and the log ends with it.
        if (owner_.fails("read " + name_) || owner_.fails("write " + name_)) return false;
        return inner_->update(r, change);
    }
    bool close() override {
        // The inner file is closed first, so an injected failure never leaves it open. fails()
        // stands before ok so that the close is counted even when the inner one failed.
        const bool ok = inner_->close();
        return !owner_.fails("close " + name_) && ok;
    }

private:
    FaultyFileSystem& owner_;
    std::unique_ptr<RecordFile> inner_;
    std::string name_;
};

class FaultyOutput : public OutputChannel {
public:
    FaultyOutput(FaultyFileSystem& owner, std::unique_ptr<OutputChannel> inner, std::string name)
        : owner_(owner), inner_(std::move(inner)), name_(std::move(name)) {}

    bool write(std::string_view bytes) override {
        if (owner_.fails("write " + name_)) return false;
        return inner_->write(bytes);
    }
    bool close() override {
        const bool ok = inner_->close();
        // Same order as for record files: the inner channel is closed in either case, and the
        // operation is counted in either case.
        return !owner_.fails("close " + name_) && ok;
    }

private:
    FaultyFileSystem& owner_;
    std::unique_ptr<OutputChannel> inner_;
    std::string name_;
};

// A file whose reads can fail, as a failing disk makes them fail.
class FaultyInput : public InputFile {
public:
    FaultyInput(FaultyFileSystem& owner, std::unique_ptr<InputFile> inner, std::string name, bool refused)
        : owner_(owner), inner_(std::move(inner)), name_(std::move(name)) {
        // A refused open still gives an object. The reason waits in problem(), and every read
        // gives nothing.
        if (refused) problem_ = errortext(EIO);
    }

    std::optional<std::size_t> read(std::span<char> into) override {
        if (!problem_.empty()) return std::nullopt;
        // This failure lasts, unlike one of a record file: with problem_ set, later reads return
        // above without being counted, and seek() refuses as well.
        if (owner_.fails("read " + name_)) {
            problem_ = errortext(EIO);
            return std::nullopt;
        }
        return inner_->read(into);
    }
    bool seek(std::int64_t offset) override { return problem_.empty() && inner_->seek(offset); }
    std::optional<std::int64_t> size() const override { return inner_->size(); }
    FileIdentity identity() const override { return inner_->identity(); }
    // A refused open stands for a disk error, so it must not pass for a missing file even where
    // the inner file is absent.
    bool absent() const override { return problem_.empty() && inner_->absent(); }
    const std::string& problem() const override { return problem_.empty() ? inner_->problem() : problem_; }

private:
    FaultyFileSystem& owner_;
    std::unique_ptr<InputFile> inner_;
    std::string name_;
    std::string problem_;  // of the failure made here
};

// A replacement whose write or commit can fail; the replacement underneath
// is then dropped uncommitted, as a failing disk leaves it.
class FaultyReplacement : public Replacement {
public:
    FaultyReplacement(FaultyFileSystem& owner, std::unique_ptr<Replacement> inner, std::string name)
        : owner_(owner), inner_(std::move(inner)), name_(std::move(name)) {}

    bool write(std::string_view bytes) override {
        // The pointer is tested first, so a replacement already dropped counts no further
        // operations and just gives false.
        if (inner_ && owner_.fails("write " + name_)) return fail();
        return inner_ && inner_->write(bytes);
    }
    bool commit() override {
        if (inner_ && owner_.fails("commit " + name_)) return fail();
        return inner_ && inner_->commit();
    }
    // The inner object explains its own failures; once fail() has dropped it, the text kept here
    // takes over.
    const std::string& problem() const override { return inner_ ? inner_->problem() : problem_; }
    bool terminal() const override { return inner_ && inner_->terminal(); }

    bool fail() {
        problem_ = errortext(EIO);
        // Destroying the inner replacement uncommitted is what abandons it. A PosixReplacement
        // then removes the new file it had begun beside the old one.
        inner_.reset();
        return false;
    }

private:
    FaultyFileSystem& owner_;
    std::unique_ptr<Replacement> inner_;
    std::string name_;
    std::string problem_;
};

}  // namespace

bool FaultyFileSystem::fails(std::string what) {
    ++count_;
    log_.push_back(std::move(what));
    // Equality makes this true at most once: with failat_ 3 the third operation fails and the
    // fourth goes through. The count is raised before the comparison, so it starts at 1 and a
    // failat_ of 0 never matches.
    return count_ == failat_;
}

bool FaultyFileSystem::exists(std::string_view name) {
    // A failure here looks to the caller like a missing file, as the result has no room for an
    // error.
    if (fails("exists " + std::string(trimname(name)))) return false;
    return inner_.exists(name);
}

std::unique_ptr<RecordFile> FaultyFileSystem::openrecords(std::string_view name, int reclen,
                                                          Access access) {
    std::string shown(trimname(name));
    if (fails("open " + shown)) return nullptr;
    auto file = inner_.openrecords(name, reclen, access);
    if (!file) return nullptr;
    return std::make_unique<FaultyRecordFile>(*this, std::move(file), shown);
}

std::unique_ptr<OutputChannel> FaultyFileSystem::openoutput(std::string_view name) {
    std::string shown(trimname(name));
    // Asked before the inner open, so a refused create leaves a file already under this name
    // untouched.
    if (fails("create " + shown)) return nullptr;
    auto out = inner_.openoutput(name);
    if (!out) return nullptr;
    return std::make_unique<FaultyOutput>(*this, std::move(out), shown);
}

std::unique_ptr<InputFile> FaultyFileSystem::openinput(std::string_view path) {
    std::string shown(path);
    const bool refused = fails("open " + shown);
    // The inner file is opened even when refused; the wrapper then hides its state behind the
    // injected error.
    return std::make_unique<FaultyInput>(*this, inner_.openinput(path), shown, refused);
}

std::unique_ptr<Replacement> FaultyFileSystem::openreplacement(std::string_view path) {
    std::string shown(path);
    const bool refused = fails("replace " + shown);
    auto replacement = std::make_unique<FaultyReplacement>(*this, inner_.openreplacement(path), shown);
    // Goes through fail() so that the replacement just begun underneath is dropped at once and the
    // caller finds the reason in problem().
    if (refused) replacement->fail();
    return replacement;
}

std::unique_ptr<OutputChannel> FaultyFileSystem::openappend(std::string_view path) {
    std::string shown(path);
    if (fails("append " + shown)) return nullptr;
    auto out = inner_.openappend(path);
    if (!out) return nullptr;
    return std::make_unique<FaultyOutput>(*this, std::move(out), shown);
}

FolderListing FaultyFileSystem::listfolder(std::string_view path) {
    if (fails("list " + std::string(path))) return {true, {}, errortext(EIO)};
    return inner_.listfolder(path);
}

bool FaultyCalls::fails(std::string_view call) {
    // The short circuit keeps seen_ to calls of the chosen name. With "write" and nth_ 2, an fsync
    // between two writes is not counted and the second write fails. seen_ then runs past nth_, so
    // later writes succeed.
    if (call != call_ || ++seen_ != nth_) return false;
    errno = error_;
    return true;
}

int FaultyCalls::open(const char* path, int flags, mode_t mode) {
    // A failing call never reaches the system, so nothing is opened, written or renamed by it;
    // close() is the exception.
    return fails("open") ? -1 : SystemCalls::open(path, flags, mode);
}
ssize_t FaultyCalls::read(int fd, void* bytes, size_t n) {
    return fails("read") ? -1 : SystemCalls::read(fd, bytes, n);
}
ssize_t FaultyCalls::write(int fd, const void* bytes, size_t n) {
    return fails("write") ? -1 : SystemCalls::write(fd, bytes, n);
}
off_t FaultyCalls::lseek(int fd, off_t offset, int whence) {
    return fails("lseek") ? -1 : SystemCalls::lseek(fd, offset, whence);
}
int FaultyCalls::fstat(int fd, struct stat* st) { return fails("fstat") ? -1 : SystemCalls::fstat(fd, st); }
int FaultyCalls::fchmod(int fd, mode_t mode) { return fails("fchmod") ? -1 : SystemCalls::fchmod(fd, mode); }
int FaultyCalls::fsync(int fd) { return fails("fsync") ? -1 : SystemCalls::fsync(fd); }
int FaultyCalls::close(int fd) {
    // Closing comes first so that the descriptor is released even when a failure is reported. It
    // also lets fails() set errno last, after anything the real close left there.
    const int rc = SystemCalls::close(fd);
    return fails("close") ? -1 : rc;
}
int FaultyCalls::rename(const char* from, const char* to) {
    return fails("rename") ? -1 : SystemCalls::rename(from, to);
}
int FaultyCalls::link(const char* from, const char* to) { return fails("link") ? -1 : SystemCalls::link(from, to); }
int FaultyCalls::unlink(const char* path) { return fails("unlink") ? -1 : SystemCalls::unlink(path); }

}  // namespace ttafel::platform
