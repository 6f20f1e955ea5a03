#include "commands/tafel_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <system_error>

#include "platform/text_forms.h"
#include "platform/descriptors.h"

namespace ttafel::commands {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTafelExtension = ".tt";
constexpr std::size_t kReadChunk = 64 * 1024;
// A run shows progress once it has taken this long, and redraws it this often.
constexpr auto kProgressAfter = std::chrono::seconds(1);
constexpr auto kProgressEvery = std::chrono::milliseconds(200);

bool istafelname(const fs::path& path) {
    const std::string ext = path.extension().string();
    return ext.size() == kTafelExtension.size() &&
           std::equal(ext.begin(), ext.end(), kTafelExtension.begin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

void collectdirectory(const std::string& dir, std::vector<std::string>& files,
                      std::vector<std::string>& problems) {
    std::vector<std::string> found;
    std::error_code ec;
    fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code typeerror;
        if (istafelname(it->path()) && it->is_regular_file(typeerror)) found.push_back(it->path().string());
    }
    if (ec) {
        problems.push_back(printable(dir) + ": cannot read the directory: " + ec.message());
    } else if (found.empty()) {
        problems.push_back(printable(dir) + ": no files ending in .tt");
    }
    std::sort(found.begin(), found.end());
    files.insert(files.end(), found.begin(), found.end());
}

}  // namespace

std::vector<std::string> tafelfiles(std::span<const std::string> operands,
                                    std::vector<std::string>& problems) {
    std::vector<std::string> files;
    for (const std::string& operand : operands) {
        std::error_code ec;
        if (fs::is_directory(operand, ec)) {
            collectdirectory(operand, files, problems);
        } else {
            files.push_back(operand);
        }
    }
    return files;
}

std::string readtafelfile(const std::string& path, matching::TafelReader& reader, FileIdentity* identity) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    if (struct stat s; identity && ::fstat(fd, &s) == 0) *identity = {s.st_dev, s.st_ino, true};
    const auto chunk = std::make_unique_for_overwrite<char[]>(kReadChunk);
    std::string problem;
    while (!reader.refused()) {
        const ssize_t n = ::read(fd, chunk.get(), kReadChunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            problem = errno == EISDIR ? "is a directory" : std::strerror(errno);
            break;
        }
        if (n == 0) break;
        reader.feed(std::string_view(chunk.get(), static_cast<std::size_t>(n)));
    }
    platform::closedescriptor(fd);
    if (problem.empty()) reader.finish();
    return problem;
}

Progress::Progress(Streams& io, std::string_view command, std::size_t total)
    : io_(io), command_(command), total_(total), start_(std::chrono::steady_clock::now()), shown_(start_) {}

void Progress::done(std::size_t files) {
    if (!io_.errterminal) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - start_ < kProgressAfter || (width_ > 0 && now - shown_ < kProgressEvery)) return;
    shown_ = now;
    const std::string line = command_ + ": " + std::to_string(files) + " of " + std::to_string(total_) + " files";
    io_.err << '\r' << line << std::string(width_ > line.size() ? width_ - line.size() : 0, ' ') << std::flush;
    width_ = line.size();
}

Progress::~Progress() {
    if (width_ > 0) io_.err << '\r' << std::string(width_, ' ') << '\r' << std::flush;
}

}  // namespace ttafel::commands
