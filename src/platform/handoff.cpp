#include "platform/handoff.h"

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "platform/files.h"

namespace ttafel::platform {

std::string blockpath(const Environment& environment) {
    const auto given = environment.value("VELMORA_BLOCK");
    return given && !given->empty() ? std::string(*given) : std::string("velmora.blk");
}

namespace {

std::string ownexecutabledir() {
    char buf[PATH_MAX];
    // readlink adds no terminating zero, so the string is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    std::string path(buf, static_cast<size_t>(n));
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string lowercase(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return out;
}

}  // namespace

std::string programpath(std::string_view program, const Environment& environment) {
    // The suite names its programs in capitals (VELMENU); on Linux they are lower case.
    std::string name = lowercase(program);
    const auto given = environment.value("VELMORA_BIN");
    std::string dir = given && !given->empty() ? std::string(*given) : ownexecutabledir();
    if (!dir.empty()) {
        std::string candidate = dir + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return name;  // left to execvp's PATH search
}

bool writefileatomically(const std::string& path, std::string_view contents) {
    PosixFileSystem disk(DeviceTable{});
    const auto file = disk.openreplacement(path);
    return file->write(contents) && file->commit();
}

bool ExecHandoff::start(std::string_view program, std::string_view block) {
    std::string path = programpath(program, environment_);
    if (path.find('/') != std::string::npos && access(path.c_str(), X_OK) != 0) return false;
    if (!writefileatomically(blockpath(environment_), block)) return false;
    if (suspend_) suspend_();
    std::string name = lowercase(program);
    char* argv[] = {name.data(), nullptr};
    execvp(path.c_str(), argv);
    if (resume_) resume_();
    return false;  // exec failed: the caller shows its prompt and may retry
}

}  // namespace ttafel::platform
