// The headless report under every failure of the disk: what it says comes
// back from the routine that failed, naming the file it concerns.
#include "commands/headless_report.h"

#include <gtest/gtest.h>

#include <string>

#include "database/database_fixture.h"
#include "platform/doubles/fault_injection.h"
#include "test_program.h"

namespace ttafel::commands {
namespace {

TEST(HeadlessReport, EachFailedOpenOrReadNamesItsFile) {
    testing::TestProgram t;
    testing::writemodel(t, testing::demomodel());
    const ReportRequest request;
    platform::FaultyFileSystem counting(t.files, 0);
    ASSERT_TRUE(writeheadless(counting, t.prog.block, request, {}, "21 Dec 1993").ok);
    int failures = 0;
    for (std::int64_t k = 1; k <= counting.operations(); ++k) {
        const std::string what = counting.log()[static_cast<std::size_t>(k - 1)];
        SCOPED_TRACE(what);
        platform::FaultyFileSystem faulty(t.files, k);
        const ReportOutcome outcome = writeheadless(faulty, t.prog.block, request, {}, "21 Dec 1993");
        if (outcome.ok) continue;  // a failed close of a file only read changes nothing
        ++failures;
        EXPECT_EQ(outcome.file, what.substr(what.find(' ') + 1));
        // A failed read of a header is a file that cannot be opened.
        const bool read = what.starts_with("read ");
        EXPECT_TRUE(outcome.problem == "cannot be opened" || (read && outcome.problem == "cannot be read"))
            << outcome.problem;
    }
    EXPECT_GT(failures, 0);
}

}  // namespace
}  // namespace ttafel::commands
