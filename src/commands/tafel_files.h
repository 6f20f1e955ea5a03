#pragma once
// Tiny Tafel files from the command line: operands expanded into files,
// each file read through the reader, and the progress of long runs.
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commands/arguments.h"
#include "matching/tafel_reader.h"

namespace ttafel::commands {

// The files the operands name: a directory is searched through for files
// ending in ".tt" in any case, in name order; any other name is taken as a
// file. A directory that cannot be read, or holds no such file, adds a
// message to `problems`.
std::vector<std::string> tafelfiles(std::span<const std::string> operands,
                                    std::vector<std::string>& problems);

// A file's identity on its file system, to know one file under two names.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool known = false;
    bool operator==(const FileIdentity&) const = default;
};

// Feeds the whole file to the reader and finishes it; stops early when the
// reader refuses the file. Gives an empty text, or what the system said
// when the file could not be read. `identity`, when given, gets the
// identity of the file opened.
std::string readtafelfile(const std::string& path, matching::TafelReader& reader,
                          FileIdentity* identity = nullptr);

// "3 of 1000 files" on standard error while a run lasts more than a moment,
// when standard error is a terminal; cleared when the run ends.
class Progress {
public:
    Progress(Streams& io, std::string_view command, std::size_t total);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    void done(std::size_t files);

private:
    Streams& io_;
    std::string command_;
    std::size_t total_;
    std::chrono::steady_clock::time_point start_, shown_;
    std::size_t width_ = 0;  // of the line shown, 0 when none
};

}  // namespace ttafel::commands
