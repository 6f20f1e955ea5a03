// F1, F2 and F4 as a user meets them: the changes show on the main screen,
// and those of F1 and F2 travel back to the menu in the hand-over block.
#include <gtest/gtest.h>

#include "platform/text.h"
#include "sessions.h"
#include "platform/default_block.h"

namespace ttafel::e2e {
namespace {

using EndToEndSettingsTest = SessionTest;

TEST_F(EndToEndSettingsTest, F1ChangesTheNameFileName) {
    startprogram();
    terminal.keys({"F1"});
    ASSERT_TRUE(waitforstatus(terminal, 24, "Change FILE Names, then Press F1"));
    terminal.type("mytree.nam");
    // Ctrl+End blanks the field from the cursor on, so nothing of the old name can remain behind
    // the ten typed characters; F1 then accepts the form.
    terminal.keys({"C-End", "F1"});
    ASSERT_TRUE(waitformainloop(terminal));

    PaneCapture pane = terminal.capture();
    EXPECT_EQ(pane.textat(6, 19, 14), "MYTREE.NAM    ");
    EXPECT_TRUE(inpair(pane, 14, 8, block, 1)) << "the F1 label is no longer highlighted";

    // Starting from a copy of the block sent, the comparison also catches a change to any field
    // other than the NAME file name.
    HandoverBlock expected = block;
    expected.fname[fnames::kNameFile] = "MYTREE.NAM    ";
    EXPECT_EQ(returntomenu(), expected);
}

TEST_F(EndToEndSettingsTest, EscInF1KeepsTheFileNames) {
    startprogram();
    terminal.keys({"F1"});
    ASSERT_TRUE(waitforstatus(terminal, 24, "Change FILE Names, then Press F1"));
    terminal.type("other");
    // Seeing the typed text first proves that there was an edit for Esc to discard; without this
    // the test could pass with nothing typed.
    ASSERT_TRUE(terminal.waitfor("OTHER"));
    terminal.keys({"Escape"});
    ASSERT_TRUE(waitformainloop(terminal));
    EXPECT_EQ(terminal.capture().textat(6, 19, 14), block.fname[fnames::kNameFile]);
    EXPECT_EQ(returntomenu(), block);
}

TEST_F(EndToEndSettingsTest, F2LoadsAPrinterSetupFromTheSetupTable) {
    // The doubled backslashes put the escapes into the description as text, leaving it to the
    // database tool to turn them into bytes.
    createdatabase(terminal, "files setup=PRINTER.TBL\n"
                             "setup 2 printer=7 width=132 length=88 \"\\x1b@\" \"\\x1bE\" \"\" \"\" \"\\x0c\"\n");
    startprogram();

    // Setup 3 is not in the table: the setup in force stays.
    terminal.keys({"F2"});
    ASSERT_TRUE(waitforstatus(terminal, 20, "Change PRINTER Parameters, then Press F1"));
    terminal.keys({"Tab"});
    terminal.type("3");
    terminal.keys({"F1"});
    ASSERT_TRUE(waitforstatus(terminal, 18, "Table for SETUP 3  has not been initialized..."));
    // Any character will do here: it only dismisses the message, and the blank status line shows
    // that it has.
    terminal.type("x");
    ASSERT_TRUE(waitformainloop(terminal));
    EXPECT_EQ(terminal.capture().textat(6, 70, 1), "1");

    terminal.keys({"F2"});
    ASSERT_TRUE(waitforstatus(terminal, 20, "Change PRINTER Parameters, then Press F1"));
    terminal.keys({"Tab"});
    terminal.type("2");
    terminal.keys({"F1"});
    ASSERT_TRUE(waitformainloop(terminal));
    PaneCapture pane = terminal.capture();
    EXPECT_EQ(pane.textat(6, 70, 1), "2");
    EXPECT_EQ(pane.textat(7, 53, 3), "132");
    // The length is right-aligned in three columns, hence the blank before 88.
    EXPECT_EQ(pane.textat(7, 66, 3), " 88");

    HandoverBlock received = returntomenu();
    // String 0 carries the setup's numbers as one byte each: setup 2, printer 7, width 0x84 = 132
    // and length 0x58 = 88.
    EXPECT_EQ(received.pstring[0], std::string("\x02\x07\x84\x58", 4));
    EXPECT_EQ(received.pstring[1], "\x1b@");
    // The literal is split because E is a hex digit and would otherwise be read as part of the
    // escape.
    EXPECT_EQ(received.pstring[2], "\x1b" "E");
    // Only the first byte is compared, so whatever follows the form feed in this string does not
    // matter.
    EXPECT_EQ(received.pstring[5].substr(0, 1), "\x0c");
    EXPECT_EQ(received.fname, block.fname);
}

TEST_F(EndToEndSettingsTest, EscInF4PutsTheStoredHeaderBack) {
    startprogram();
    terminal.keys({"F4"});
    ASSERT_TRUE(waitforstatus(terminal, 24, "Change HEADER INFO, then Press F1"));
    // The header box is the one worked in: its frame takes pair 11, the full screen's pair 10.
    PaneCapture pane = terminal.capture();
    EXPECT_TRUE(inpair(pane, 13, 43, block, 11));
    EXPECT_TRUE(inpair(pane, 1, 1, block, 10));

    terminal.type("Somebody Else");
    ASSERT_TRUE(terminal.waitfor("NAME:Somebody Else"));
    terminal.keys({"Escape"});
    ASSERT_TRUE(waitformainloop(terminal));
    // A capture is a snapshot, so a fresh one is needed to see the screen after Esc.
    pane = terminal.capture();
    // The label's 5 characters and 29 blanks make up the 34 columns read, so a single leftover
    // letter of the typed name would fail this.
    EXPECT_EQ(pane.textat(15, 45, 34), "NAME:" + std::string(29, ' '));
    // Leaving the form swaps the two frames' pairs back, the reverse of the check made on entering
    // it.
    EXPECT_TRUE(inpair(pane, 13, 43, block, 10));
    EXPECT_TRUE(inpair(pane, 1, 1, block, 11));
}

}  // namespace
}  // namespace ttafel::e2e
