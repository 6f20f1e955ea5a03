/*
 * Checks how a printer setup gets from the setup table on disk into the handover block, and how
 * the printer form changes it. The LoadSetup tests write a table file, set psetup, call loadsetup
 * directly and compare pstring, the status line and the keys left over. The PrinterParams tests
 * queue keys, run the program and compare the block, the printer values and the screen. A table
 * must be written before the load that is to find it, as a missing one leads to a prompt that
 * waits for a key.
 */
#include "settings/printer_setup.h"

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "database/record_layouts.h"
#include "forms/form_tables.h"
#include "platform/doubles/fault_injection.h"
#include "platform/handover_block.h"
#include "test_program.h"

namespace ttafel {
namespace {

using testing::TestProgram;
namespace setup = database::layout::setup;

// A separate string because a hex escape takes in all hex digits that follow it: "\xffCD" would be
// read as one oversized escape.
const std::string kFiller1(1, '\xff');

// One 80-byte record of the printer setup table.
struct SetupEntry {
    std::string tag = "PRINT";
    char printerbyte = 0;
    unsigned char width = 80;
    unsigned char length = 66;
    std::vector<std::string> controls = {"", "", "", "", ""};  // padded with filler bytes
};

// Overwrites ranges of a zero-filled string with replacements of equal length, so the record stays
// kRecordLength bytes long. e.controls must hold at least five strings.
std::string setuprecord(const SetupEntry& e) {
    std::string rec(setup::kRecordLength, '\x00');
    rec.replace(setup::kTag, e.tag.size(), e.tag);
    rec[setup::kPrinterByte] = e.printerbyte;
    rec[setup::kWidth] = static_cast<char>(e.width);
    rec[setup::kLength] = static_cast<char>(e.length);
    for (int i = 0; i < 5; ++i) {
        const setup::Slot slot = setup::kControlStrings[i];
        std::string bytes = e.controls[i];
        // Pads a short string and would cut a long one, so a slot cannot spill into its neighbour:
        // "\x1bM" in a six-byte slot gets four filler bytes.
        bytes.resize(slot.length, '\xff');
        rec.replace(slot.offset, slot.length, bytes);
    }
    return rec;
}

// Writes a setup table holding `setups` (by setup number); records 1 and 2 and
// setups not given are blank records of the suite's own use.
void writesetuptable(const std::string& path, const std::map<int, SetupEntry>& setups,
                     int lastsetup = 9) {
    // Opening truncates an earlier table; the destructor closes the file on return, before the
    // code under test opens it.
    std::ofstream out(path, std::ios::binary);
    for (int record = 1; record <= lastsetup + 2; ++record) {
        // Setup n sits in record n + 2, so setup 5 is record 7. A setup above lastsetup is left
        // out even when the map holds it, which gives a table that ends too early.
        auto it = setups.find(record - 2);
        out << (it != setups.end() ? setuprecord(it->second)
                                   : std::string(setup::kRecordLength, ' '));
    }
}

std::string tablepath(const TestProgram& t) {
    return t.path(platform::trimname(t.prog.block.fname[fnames::kSetupTable]));
}

TEST(LoadSetup, TakesTheRecordTwoPastTheSetupNumber) {
    TestProgram t;
    SetupEntry five;
    five.printerbyte = 7;
    five.width = 132;
    five.length = 72;
    // "\x1b" and "E" stay separate literals because E is a hex digit and would be taken into the
    // escape; M and @ are not.
    five.controls = {"\x1b@\x1b\x0f", "\x1bM", "\r\n", "\f",
                     "\x1b"
                     "E"};
    writesetuptable(tablepath(t), {{4, SetupEntry{}}, {5, five}});
    t.prog.printer.psetup = 5;

    settings::loadsetup(t.prog, t.prog.block);

    const auto& ps = t.prog.block.pstring;
    // Setup number, printer byte, width and length, one byte each: 5, 7, 132 (0x84) and 72 (0x48).
    EXPECT_EQ(ps[0], std::string("\x05\x07\x84\x48", 4));
    EXPECT_EQ(ps[1], "\x1b@\x1b\x0f");
    EXPECT_EQ(ps[2], "\x1bM");
    EXPECT_EQ(ps[3], "\r\n");
    EXPECT_EQ(ps[4], "\f");
    EXPECT_EQ(ps[5],
              "\x1b"
              "E" +
                  std::string(4, '\xff'));  // string 5 keeps its filler
    EXPECT_EQ(t.tone.sounds.size(), 0u);
}

TEST(LoadSetup, ControlStringsEndAtTheirFirstFillerByteExceptTheLast) {
    struct Case {
        const char* what;
        std::vector<std::string> slots;  // raw slot contents, padded with filler
        std::vector<std::string> expected;
    };
    const std::string six(6, '\xff');
    // Filler after "AB" hides "CD", whereas the fifth slot comes back whole: q, filler, r and
    // three padding bytes make its six. Full slots hold no filler to stop at, so the slot length
    // ends them.
    const Case cases[] = {
        {"all filler", {"", "", "", "", ""}, {"", "", "", "", six}},
        {"filler in the middle",
         {"AB" + kFiller1 + "CD", "x" + kFiller1 + "yz", "", "", "q" + kFiller1 + "r"},
         {"AB", "x", "", "", "q" + kFiller1 + "r" + std::string(3, '\xff')}},
        {"full slots",
         {"0123456789", "abcdef", "ghijkl", "mnopqr", "stuvwx"},
         {"0123456789", "abcdef", "ghijkl", "mnopqr", "stuvwx"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestProgram t;
        SetupEntry entry;
        entry.controls = c.slots;
        writesetuptable(tablepath(t), {{2, entry}});
        t.prog.printer.psetup = 2;
        settings::loadsetup(t.prog, t.prog.block);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(t.prog.block.pstring[i + 1], c.expected[i]) << i;
    }
}

TEST(LoadSetup, SetupWithoutTheTagIsReportedAndChangesNothing) {
    for (bool pastend : {false, true}) {
        SCOPED_TRACE(pastend ? "record beyond the table" : "record without the tag");
        TestProgram t;
        SetupEntry untagged;
        // The tag check heeds case, so lower case is enough to make it fail.
        untagged.tag = "print";
        // With lastsetup 2 the table has four records and setup 3 would be the fifth, so the entry
        // is not written and the read goes past the end.
        writesetuptable(tablepath(t), {{3, untagged}}, pastend ? 2 : 9);
        const HandoverBlock before = t.prog.block;
        std::string shown;
        int shownpair = 0;
        // The message is gone once loadsetup returns, so it is captured while the keyboard waits
        // for the key that dismisses it.
        t.keyboard.onwait = [&] {
            shown = t.statusline();
            shownpair = t.pairat(25, 18);
        };
        t.typekeys({"x"});
        t.prog.printer.psetup = 3;

        settings::loadsetup(t.prog, t.prog.block);

        // 17 blanks, 46 characters and 15 blanks fill the 78 columns; the text starts at column
        // 18, where the pair was sampled.
        EXPECT_EQ(shown, std::string(17, ' ') + "Table for SETUP 3  has not been initialized..." +
                             std::string(15, ' '));
        EXPECT_EQ(shownpair, 1);
        EXPECT_EQ(t.statusline(), std::string(78, ' '));
        EXPECT_EQ(t.prog.block, before);
        EXPECT_EQ(t.keyboard.pending(), 0u);
    }
}

TEST(LoadSetup, MissingTableAsksForTheDisketteInTheColoursInForceUntilEsc) {
    TestProgram t;
    const HandoverBlock before = t.prog.block;
    std::vector<std::string> prompts;
    t.keyboard.onwait = [&] { prompts.push_back(t.statusline()); };
    // x and Enter each cause another attempt and another prompt, Esc answers the third, and z must
    // stay unread.
    t.typekeys({"x", "Enter", "Esc", "z"});
    t.prog.printer.psetup = 4;
    forms::colorpair(t.prog, 9);  // the colours of the setup field just read

    settings::loadsetup(t.prog, t.prog.block);

    const std::string prompt = std::string(12, ' ') +
                               "Place diskette with PRINTER.TBL    in default drive..." +
                               std::string(12, ' ');
    EXPECT_EQ(prompts, std::vector<std::string>(3, prompt));
    EXPECT_EQ(t.pairat(25, 13), 9);
    EXPECT_EQ(t.pairat(25, 1), 9);  // cleared in the same colours
    EXPECT_EQ(t.statusline(), std::string(78, ' '));
    EXPECT_EQ(t.prog.block, before);
    EXPECT_EQ(t.keyboard.pending(), 1u);  // Esc gave up; the last key is left
}

TEST(LoadSetup, AnyKeyButEscTriesAgainAndLoadsOnceTheTableIsThere) {
    TestProgram t;
    SetupEntry six;
    six.width = 96;
    int waits = 0;
    t.keyboard.onwait = [&] {
        // The table appears during the second wait: the attempt after x still fails and the one
        // after y succeeds. Written at the first wait, it would leave y unused.
        if (++waits == 2) writesetuptable(tablepath(t), {{6, six}});
    };
    t.typekeys({"x", "y"});
    t.prog.printer.psetup = 6;

    settings::loadsetup(t.prog, t.prog.block);

    EXPECT_EQ(waits, 2);
    EXPECT_EQ(t.prog.block.pstring[0][0], 6);
    EXPECT_EQ(static_cast<unsigned char>(t.prog.block.pstring[0][2]), 96);
    EXPECT_EQ(t.statusline(), std::string(78, ' '));
}

TEST(LoadSetup, RetriesTheStepThatFailedAfterTheDiskPrompt) {
    // Operations on the table: 1 the existence check, 2 the open, 3 the read,
    // 4 the closing, whose failure no longer matters.
    for (int failat = 1; failat <= 4; ++failat) {
        SCOPED_TRACE(failat);
        TestProgram t;
        SetupEntry two;
        two.length = 11;
        writesetuptable(tablepath(t), {{2, two}});
        platform::FaultyFileSystem faulty(t.files, failat);
        // A second program takes its files from the faulty layer but shares t's keyboard, so the
        // wait hook still counts its prompts.
        Program prog(Services{t.keyboard, t.tone, t.clock, faulty, t.handoff}, t.prog.block);
        int prompts = 0;
        t.keyboard.onwait = [&] { ++prompts; };
        t.typekeys({"x"});
        prog.printer.psetup = 2;

        settings::loadsetup(prog, prog.block);

        // Failures 1 to 3 cost one prompt each, and the single x is enough because the repeated
        // step goes through. By the close the record has been read.
        EXPECT_EQ(prompts, failat < 4 ? 1 : 0);
        EXPECT_EQ(prog.block.pstring[0][3], 11);
    }
}

int packedbyte(const TestProgram& t, int index) {
    // Plain char may be signed, which would turn a stored 132 into -124.
    return static_cast<unsigned char>(t.prog.block.pstring[0][index]);
}

// The default block has setup 1 with width 80 and length 66 in force.
TEST(PrinterParams, AWidthOrLengthIsStoredAsOneByteOnlyWhenPositiveAndChanged) {
    struct Case {
        int tabs;  // from pdest: 2 to the width, 3 to the length
        const char* typed;
        int byte;
        int stored;
        const char* shown;
    };
    // The test for a positive value applies to the typed number, not to the byte: 300 is stored as
    // 300 - 256 = 44, and 256 is accepted though it becomes 0. 8.6 rounds to 9, while 0, -5 and an
    // empty field keep 80.
    const Case cases[] = {
        {2, "300", pstring0::kWidth, 44, " 44"}, {2, "132", pstring0::kWidth, 132, "132"},
        {2, "0", pstring0::kWidth, 80, " 80"},   {2, "-5", pstring0::kWidth, 80, " 80"},
        {2, "", pstring0::kWidth, 80, " 80"},    {2, "8.6", pstring0::kWidth, 9, "  9"},
        {3, "256", pstring0::kLength, 0, "  0"}, {3, "72", pstring0::kLength, 72, " 72"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TestProgram t;
        t.typekeys({"F2"});
        for (int i = 0; i < c.tabs; ++i) t.typekeys({"Tab"});
        t.typekeys({"CtrlEnd", c.typed, "F1"});
        t.run();
        EXPECT_EQ(packedbyte(t, c.byte), c.stored);
        const int row = 7, col = c.byte == pstring0::kWidth ? 53 : 66;
        EXPECT_EQ(t.textat(row, col, 3), c.shown);
        // The working value must follow the byte, not the typed number: after 300 both are 44.
        EXPECT_EQ(c.byte == pstring0::kWidth ? t.prog.printer.fwidth : t.prog.printer.flength,
                  c.stored);
    }
}

// A typed width wins over the loaded one, 100 against the table's 132, while the untouched length
// becomes 72 in both cases.
TEST(PrinterParams, ANewSetupBringsItsWidthAndLengthUnlessOneIsTyped) {
    struct Case {
        const char* what;
        std::initializer_list<std::string_view> keys;
        int width;
    };
    // Typing the one-column setup number moves the cursor on to the width.
    const Case cases[] = {
        {"width untouched", {"F2", "Tab", "5", "F1"}, 132},
        {"width typed", {"F2", "Tab", "5", "CtrlEnd", "100", "F1"}, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestProgram t;
        SetupEntry five;
        five.width = 132;
        five.length = 72;
        five.controls = {"\x1b@", "", "\r\n", "\f", ""};
        writesetuptable(tablepath(t), {{5, five}});
        t.typekeys(c.keys);
        t.run();
        EXPECT_EQ(t.prog.printer.psetup, 5);
        EXPECT_EQ(t.prog.printer.fwidth, c.width);
        EXPECT_EQ(t.prog.printer.flength, 72);
        EXPECT_EQ(packedbyte(t, pstring0::kSetup), 5);
        EXPECT_EQ(packedbyte(t, pstring0::kWidth), c.width);
        EXPECT_EQ(t.prog.block.pstring[1], "\x1b@");
        EXPECT_EQ(t.textat(6, 70, 1), "5");
        EXPECT_EQ(t.textat(7, 53, 3), std::to_string(c.width));
    }
}

TEST(PrinterParams, NoSetupIsLoadedForZeroOrTheSetupInForce) {
    // No table exists: an attempt to load would ask for its diskette.
    for (const char* typed : {"0", "1", " ", "-"}) {
        SCOPED_TRACE(typed);
        TestProgram t;
        const HandoverBlock before = t.prog.block;
        int waits = 0;
        t.keyboard.onwait = [&] { ++waits; };
        // Setup 1 is already in force; a blank and a lone minus sign hold no number and act like
        // 0.
        t.typekeys({"F2", "Tab", typed, "F1"});
        t.run();
        EXPECT_EQ(waits, 4);  // the keys typed, no prompt among them
        EXPECT_EQ(t.prog.block, before);
        EXPECT_EQ(t.prog.printer.psetup, 1);
        EXPECT_EQ(t.textat(6, 70, 1), "1");
    }
}

TEST(PrinterParams, EscAtTheDiskPromptKeepsTheSetupInForce) {
    TestProgram t;
    const HandoverBlock before = t.prog.block;
    int promptpair = 0;
    std::string prompt;
    t.keyboard.onwait = [&] {
        // The hook also fires at the waits for the form's keys, which must not overwrite the
        // captured prompt.
        if (t.statusline().find("Place diskette") == std::string::npos) return;
        prompt = t.statusline();
        promptpair = t.pairat(25, 13);
    };
    t.typekeys({"F2", "Tab", "4", "F1", "Esc"});
    t.run();
    EXPECT_EQ(prompt.substr(12, 54), "Place diskette with PRINTER.TBL    in default drive...");
    EXPECT_EQ(promptpair, 9);  // the colours of the setup field just read
    EXPECT_EQ(t.prog.block, before);
    EXPECT_EQ(t.prog.printer.psetup, 1);
    EXPECT_EQ(t.textat(6, 70, 1), "1");
    EXPECT_EQ(t.statusline(), std::string(78, ' '));
}

TEST(PrinterParams, DestinationMarginAndOffsetAreTaken) {
    // The destination is typed in lower case and expected in upper case, and the offset 2.6 rounds
    // to 3. The width is passed over with Tab and must stay 80.
    TestProgram t;
    // Typing the fifth character of the destination moves on to the setup number.
    t.typekeys({"F2", "com2:", "Tab", "Tab", "Tab", "CtrlEnd", "7", "Tab", "CtrlEnd", "2.6", "F1"});
    t.run();
    EXPECT_EQ(t.prog.block.fname[fnames::kPrinterDest], "COM2:");
    EXPECT_EQ(t.prog.printer.fmargin, 7);
    EXPECT_EQ(t.prog.printer.foffset, 3);
    EXPECT_EQ(t.textat(8, 53, 2), " 7");
    EXPECT_EQ(t.textat(8, 66, 3), "  3");
    EXPECT_EQ(t.prog.printer.fwidth, 80);
}

TEST(PrinterParams, EscStoresNothingAndShowsTheStoredValuesAgain) {
    TestProgram t;
    const HandoverBlock before = t.prog.block;
    // Destination, setup number and width each move on when full, so three changed fields are
    // pending when Esc comes.
    t.typekeys({"F2", "xxxxx", "9", "999", "Esc"});
    t.run();
    EXPECT_EQ(t.prog.block, before);
    EXPECT_EQ(t.textat(6, 54, 5), "LPT1:");
    EXPECT_EQ(t.textat(6, 70, 1), "1");
    EXPECT_EQ(t.textat(7, 53, 3), " 80");
}

TEST(PrinterParams, TheLoadedSetupReachesVelmenu) {
    TestProgram t;
    SetupEntry three;
    // controls[i] ends up in pstring[i + 1], so the second entry is string 2 and the last is
    // string 5.
    three.controls = {
        "\x1b"
        "E",
        "\x1b"
        "G",
        "\r\n", "\f",
        "\x1b"
        "F"};
    writesetuptable(tablepath(t), {{3, three}});
    t.typekeys({"F2", "Tab", "3", "F1", "F9"});
    t.run();
    ASSERT_EQ(t.handoff.starts.size(), 1u);
    // Parses what the started program was given instead of looking at t.prog.block. The
    // alternative is asserted first because std::get throws on the wrong one.
    auto handed = parseblock(t.handoff.starts[0].block);
    ASSERT_TRUE(std::holds_alternative<HandoverBlock>(handed));
    const HandoverBlock& b = std::get<HandoverBlock>(handed);
    EXPECT_EQ(b.pstring[0][pstring0::kSetup], 3);
    EXPECT_EQ(b.pstring[2],
              "\x1b"
              "G");
    // The fifth string travels with its filler, so 0xff bytes must survive the formatting and
    // parsing of the block.
    EXPECT_EQ(b.pstring[5],
              "\x1b"
              "F" +
                  std::string(4, '\xff'));
    EXPECT_EQ(b, t.prog.block);
}

}  // namespace
}  // namespace ttafel
