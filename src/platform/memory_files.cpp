/*
 * Keeps files as byte vectors in one map and hands out channels that work on its entries. Record
 * files and outputs hold a reference to the stored vector, so their writes show under the name at
 * once; inputs read a private copy, and replacements gather bytes that reach the map only on
 * commit. The channels do not own the entry: std::map keeps such references valid while other
 * names are added, but erasing an entry while a channel is open on it would leave the channel
 * dangling.
 */
#include "platform/memory_files.h"

#include <algorithm>
#include <cerrno>

namespace ttafel::platform {

namespace {

using Bytes = MemoryFileSystem::Bytes;

class MemoryRecordFile : public RecordFile {
  public:
    // Copies the whole file for view() and keeps the reference for write() and update().
    MemoryRecordFile(Bytes& stored, int reclen, bool writable)
        : stored_(stored), bytes_(stored), reclen_(reclen), writable_(writable) {}

    int reclen() const override { return reclen_; }
    std::int64_t size() const override { return static_cast<std::int64_t>(bytes_.size()); }
    bool writable() const override { return writable_; }

    std::optional<std::span<const std::uint8_t>> view(std::int64_t r) override {
        if (!open_ || r < 1) return std::nullopt;
        // Clamping the start to the size turns a record past the end into an empty view, not a
        // failure. With 300 bytes and a record length of 128, record 3 starts at 256 and gives 44
        // bytes; record 4 starts at 300 and gives none. The view points into bytes_, so a later
        // write that grows the file can invalidate it.
        const std::int64_t start = std::min((r - 1) * reclen_, size());
        const std::int64_t n = std::min<std::int64_t>(reclen_, size() - start);
        return std::span<const std::uint8_t>(bytes_.data() + start, static_cast<std::size_t>(n));
    }

    bool write(std::int64_t r, std::span<const std::uint8_t> record) override {
        if (!open_ || !writable_ || r < 1 || record.size() != static_cast<std::size_t>(reclen_)) {
            return false;
        }
        const std::size_t start = static_cast<std::size_t>((r - 1) * reclen_);
        // The two copies are grown separately, since another open may have changed the stored
        // size. A gap is filled with zeros: with a record length of 10, writing record 3 to an
        // empty file makes 30 bytes, the first 20 zero.
        for (Bytes* bytes : {&bytes_, &stored_}) {
            if (bytes->size() < start + record.size()) bytes->resize(start + record.size(), 0);
            std::copy(record.begin(), record.end(), bytes->begin() + static_cast<long>(start));
        }
        return true;
    }

    // The stored contents stand for the file itself, which other opens write.
    bool update(std::int64_t r,
                const std::function<void(std::span<std::uint8_t>)>& change) override {
        if (!open_ || !writable_ || r < 1) return false;
        const std::size_t start = static_cast<std::size_t>((r - 1) * reclen_);
        // Only a record that is there in full can be updated; otherwise the change function is not
        // called.
        if (stored_.size() < start + static_cast<std::size_t>(reclen_)) return false;
        Bytes record(stored_.begin() + static_cast<long>(start),
                     stored_.begin() + static_cast<long>(start) + reclen_);
        change(record);
        // Going through write() also brings this open's own copy of the record up to date.
        return write(r, record);
    }

    bool close() override {
        open_ = false;
        return true;
    }

  private:
    Bytes& stored_;
    Bytes bytes_;
    int reclen_;
    bool writable_;
    bool open_ = true;
};

// Appends to the stored bytes; whether old contents come first depends on whether the opener
// cleared them.
class MemoryOutput : public OutputChannel {
  public:
    explicit MemoryOutput(Bytes& stored) : stored_(stored) {}
    bool write(std::string_view bytes) override {
        if (!open_) return false;
        stored_.insert(stored_.end(), bytes.begin(), bytes.end());
        return true;
    }
    bool close() override {
        open_ = false;
        return true;
    }

  private:
    Bytes& stored_;
    bool open_ = true;
};

// A copy of the contents at the open, read on from the start.
class MemoryInput : public InputFile {
  public:
    // A null pointer means no such file, which differs from an empty file: that one opens and
    // reads 0 bytes.
    explicit MemoryInput(const Bytes* stored) {
        if (stored) {
            bytes_.assign(stored->begin(), stored->end());
        } else {
            problem_ = errortext(ENOENT);
        }
    }
    std::optional<std::size_t> read(std::span<char> into) override {
        if (!problem_.empty()) return std::nullopt;
        // position_ never passes the size, because seek() clamps it, so this subtraction cannot
        // wrap. At the end a read gives 0, not nullopt.
        const std::size_t n = std::min(into.size(), bytes_.size() - position_);
        std::copy_n(bytes_.begin() + static_cast<long>(position_), n, into.begin());
        position_ += n;
        return n;
    }
    bool seek(std::int64_t offset) override {
        if (!problem_.empty() || offset < 0) return false;
        position_ = std::min(static_cast<std::size_t>(offset), bytes_.size());
        return true;
    }
    std::optional<std::int64_t> size() const override {
        if (!problem_.empty()) return std::nullopt;
        return static_cast<std::int64_t>(bytes_.size());
    }
    FileIdentity identity() const override { return {}; }
    bool absent() const override { return !problem_.empty(); }
    const std::string& problem() const override { return problem_; }

  private:
    std::string bytes_;
    std::size_t position_ = 0;
    std::string problem_;
};

// The new contents, held apart until the commit stores them under the name.
class MemoryReplacement : public Replacement {
  public:
    MemoryReplacement(std::map<std::string, Bytes, std::less<>>& files, std::string name)
        : files_(files), name_(std::move(name)) {
        if (name_.empty()) problem_ = errortext(ENOENT);
    }
    bool write(std::string_view bytes) override {
        if (!problem_.empty() || committed_) return false;
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
        return true;
    }
    bool commit() override {
        if (!problem_.empty() || committed_) return false;
        // Assigns into an existing entry instead of replacing the entry, so references held by
        // open channels stay valid. Without a commit the old contents remain.
        files_[name_] = std::move(bytes_);
        committed_ = true;
        return true;
    }
    const std::string& problem() const override { return problem_; }

  private:
    std::map<std::string, Bytes, std::less<>>& files_;
    std::string name_;
    Bytes bytes_;
    bool committed_ = false;
    std::string problem_;
};

}  // namespace

bool MemoryFileSystem::exists(std::string_view name) {
    return files.find(trimname(name)) != files.end();
}

std::unique_ptr<RecordFile> MemoryFileSystem::openrecords(std::string_view name, int reclen,
                                                          Access access) {
    auto it = files.find(trimname(name));
    // A missing file is not created here, unlike in openoutput().
    if (it == files.end() || reclen <= 0) return nullptr;
    return std::make_unique<MemoryRecordFile>(it->second, reclen, access == Access::ReadWrite);
}

std::unique_ptr<OutputChannel> MemoryFileSystem::openoutput(std::string_view name) {
    const std::string_view trimmed = trimname(name);
    if (trimmed.empty()) return nullptr;
    Bytes& stored = files[std::string(trimmed)];
    stored.clear();
    return std::make_unique<MemoryOutput>(stored);
}

std::unique_ptr<InputFile> MemoryFileSystem::openinput(std::string_view path) {
    // The path is looked up exactly as given, without trimname().
    const auto found = files.find(path);
    return std::make_unique<MemoryInput>(found == files.end() ? nullptr : &found->second);
}

std::unique_ptr<Replacement> MemoryFileSystem::openreplacement(std::string_view path) {
    return std::make_unique<MemoryReplacement>(files, std::string(path));
}

std::unique_ptr<OutputChannel> MemoryFileSystem::openappend(std::string_view path) {
    if (path.empty()) return nullptr;
    return std::make_unique<MemoryOutput>(files[std::string(path)]);
}

bool MemoryFileSystem::samefile(std::string_view output, std::string_view file) {
    // Two blank names do not count as the same file, nor do equal names with nothing stored under
    // them.
    return !trimname(output).empty() && trimname(output) == trimname(file) && exists(file);
}

}  // namespace ttafel::platform
