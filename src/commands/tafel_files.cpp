/*
 * Expands operands into a list of Tiny Tafel files, feeds a file's bytes to a reader in chunks,
 * and shows progress on long runs. tafelfiles searches directories and gathers paths and problems
 * side by side. readtafelfile then reads one path and can hand out the identity of what it opened,
 * by which SeenFiles recognises a file reached under two names.
 */
#include "commands/tafel_files.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <istream>
#include <memory>
#include <ostream>
#include <system_error>

#include "platform/text_forms.h"

namespace ttafel::commands {

namespace {

namespace fs = std::filesystem;

// In small letters, because istafelname lowers only the letters of the path.
constexpr std::string_view kTafelExtension = ".tt";
constexpr std::size_t kReadChunk = 64 * 1024;
// A run shows progress once it has taken this long, and redraws it this often.
constexpr auto kProgressAfter = std::chrono::seconds(1);
constexpr auto kProgressEvery = std::chrono::milliseconds(200);

// Takes "smith.TT" as well as "smith.tt". The sizes are compared first because std::equal, given
// only the start of the second range, would run past its end for a longer extension. A file named
// just ".tt" has no extension for std::filesystem and does not match.
bool istafelname(const std::string& path) {
    const std::string ext = fs::path(path).extension().string();
    return ext.size() == kTafelExtension.size() &&
           std::equal(ext.begin(), ext.end(), kTafelExtension.begin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

// Adds the Tiny Tafels of one listed directory and of those below it (not
// through links to directories), and a problem for each entry of that name
// that cannot be read and each directory that cannot be searched.
void searchdirectory(platform::FileSystem& files, const std::string& dir, const platform::FolderListing& listing,
                     std::vector<std::string>& found, std::vector<std::string>& problems) {
    using Kind = platform::FolderEntry::Kind;
    // Subfolders wait until the whole listing is done. The order in which files are found does not
    // matter, since tafelfiles sorts them.
    std::vector<std::string> below;
    for (const platform::FolderEntry& entry : listing.entries) {
        // A folder behind a link fails this test, so links that form a loop cannot make the
        // recursion endless.
        if (!entry.link && entry.kind == Kind::kFolder) {
            below.push_back(entry.path);
        } else if (!istafelname(entry.path)) {
            continue;
        } else if (entry.kind == Kind::kFile) {
            found.push_back(entry.path);
        } else if (!entry.problem.empty()) {
            problems.push_back(printable(entry.path) + ": cannot read: " + entry.problem);
        } else if (entry.kind != Kind::kFolder) {
            problems.push_back(printable(entry.path) + ": not a regular file; skipped");
        }
    }
    if (!listing.problem.empty())
        problems.push_back(printable(dir) + ": cannot read the directory: " + listing.problem);
    for (const std::string& sub : below) searchdirectory(files, sub, files.listfolder(sub), found, problems);
}

}  // namespace

std::string shownname(const std::string& path) {
    return path == kStandardInput ? std::string(kStandardInputName) : printable(path);
}

TafelFiles tafelfiles(platform::FileSystem& disk, std::span<const std::string> operands) {
    TafelFiles files;
    for (const std::string& operand : operands) {
        const platform::FolderListing listing =
            operand == kStandardInput ? platform::FolderListing{} : disk.listfolder(operand);
        // An operand not listed as a folder goes through as it stands, whatever its extension;
        // whether it can be read shows only when it is opened.
        if (!listing.folder) {
            files.paths.push_back(operand);
            continue;
        }
        std::vector<std::string> found;
        // The count before the search: if it grew from 2 to 3, the new problem already explains an
        // empty result, and the message about no files is left out.
        const std::size_t problems = files.problems.size();
        searchdirectory(disk, operand, listing, found, files.problems);
        if (found.empty() && files.problems.size() == problems)
            files.problems.push_back(printable(operand) + ": no files ending in .tt");
        // Sorted within one operand only, so the operands keep their order. Paths found twice stay
        // in the list twice.
        std::sort(found.begin(), found.end());
        files.paths.insert(files.paths.end(), found.begin(), found.end());
    }
    // A folder searched twice (named twice, or inside another one named)
    // names what it could not use once.
    std::vector<std::string> told;
    for (std::string& problem : files.problems)
        if (std::find(told.begin(), told.end(), problem) == told.end()) told.push_back(std::move(problem));
    files.problems = std::move(told);
    return files;
}

// Asking also records the file, so a second call with the same known identity gives false; seen()
// asks without recording. Unknown identities are never stored.
bool SeenFiles::first(const FileIdentity& file) {
    return !file.known || seen_.insert(file).second;
}

namespace {

std::string readstream(std::istream& in, matching::TafelReader& reader) {
    const auto chunk = std::make_unique_for_overwrite<char[]>(kReadChunk);
    while (!reader.refused() && in) {
        in.read(chunk.get(), static_cast<std::streamsize>(kReadChunk));
        // The last read usually falls short and sets the stream's fail state, yet its bytes count:
        // 70,000 bytes arrive as 65,536 and then 4,464, after which the loop ends.
        reader.feed(std::string_view(chunk.get(), static_cast<std::size_t>(in.gcount())));
    }
    // Only bad() means trouble; the fail state is normal at the end of the input.
    if (in.bad()) return "the input could not be read";
    reader.finish();
    return "";
}

}  // namespace

std::string readtafelfile(platform::FileSystem& files, const std::string& path, matching::TafelReader& reader,
                          std::istream* standardinput, FileIdentity* identity) {
    if (path == kStandardInput) {
        if (!standardinput) return "standard input is not at hand";
        if (identity) *identity = {0, 0, true};  // no file on disk has inode 0
        return readstream(*standardinput, reader);
    }
    const auto file = files.openinput(path);
    // Given before the first read, so the caller has it even when reading fails.
    if (identity) *identity = file->identity();
    const auto chunk = std::make_unique_for_overwrite<char[]>(kReadChunk);
    while (!reader.refused()) {
        const auto n = file->read(std::span<char>(chunk.get(), kReadChunk));
        // No value means a failed read and zero the end of the file, so this test must come before
        // n is used. The reader is then left unfinished.
        if (!n) return file->problem();
        if (*n == 0) break;
        reader.feed(std::string_view(chunk.get(), *n));
    }
    reader.finish();
    return {};
}

std::string readwholefile(platform::FileSystem& files, const std::string& path, std::string& bytes) {
    const auto file = files.openinput(path);
    std::optional<std::string> whole = platform::readrest(*file);
    // On failure the caller's old bytes are cleared as well.
    bytes = whole ? std::move(*whole) : std::string();
    return whole ? std::string() : file->problem();
}

Progress::Progress(Streams& io, std::string_view command, std::size_t total)
    : io_(io), command_(command), total_(total), start_(std::chrono::steady_clock::now()), shown_(start_) {}

void Progress::done(std::size_t files) {
    if (!io_.errterminal) return;
    const auto now = std::chrono::steady_clock::now();
    // The first line waits only for the full second, as width_ is still 0. With calls at 0.9, 1.0,
    // 1.1 and 1.2 seconds, those at 1.0 and 1.2 draw.
    if (now - start_ < kProgressAfter || (width_ > 0 && now - shown_ < kProgressEvery)) return;
    shown_ = now;
    const std::string line = command_ + ": " + std::to_string(files) + " of " + std::to_string(total_) + " files";
    // Blanks cover the rest of a longer earlier line. The comparison keeps the unsigned
    // subtraction from wrapping.
    io_.err << '\r' << line << std::string(width_ > line.size() ? width_ - line.size() : 0, ' ') << std::flush;
    width_ = line.size();
}

Progress::~Progress() {
    if (width_ > 0) io_.err << '\r' << std::string(width_, ' ') << '\r' << std::flush;
}

}  // namespace ttafel::commands
