#pragma once
#include <sys/types.h>

#include <compare>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/devices.h"
#include "platform/system_calls.h"

namespace ttafel::platform {

// A file of fixed-length records, numbered from 1.
class RecordFile {
public:
    virtual ~RecordFile() = default;
    virtual int reclen() const = 0;
    // Bytes in the file.
    virtual std::int64_t size() const = 0;
    virtual bool writable() const = 0;
    // Record r as the file holds it, without a copy: its reclen bytes, or as
    // many as the file has of it (none past its end); nothing when the read
    // failed. The bytes stay valid until the next write or close of the file.
    virtual std::optional<std::span<const std::uint8_t>> view(std::int64_t r) = 0;
    // Reads record r into `out` (reclen bytes). Returns how many bytes of the
    // record the file holds (0 to reclen; the rest of `out` is zero-filled), or
    // -1 when the read failed.
    virtual int read(std::int64_t r, std::span<std::uint8_t> out);
    // Writes the whole record r; it reaches the file before this returns.
    virtual bool write(std::int64_t r, std::span<const std::uint8_t> record) = 0;
    // Reads record r from the file itself, not from a copy kept in memory, lets
    // `change` alter it and writes it back whole, holding an advisory lock on
    // the record from the read to the end of the write: another program doing
    // the same waits, so neither loses the other's change. Later reads see what
    // was written. False, with nothing written, when the lock cannot be taken or
    // the file does not hold the record whole; false too when the write fails.
    virtual bool update(std::int64_t r,
                        const std::function<void(std::span<std::uint8_t>)>& change) = 0;
    virtual bool close() = 0;
};

// A sequential output stream: a file, a device or the screen.
class OutputChannel {
public:
    virtual ~OutputChannel() = default;
    virtual bool write(std::string_view bytes) = 0;
    virtual bool close() = 0;
};

// A file's identity on its file system, to know one file under two names.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool known = false;
    auto operator<=>(const FileIdentity&) const = default;
};

// A file read on from where it stands, as a whole file or a stream of it.
class InputFile {
public:
    virtual ~InputFile() = default;
    // Reads up to into.size() bytes and gives how many, 0 at the end of the
    // file; nothing when the file could not be read (or opened).
    virtual std::optional<std::size_t> read(std::span<char> into) = 0;
    // Reads on from byte `offset`; false where the file cannot (a pipe).
    virtual bool seek(std::int64_t offset) = 0;
    // Bytes in the file, where it can tell.
    virtual std::optional<std::int64_t> size() const = 0;
    virtual FileIdentity identity() const = 0;
    // True when the open failed because no file has the name.
    virtual bool absent() const = 0;
    // Why the open or a read failed, in the system's words.
    virtual const std::string& problem() const = 0;
};

// The rest of the file from where it stands; nothing when a read fails.
std::optional<std::string> readrest(InputFile& file);

// A file written whole beside the one it is to replace and put in its place
// only when complete, so that a failure at any step leaves the old file as it
// was. Without a commit, what was written is removed again.
class Replacement {
public:
    virtual ~Replacement() = default;
    // False when the bytes could not be written, or the file not begun.
    virtual bool write(std::string_view bytes) = 0;
    // Puts what was written in place of the old file, flushed to the disk;
    // false when it cannot, and the old file then stays as it was.
    virtual bool commit() = 0;
    // Why a write or the commit failed, in the system's words.
    virtual const std::string& problem() const = 0;
    // True when the bytes go straight to a terminal, which acts on control
    // bytes from outside instead of keeping them.
    virtual bool terminal() const { return false; }
};

// Files of one folder replaced together, as the files of a database must be:
// each is written whole beside its own name and flushed to the disk, and only
// when all are complete does a rename put each in place. When a rename fails,
// or SIGINT, SIGTERM or SIGHUP comes before the last, the names already
// renamed get their old files back (kept under a second name until the end),
// so that the folder holds every old file or every new one. Those signals are
// held back from this thread while the set lives (make it before the first
// file), and take their usual course when it ends. Nothing of a set that is
// not committed stays behind.
class FileSetReplacement {
public:
    explicit FileSetReplacement(std::string folder, SystemCalls& calls = systemcalls());
    ~FileSetReplacement();
    FileSetReplacement(const FileSetReplacement&) = delete;
    FileSetReplacement& operator=(const FileSetReplacement&) = delete;

    // Writes the folder's file `name` beside its own; false when it cannot,
    // or a signal came: nothing is then put in place.
    bool add(const std::string& name, std::string_view bytes);
    // Takes one part of a file's bytes after the other; false once one could
    // not be written, and the rest are then not.
    using Parts = std::function<bool(std::string_view part)>;
    // The same with the bytes in parts, each written as `make` gives it to
    // its Parts, so that the file is never held whole. `make` returns false
    // when a part was refused (or it cannot make the file), and the file
    // then fails as a file that cannot be written does.
    bool add(const std::string& name, const std::function<bool(const Parts&)>& make);
    // Puts every file added in place; false when the folder was left as it
    // was, or (said in the problem) as a failure left it.
    bool commit();
    // Why the set failed and what the folder holds since.
    const std::string& problem() const { return problem_; }
    // The paths of the files added, in order.
    std::vector<std::string> paths() const;

private:
    struct File {
        std::string target;
        std::string beside;  // the new file until it is put in place
        std::string old;     // the old file's second name; empty when it had none
        // The second name is a link, and the old file keeps its own until the rename.
        bool linked = false;
    };
    // True, with the problem said, when a held signal waits.
    bool stopped();
    // Says what failed, and why when `error` is not 0.
    void note(std::string what, int error);
    // Says it, and drops every file before any is put in place.
    bool fail(std::string what, int error);
    bool putback(std::size_t placed);
    void discard();

    SystemCalls& calls_;
    std::string folder_;
    std::vector<File> files_;
    std::string problem_;
    sigset_t held_;
    sigset_t before_;
};

// An entry of a folder and what it is; a link is what it leads to.
struct FolderEntry {
    enum class Kind { kUnknown, kFile, kFolder, kOther };
    std::string path;  // the folder's path and the entry's name
    bool link = false;
    Kind kind = Kind::kUnknown;
    std::string problem;  // why the kind is unknown, in the system's words
};

// What a folder holds, in the order the system gives.
struct FolderListing {
    bool folder = false;  // false: the name is no folder, or nothing at all
    std::vector<FolderEntry> entries;
    std::string problem;  // why the folder could not be read (or not to its end)
};

enum class Access { ReadOnly, ReadWrite };

// Files and devices by name. A stored name's trailing blanks are not part of it.
class FileSystem {
public:
    virtual ~FileSystem() = default;
    // Opens the name for reading and closes it again.
    virtual bool exists(std::string_view name) = 0;
    // ReadWrite falls back to a read-only file when the file may not be written:
    // its writes then fail, and writable() says so.
    virtual std::unique_ptr<RecordFile> openrecords(std::string_view name, int reclen,
                                                    Access access) = 0;
    // Creates the file or empties an existing one; "LPT1:", "LPT2:", "COM1:" and
    // "COM2:" reach their devices.
    virtual std::unique_ptr<OutputChannel> openoutput(std::string_view name) = 0;
    // The file at `path` for reading, the path taken as openreplacement takes
    // it. Never null: a failed open shows in absent() and problem(), and
    // every read fails.
    virtual std::unique_ptr<InputFile> openinput(std::string_view path) = 0;
    // A replacement for the file at `path`, which is taken as given (a name
    // typed on a command line, not one the suite stored). A new file gets the
    // permissions any new file gets; an existing one keeps its own. A path
    // that is no regular file (a terminal, a FIFO, a device) is written
    // straight, as nothing can stand in for it.
    virtual std::unique_ptr<Replacement> openreplacement(std::string_view path) = 0;
    // The file at `path` (taken as openreplacement takes it) to write on at its
    // end, every write at once; where there is none, a new one its owner alone
    // may read, as a file of secrets must be. Nothing when it cannot be opened.
    virtual std::unique_ptr<OutputChannel> openappend(std::string_view path) = 0;
    // The file `path` names (taken as openreplacement takes it), looked up
    // without opening it, which would wait on a FIFO; not known when there is
    // no such file.
    virtual FileIdentity identity(std::string_view path) = 0;
    // The entries of the folder at `path` (through a link to it), their kinds
    // as the folder gives them: a call to the system only for a link.
    virtual FolderListing listfolder(std::string_view path) = 0;
    // True when output opened under `output` would go into the existing file
    // `file` (the same file under another name or case, or a device set to it).
    virtual bool samefile(std::string_view output, std::string_view file) = 0;
};

// The name without its trailing blanks.
std::string_view trimname(std::string_view stored);

// True when the names differ at most in the case of their ASCII letters, as
// resolvepath takes them.
bool caselessequal(std::string_view a, std::string_view b);

// Finds the file a name means on a case-sensitive file system: the exact path
// when it exists, else each path component matched without regard to case
// (so MYTREE.NAM finds mytree.nam). A name with no match is returned as given.
std::string resolvepath(std::string_view name);

// Files of the local file system. Record files are read block by block as
// their records are first read, and kept, so that most record reads cost no
// system call; writes go straight to the file.
class PosixFileSystem : public FileSystem {
public:
    PosixFileSystem() : PosixFileSystem(systemdevices()) {}
    explicit PosixFileSystem(DeviceTable devices, SystemCalls& calls = systemcalls())
        : devices_(std::move(devices)), calls_(&calls) {}
    bool exists(std::string_view name) override;
    std::unique_ptr<RecordFile> openrecords(std::string_view name, int reclen,
                                            Access access) override;
    std::unique_ptr<OutputChannel> openoutput(std::string_view name) override;
    std::unique_ptr<InputFile> openinput(std::string_view path) override;
    std::unique_ptr<Replacement> openreplacement(std::string_view path) override;
    std::unique_ptr<OutputChannel> openappend(std::string_view path) override;
    FileIdentity identity(std::string_view path) override;
    FolderListing listfolder(std::string_view path) override;
    bool samefile(std::string_view output, std::string_view file) override;
    DeviceTable& devices() { return devices_; }

private:
    DeviceTable devices_;
    SystemCalls* calls_;  // never null
};

}  // namespace ttafel::platform
