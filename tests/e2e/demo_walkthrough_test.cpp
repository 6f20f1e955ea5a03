// The README's first session on the demo database, key for key: build the
// surname table of every individual, then write the Tiny Tafel file.
#include <gtest/gtest.h>

#include "sessions.h"

namespace ttafel::e2e {
namespace {

using EndToEndDemoTest = SessionTest;

TEST_F(EndToEndDemoTest, TheReadmeWalkthroughMakesATinyTafelFile) {
    // What demo/start does before it starts the program.
    ASSERT_EQ(runprogram({(std::filesystem::path(TTAFEL_SOURCE_DIR) / "demo/prepare").string(), TTAFEL_BINARY_DIR,
                          terminal.dir().string()},
                         terminal.dir()),
              0);
    terminal.start(ttafel());
    ASSERT_TRUE(waitformainscreen(terminal));

    terminal.keys({"F3"});
    reply(10, "Select BASE:  A) Full File  B) Select File  C) Relative File", {"a"});
    reply(17, "Enter Maximum Number of Surnames to Record:", {"Enter"});
    reply(21, "Minimum Interest Level to Record (0-3)", {"0"});
    reply(17, "Enter Minimum Size Surname Group to Record:", {"Enter"});
    reply(22, "Surname Table contains", {"Enter"});
    ASSERT_TRUE(waitformainloop(terminal));

    terminal.keys({"F5"});
    reply(20, "Select Sequence:  1) Surname  2) Soundex", {"1"});
    reply(21, "Minimum Interest Level to Report (0-3)", {"0"});
    reply(17, "Enter Minimum Size Surname Group to Report:", {"Enter"});
    reply(20, "SELECT:  (1)SCREEN  (2)PRINTER  (3)FILE", {"3"});
    reply(32, "END of REPORT...", {"Enter"});
    ASSERT_TRUE(waitformainloop(terminal));

    std::string report = readfile(terminal.dir() / "DEMO.TT");
    EXPECT_TRUE(report.starts_with("\rF Velmora Lineage Suite (DEMO.NAM      )\r\nZ ")) << report.substr(0, 200);
    EXPECT_NE(report.find("\r\nS530 "), std::string::npos) << "SMITH and its Soundex code";
    EXPECT_NE(report.rfind("\r\nW "), std::string::npos);
}

}  // namespace
}  // namespace ttafel::e2e
