#include "commands/tafel_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/temp_folder.h"
#include "platform/doubles/fault_injection.h"

namespace ttafel::commands {
namespace {

// The folder search lists each folder through the file system: one that
// cannot be listed is named, and what the others hold is still found.
TEST(TafelFiles, AFolderTheFileSystemCannotListIsNamedAndTheOthersSearched) {
    const testing::TempFolder folder;
    const std::string top = (folder.path / "top").string();
    const std::string first = folder.write("top/a.tt", "");
    const std::string below = folder.write("top/sub/b.tt", "");
    const std::string sub = (folder.path / "top" / "sub").string();
    const std::string unreadable = ": cannot read the directory: Input/output error";
    struct Case {
        int failat;  // 1 lists top, 2 lists top/sub
        std::vector<std::string> paths, problems;
    };
    const Case cases[] = {
        {0, {first, below}, {}},
        {1, {}, {top + unreadable}},
        {2, {first}, {sub + unreadable}},
    };
    platform::PosixFileSystem disk;
    for (const Case& c : cases) {
        platform::FaultyFileSystem files(disk, c.failat);
        const std::vector<std::string> operands{top};
        const TafelFiles found = tafelfiles(files, operands);
        EXPECT_EQ(found.paths, c.paths) << "failing operation " << c.failat;
        EXPECT_EQ(found.problems, c.problems) << "failing operation " << c.failat;
    }
}

}  // namespace
}  // namespace ttafel::commands
