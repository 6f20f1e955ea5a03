/*
 * Wraps a file system so that operations are numbered, logged and, at one chosen number, made to
 * fail. Files and outputs opened here are wrapped too and report back to the same
 * FaultyFileSystem, so a single count runs across all of them in call order. The check comes
 * before the real operation, except for a close.
 */
#include "platform/doubles/fault_injection.h"

namespace ttafel::platform {

namespace {

class FaultyRecordFile : public RecordFile {
public:
    FaultyRecordFile(FaultyFileSystem& owner, std::unique_ptr<RecordFile> inner, std::string name)
        : owner_(owner), inner_(std::move(inner)), name_(std::move(name)) {}

    int reclen() const override { return inner_->reclen(); }
    std::int64_t size() const override { return inner_->size(); }
    bool writable() const override { return inner_->writable(); }
    std::optional<std::span<const std::uint8_t>> view(std::int64_t r) override {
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
        // A failed read ends the test early, so the write is neither counted nor logged. With 4
        // operations done and failat 5, the log ends at the read; with failat 6, both are logged.
        if (owner_.fails("read " + name_) || owner_.fails("write " + name_)) return false;
        return inner_->update(r, change);
    }
    bool close() override {
        // The inner file is closed first, so an injected failure does not leave it open.
        const bool ok = inner_->close();
        // fails stands on the left of && so that the close is counted even when the inner close
        // failed.
        return !owner_.fails("close " + name_) && ok;
    }

private:
    // A reference, not ownership: the file system must outlive the files it opened.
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
        return !owner_.fails("close " + name_) && ok;
    }

private:
    FaultyFileSystem& owner_;
    std::unique_ptr<OutputChannel> inner_;
    std::string name_;
};

}  // namespace

bool FaultyFileSystem::fails(std::string what) {
    ++count_;
    log_.push_back(std::move(what));
    // Counting starts at 1, so failat 0 never matches. Equality makes just one operation fail;
    // those after it go through again.
    return count_ == failat_;
}

bool FaultyFileSystem::exists(std::string_view name) {
    // Asking whether a file exists takes a number as well.
    if (fails("exists " + std::string(trimname(name)))) return false;
    return inner_.exists(name);
}

std::unique_ptr<RecordFile> FaultyFileSystem::openrecords(std::string_view name, int reclen,
                                                          Access access) {
    // The trimmed name serves the log; the inner file system gets the name as it was given.
    std::string shown(trimname(name));
    if (fails("open " + shown)) return nullptr;
    auto file = inner_.openrecords(name, reclen, access);
    if (!file) return nullptr;
    return std::make_unique<FaultyRecordFile>(*this, std::move(file), shown);
}

std::unique_ptr<OutputChannel> FaultyFileSystem::openoutput(std::string_view name) {
    std::string shown(trimname(name));
    if (fails("create " + shown)) return nullptr;
    auto out = inner_.openoutput(name);
    if (!out) return nullptr;
    return std::make_unique<FaultyOutput>(*this, std::move(out), shown);
}

}  // namespace ttafel::platform
