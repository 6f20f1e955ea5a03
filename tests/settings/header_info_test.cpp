#include "settings/header_info.h"

#include <gtest/gtest.h>

#include <string>

#include "database/database_fixture.h"
#include "platform/text.h"
#include "surnames/browse_fixture.h"
#include "test_program.h"

namespace ttafel {
namespace {

using testing::ScreenLog;
using testing::TestProgram;

TEST(HeaderInfo, TypedFieldsAreStoredAtTheirWidthsAndTheBoxesSwapBack) {
    TestProgram t;
    ScreenLog log(t);
    // Enter goes on to the next field: NAME, ADDR1, ADDR2, ADDR3, PHONE.
    t.typekeys(
        {"F4", "Pat Example", "Enter", " 12 Elm", "Enter", "Enter", "Enter", "CtrlEnd", "F1"});
    t.run();
    const auto& h = t.prog.header;
    EXPECT_EQ(h.NAME, fitted("Pat Example", 29));
    EXPECT_EQ(h.ADDR1, fitted(" 12 Elm", 26));  // the leading blank is kept
    EXPECT_EQ(h.PHONE, std::string(13, ' '));
    EXPECT_EQ(h.REM3, std::string(31, ' '));
    EXPECT_EQ(t.textat(15, 50, 11), "Pat Example");
    // While editing the header box is the one worked in.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log.statusline(1), testing::statusof(24, "Change HEADER INFO, then Press F1"));
    EXPECT_EQ(log.pairat(1, 13, 43), 11);
    EXPECT_EQ(log.pairat(1, 24, 79), 11);
    EXPECT_EQ(log.pairat(1, 1, 1), 10);
    // Afterwards the full-screen box is again, with the header box framed in pair 10.
    EXPECT_EQ(t.pairat(1, 1), 11);
    EXPECT_EQ(t.pairat(13, 43), 10);
    EXPECT_EQ(t.pairat(24, 79), 10);
    EXPECT_EQ(t.statusline(), std::string(78, ' '));
}

TEST(HeaderInfo, EscPutsTheStoredValuesBack) {
    TestProgram t;
    t.prog.header.NAME = fitted("Pat Example", 29);
    t.typekeys({"F4", "Someone Else", "Esc"});
    t.run();
    EXPECT_EQ(t.prog.header.NAME, fitted("Pat Example", 29));
    EXPECT_EQ(t.textat(15, 50, 29), fitted("Pat Example", 29));
    EXPECT_EQ(t.pairat(1, 1), 11);
    EXPECT_EQ(t.pairat(13, 43), 10);
}

TEST(HeaderInfo, PhoneTakesOnlyDigitsAndItsSigns) {
    TestProgram t;
    t.typekeys({"F4", "Enter", "Enter", "Enter", "Enter", "(217)555-x0123", "F1"});
    t.run();
    EXPECT_EQ(t.prog.header.PHONE, "(217)555-0123");
    EXPECT_EQ(t.tone.sounds.size(), 1u);
}

}  // namespace
}  // namespace ttafel
