/*
 * Checks that a hand-over block survives the way to text and back, and that damaged text is
 * refused with a line number and a reason. The formatted default block is the good text, and the
 * failing cases cut it, swap one of its lines or add to it, so their expected line numbers rest on
 * its layout of one header line and nine value lines. A second block with awkward bytes and
 * lengths covers what the default values leave out. The last test takes the same blocks through a
 * real file in a temporary folder.
 */
#include "platform/handover_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "commands/temp_folder.h"
#include "platform/default_block.h"

namespace ttafel {
namespace {

// Starts from the default block, so what isn't set here keeps a valid value. The additions make
// some arrays longer than the default ones, which the text form has to carry as well.
HandoverBlock unusualblock() {
    HandoverBlock b = defaultblock();
    b.spareint = -12345;
    b.fname[fnames::kNameFile] = "MY TREE.NAM";           // width 11, inner blank
    b.fname[fnames::kMiscFile] = std::string(20, 'M');    // wider than its field
    b.fname.push_back("EXTRA \"quoted\" \\ name");         // index 16, quote and backslash
    // The length is passed because the text holds zero bytes: without it the string would end
    // after its first two bytes.
    b.pstring[0] = std::string("\x05\xff\x00\x42\x00", 5);  // bytes 0 and 255
    b.pstring[5] = std::string("\x1b\xff\xff\xff\xff\xff", 6);
    // An empty string, a single zero byte and trailing blanks are three values that a careless
    // text form would lose or merge.
    b.sparearr = {"", std::string(1, '\0'), "\x7f\x80 tail  "};
    b.fgcolor.push_back(31);
    return b;
}

TEST(HandoverBlock, RoundTripsEveryValueByteForByte) {
    for (const HandoverBlock& original : {defaultblock(), unusualblock()}) {
        std::string text = formatblock(original);
        auto parsed = parseblock(text);
        // The assertion ends the test on a failed parse, so the std::get below can't throw. The
        // error's message is fetched only when the assertion fails.
        ASSERT_TRUE(std::holds_alternative<HandoverBlock>(parsed))
            << std::get<BlockError>(parsed).message;
        EXPECT_EQ(std::get<HandoverBlock>(parsed), original);
        // Formatting the parsed block again must give the same text, so a difference in spelling
        // shows even where the values agree.
        EXPECT_EQ(formatblock(std::get<HandoverBlock>(parsed)), text);
    }
}

TEST(HandoverBlock, EmptyBlockNeedsNoArrays) {
    HandoverBlock empty;
    auto parsed = parseblock(formatblock(empty));
    ASSERT_TRUE(std::holds_alternative<HandoverBlock>(parsed));
    EXPECT_EQ(std::get<HandoverBlock>(parsed).tonefreq, 0);
}

TEST(HandoverBlock, MalformedBlocksAreRefusedWithLineAndReason) {
    const std::string good = formatblock(defaultblock());
    auto replaceline = [&](int lineno, const std::string& with) {
        std::string text = good;
        size_t start = 0;
        for (int i = 1; i < lineno; ++i) start = text.find('\n', start) + 1;
        size_t end = text.find('\n', start);
        return text.replace(start, end - start, with);
    };
    struct Case {
        std::string text;
        int line;
        const char* words;
    };
    const Case cases[] = {
        {"", 1, "does not start"},
        {"VELMORA HAND-OVER BLOCK 2\n", 1, "does not start"},
        {good.substr(0, good.find("fname")), 0, "needs all 9"},
        {replaceline(2, "tonefreq 70000"), 2, "16 bits"},
        {replaceline(2, "tonefreq loud"), 2, "not a whole number"},
        {replaceline(3, "tonefreq 800"), 3, "must be tonedur"},
        {replaceline(3, "tonedur 2 3"), 3, "only one value"},
        {replaceline(5, "framechars \"\\xc9\\xcd"), 5, "closing quote"},
        {replaceline(5, "framechars \"\\xq9\""), 5, "two hex digits"},
        {replaceline(5, "framechars \"++++\""), 5, "8 characters"},
        {replaceline(6, "fgcolor 7 7 7"), 0, "fgcolor has 3"},
        {replaceline(9, "fname \"LPT1:\""), 0, "fname has 1"},
        {replaceline(8, "pstring \"\\x01\" \"\" \"\" \"\" \"\" \"\""), 8, "at least 4 bytes"},
        {good + "more\n", 11, "after the last value"},
    };
    for (const auto& c : cases) {
        auto parsed = parseblock(c.text);
        ASSERT_TRUE(std::holds_alternative<BlockError>(parsed)) << c.words;
        const auto& err = std::get<BlockError>(parsed);
        EXPECT_EQ(err.line, c.line) << c.words;
        EXPECT_NE(err.message.find(c.words), std::string::npos) << err.message;
    }
}

// A damaged value reaches the terminal in the message: only a short part of
// it, every byte outside printable ASCII written as \xNN.
TEST(HandoverBlock, DamagedValuesAreQuotedShortAndPrintable) {
    const std::string good = formatblock(defaultblock());
    // The two parts leave out just the spareint line, which stands directly before framechars;
    // each case puts its own line in the gap.
    const std::string afterspareint = good.substr(good.find("framechars"));
    const std::string beforespareint = good.substr(0, good.find("spareint"));
    struct Case {
        std::string line;  // in place of the spareint line
        std::string shown;
    };
    // The zero byte is added as a string of its own, since a literal would end there and "\x0034"
    // would read as one long escape. The values of 8 << 20 characters, 8388608, must come out as
    // their first 24 and three dots.
    const Case cases[] = {
        {"spareint \x1b]0;PWNED\x07\x1b[2J",
         "\"\\x1b]0;PWNED\\x07\\x1b[2J\" is not a whole number"},
        {"spareint 12" + std::string(1, '\0') + "34", "\"12\\x0034\" is not a whole number"},
        {"spareint " + std::string(8 << 20, '7'),
         "\"" + std::string(24, '7') + "\"... is not a whole number"},
        {std::string(8 << 20, 'x'), "found \"" + std::string(24, 'x') + "\"..."},
        {"spare\rint 0", "found \"spare\\x0dint\""},
    };
    for (const auto& c : cases) {
        auto parsed = parseblock(beforespareint + c.line + "\n" + afterspareint);
        ASSERT_TRUE(std::holds_alternative<BlockError>(parsed)) << c.shown;
        const std::string& message = std::get<BlockError>(parsed).message;
        // On failure only this start is printed, so a message that was not shortened can't flood
        // the test's output.
        const std::string start = message.substr(0, 100);
        EXPECT_NE(message.find(c.shown), std::string::npos) << start;
        EXPECT_LT(message.size(), 100u) << start;
        EXPECT_TRUE(std::all_of(message.begin(), message.end(),
                                [](unsigned char ch) { return ch >= 32 && ch < 127; }))
            << start;
    }
}

TEST(BlockFile, ReadsWhatWasWrittenTellsAMissingFileAndNamesTheDamage) {
    const testing::TempFolder dir;
    const std::string path = (dir.path / "velmora.blk").string();
    platform::PosixFileSystem files;

    // Has to come before the write: the folder is new, so the file doesn't exist yet, and that is
    // told apart from a failed read.
    EXPECT_EQ(readblockfile(files, path).status, BlockFile::Status::kMissing);

    ASSERT_TRUE(writeblockfile(path, unusualblock()));
    const BlockFile read = readblockfile(files, path);
    ASSERT_EQ(read.status, BlockFile::Status::kRead) << read.problem;
    EXPECT_EQ(read.block, unusualblock());

    // A correct header with no values after it: the file can be read but not used. The unnamed
    // stream closes at the end of the statement, so the text is in the file before the next read.
    std::ofstream(path, std::ios::trunc) << "VELMORA HAND-OVER BLOCK 1\n";
    const BlockFile damaged = readblockfile(files, path);
    EXPECT_EQ(damaged.status, BlockFile::Status::kFailed);
    // rfind from position 0 can match only at the start, so this tests the beginning of the
    // message and leaves the rest open.
    EXPECT_EQ(damaged.problem.rfind("the hand-over block " + path + " is damaged", 0), 0u)
        << damaged.problem;
}

}  // namespace
}  // namespace ttafel
