#include "import_memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string_view>
#include <vector>

#include "commands/arguments.h"
#include "gedcom_command.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/threads.h"

namespace ttafel::bench {

namespace {

// Every mapping of a file made resident, read-only as it is: what the import
// touches of them later no longer adds to the resident set.
void makefilesresident() {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        std::istringstream fields(line);
        std::string range, perms, offset, device;
        unsigned long inode = 0;
        fields >> range >> perms >> offset >> device >> inode;
        if (inode == 0 || perms.empty() || perms[0] != 'r') continue;
        const std::size_t dash = range.find('-');
        const std::uintptr_t start = std::stoul(range.substr(0, dash), nullptr, 16);
        const std::uintptr_t end = std::stoul(range.substr(dash + 1), nullptr, 16);
        madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_READ);
    }
}

// A figure of /proc/self/status in KB ("VmHWM:"), or -1.
long statuskb(std::string_view field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (!line.starts_with(field)) continue;
        return std::stol(line.substr(field.size()));
    }
    return -1;
}

}  // namespace

std::optional<long> importanonymouskb(const std::string& gedcom, const std::string& dir) {
    makefilesresident();
    // The high-water mark starts again from the resident set of now.
    std::ofstream clear("/proc/self/clear_refs");
    if (!(clear << "5" << std::flush)) return std::nullopt;
    const long before = statuskb("VmRSS:");
    std::ostream discarded(nullptr);  // what the import prints is not the benchmark's
    const std::vector<std::string> args{gedcom, "--dir", dir, "--married-names"};
    commands::Streams io{discarded, discarded, false};
    platform::PosixFileSystem files;
    const platform::Environment environment;
    // The threads velmora-db has.
    platform::ThreadBudget threads(platform::ThreadBudget::sparethreads());
    commands::System system{files, environment, &threads};
    const int status = dbtool::importcommand(args, io, system);
    const long peak = statuskb("VmHWM:");
    if (status != 0 || before < 0 || peak < 0) return std::nullopt;
    return peak - before;
}

}  // namespace ttafel::bench
