#pragma once
// Files held in memory, by name. The fuzzers run whole sessions on them without
// touching the disk, and tests can look at every byte a session left behind.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace ttafel::platform {

class MemoryFileSystem : public FileSystem {
  public:
    using Bytes = std::vector<std::uint8_t>;

    // Files by name, without trailing blanks. Devices are files under their
    // device names ("LPT1:").
    std::map<std::string, Bytes, std::less<>> files;

    bool exists(std::string_view name) override;
    // Record files see the contents as they were at the open, plus their own writes,
    // which reach `files` at once.
    std::unique_ptr<RecordFile> openrecords(std::string_view name, int reclen,
                                            Access access) override;
    std::unique_ptr<OutputChannel> openoutput(std::string_view name) override;
    std::unique_ptr<InputFile> openinput(std::string_view path) override;
    std::unique_ptr<Replacement> openreplacement(std::string_view path) override;
    std::unique_ptr<OutputChannel> openappend(std::string_view path) override;
    // Files in memory have no identity to know them by.
    FileIdentity identity(std::string_view) override { return {}; }
    // Files in memory lie in no folder.
    FolderListing listfolder(std::string_view) override { return {}; }
    bool samefile(std::string_view output, std::string_view file) override;
};

}  // namespace ttafel::platform
