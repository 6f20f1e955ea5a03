#pragma once
// Tiny Tafel files from the command line: operands expanded into files,
// each file read through the reader, and the progress of long runs.
#include <chrono>
#include <cstddef>
#include <iosfwd>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commands/arguments.h"
#include "matching/tafel_reader.h"
#include "platform/files.h"

namespace ttafel::commands {

// How standard input is named in messages and output.
inline constexpr std::string_view kStandardInputName = "(standard input)";

// How a file operand is shown: its name made printable, or "(standard input)".
std::string shownname(const std::string& path);

// The files the operands name, in order. A directory is searched through,
// at any depth, for files ending in ".tt" in any case, in name order; any
// other operand is taken as a file. What the search cannot use is named in
// `problems`, each a message: a directory that cannot be read or holds no
// such file, an entry of that name that is a dangling link or no regular
// file; each once.
struct TafelFiles {
    std::vector<std::string> paths;
    std::vector<std::string> problems;
};
TafelFiles tafelfiles(platform::FileSystem& disk, std::span<const std::string> operands);

using FileIdentity = platform::FileIdentity;

// The files read so far, by identity.
class SeenFiles {
public:
    // Whether the file was not seen before; a file of unknown identity (one
    // that could not be opened) is new each time.
    bool first(const FileIdentity& file);
    bool seen(const FileIdentity& file) const { return file.known && seen_.contains(file); }

private:
    std::set<FileIdentity> seen_;
};

// Feeds the whole file of `files` to the reader and finishes it; stops early
// when the reader refuses the file. The path kStandardInput reads
// `standardinput`. Gives an empty text, or what the system said when the
// file could not be read. `identity`, when given, gets the identity of the
// file opened, one of its own for standard input.
std::string readtafelfile(platform::FileSystem& files, const std::string& path, matching::TafelReader& reader,
                          std::istream* standardinput,
                          FileIdentity* identity = nullptr);

// The whole file of `files` in `bytes`. Gives an empty text, or what the system said.
std::string readwholefile(platform::FileSystem& files, const std::string& path, std::string& bytes);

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
