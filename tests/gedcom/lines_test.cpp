#include "gedcom/lines.h"

#include <gtest/gtest.h>

#include <sstream>

namespace ttafel::gedcom {
namespace {

// A line with its own copies of its texts, which outlive the reader's.
struct KeptLine {
    int number = 0, level = 0;
    std::string xref, tag, value;
    int end = 0;
};

// Every line of a file held in memory, records one after another, with `end`
// counting within the whole vector: the records as the reader gives them.
struct GedcomLines {
    std::vector<KeptLine> lines;
    GedcomReading reading;
};

GedcomLines readgedcomlines(std::string_view file, bool stoponmalformed) {
    std::istringstream in{std::string(file)};
    GedcomReader reader(in, stoponmalformed);
    GedcomLines result;
    std::vector<GedcomLine> record;
    while (reader.nextrecord(record)) {
        const int offset = static_cast<int>(result.lines.size());
        for (const GedcomLine& line : record) {
            result.lines.push_back({line.number, line.level, std::string(line.xref), std::string(line.tag),
                                    std::string(line.value), line.end + offset});
        }
    }
    result.reading = reader.reading();
    return result;
}

TEST(GedcomLines, ReadsLevelsCrossReferencesTagsAndContinuedValues) {
    // Mixed line ends, an indented line, a lower-case tag, CONT and CONC, and
    // a line break inside a value as some programs write it.
    std::string file =
        "0 HEAD\r\n"
        "1 CHAR UTF-8\r"
        "0 @I1@ INDI\n"
        "  1 name John /Smith/\r\n"
        "1 NOTE first\r\n"
        "2 CONC  half\r\n"
        "2 CONT second\r\n"
        "third line\r\n"
        "1 BIRT\r\n"
        "2 DATE 1850\r\n"
        "0 TRLR\r\n"
        "0 @I2@ INDI\r\n";  // after the trailer: not read
    GedcomLines g = readgedcomlines(file, false);
    ASSERT_TRUE(g.reading.fatal.empty());
    EXPECT_TRUE(g.reading.complete);
    ASSERT_EQ(g.lines.size(), 7u);
    const KeptLine& indi = g.lines[2];
    EXPECT_EQ(indi.number, 3);
    EXPECT_EQ(indi.xref, "I1");
    EXPECT_EQ(indi.tag, "INDI");
    EXPECT_EQ(indi.end, 7);
    EXPECT_EQ(g.lines[3].tag, "NAME");
    EXPECT_EQ(g.lines[3].number, 4);
    EXPECT_EQ(g.lines[3].value, "John /Smith/");
    EXPECT_EQ(g.lines[4].value, "first half\nsecond\nthird line");
    EXPECT_EQ(g.lines[5].tag, "BIRT");
    EXPECT_EQ(g.lines[5].number, 9);
    EXPECT_EQ(g.lines[5].end, 7);
    EXPECT_EQ(g.lines[6].value, "1850");
    ASSERT_EQ(g.reading.joined.size(), 1u);
    EXPECT_EQ(g.reading.joined[0].line, 8);
    EXPECT_TRUE(g.reading.skipped.empty());
}

struct MalformedCase {
    const char* line;
    const char* reason;
};

TEST(GedcomLines, MalformedLinesAreSkippedWithTheirSubLinesAndCounted) {
    const MalformedCase cases[] = {
        {"1 @I9 NAME x", "unclosed cross-reference"},
        {"1", "no tag after the level number"},
        {"1NAME x", "no blank after the level number"},
        {"1 @I9@", "no tag after the cross-reference"},
        {"1 N.ME x", "tag followed by '.'"},
        {"3 NAME x", "level 3 after a line of level 1"},
    };
    for (const auto& c : cases) {
        std::string file = std::string("0 HEAD\n0 @I1@ INDI\n1 SEX M\n") + c.line +
                           "\n4 DATE x\n5 NOTE y\n1 SEX F\n0 TRLR\n";
        GedcomLines g = readgedcomlines(file, false);
        ASSERT_EQ(g.reading.skipped.size(), 1u) << c.line;
        EXPECT_EQ(g.reading.skipped[0].line, 4) << c.line;
        EXPECT_EQ(g.reading.skipped[0].text, c.reason) << c.line;
        EXPECT_EQ(g.reading.skippedlines, 3) << c.line;
        ASSERT_EQ(g.lines.size(), 4u) << c.line;
        EXPECT_EQ(g.lines[3].value, "F") << c.line;
        EXPECT_EQ(g.lines[1].end, 4) << c.line;
        EXPECT_FALSE(g.reading.stopped);

        GedcomLines stopped = readgedcomlines(file, true);
        EXPECT_TRUE(stopped.reading.stopped) << c.line;
        ASSERT_EQ(stopped.reading.skipped.size(), 1u);
        EXPECT_EQ(stopped.reading.skipped[0].line, 4);
    }

    GedcomLines g = readgedcomlines("0 HEAD\n12345 NAME x\n0 TRLR\n", false);
    ASSERT_EQ(g.reading.skipped.size(), 1u);
    EXPECT_EQ(g.reading.skipped[0].text, "level number too long");
}

TEST(GedcomLines, FilesThatAreNotGedcomOrAreCutShort) {
    EXPECT_FALSE(readgedcomlines("hello\n0 HEAD\n", false).reading.fatal.empty());
    EXPECT_FALSE(readgedcomlines("1 HEAD\n", false).reading.fatal.empty());
    EXPECT_FALSE(readgedcomlines("0 HEADER\n", false).reading.fatal.empty());
    EXPECT_FALSE(readgedcomlines("", false).reading.fatal.empty());

    GedcomLines cut = readgedcomlines("0 HEAD\n0 @I1@ INDI\n1 NAME A /B/", false);
    EXPECT_TRUE(cut.reading.fatal.empty());
    EXPECT_FALSE(cut.reading.complete);
    EXPECT_EQ(cut.lines.size(), 3u);

    GedcomLines padded = readgedcomlines("0 HEAD\r\n0 TRLR\r\n\x1A\x1A", false);
    EXPECT_TRUE(padded.reading.complete);
    EXPECT_TRUE(padded.reading.skipped.empty());
}

TEST(GedcomLines, ALineLongerThanTheLimitIsMalformed) {
    const std::string longest(kMaxLineLength - 7, 'x');  // "1 NOTE " and these: the longest line taken
    const std::string file = "0 HEAD\n1 NOTE " + longest + "\n1 NOTE " + longest + "y\r\n0 @I1@ INDI\n0 TRLR\n";
    GedcomLines g = readgedcomlines(file, false);
    ASSERT_TRUE(g.reading.fatal.empty());
    ASSERT_EQ(g.lines.size(), 3u);
    EXPECT_EQ(g.lines[1].value.size(), longest.size());
    ASSERT_EQ(g.reading.skipped.size(), 1u);
    EXPECT_EQ(g.reading.skipped[0].line, 3);
    EXPECT_EQ(g.reading.skipped[0].text, "longer than 1048576 bytes");
    EXPECT_EQ(g.lines[2].number, 4);
    EXPECT_TRUE(g.reading.complete);

    EXPECT_TRUE(readgedcomlines(file, true).reading.stopped);
    GedcomLines last = readgedcomlines("0 HEAD\n1 NOTE " + longest + "y", false);  // no line end
    EXPECT_EQ(last.reading.skipped.size(), 1u);
    EXPECT_FALSE(readgedcomlines("0 HEAD " + longest + "y\n", false).reading.fatal.empty());
}

TEST(GedcomLines, ALineEndSplitBetweenTwoBlocksOfTheFileIsOneLineEnd) {
    // Here the CR of a CR LF is the last byte of the first block read.
    const std::string start = "0 HEAD\r\n1 NOTE ";
    const std::size_t last = kReadBlockSize - 1;
    const std::string file = start + std::string(last - start.size(), 'x') + "\r\n1 NOTE b\r\n0 TRLR\r\n";
    ASSERT_EQ(file[last], '\r');
    GedcomLines g = readgedcomlines(file, false);
    ASSERT_EQ(g.lines.size(), 3u);
    EXPECT_EQ(g.lines[2].number, 3);
    EXPECT_EQ(g.lines[2].value, "b");
    EXPECT_TRUE(g.reading.complete);
}

TEST(GedcomLines, PointersAndTextValues) {
    EXPECT_EQ(pointerof("@I12@"), "I12");
    EXPECT_EQ(pointerof("I12"), "");
    EXPECT_EQ(pointerof("@#DJULIAN@"), "");
    EXPECT_EQ(pointerof("@@"), "");
    EXPECT_EQ(textof("  me@@example.org "), "me@example.org");
    EXPECT_EQ(textof("a @ b"), "a @ b");
    EXPECT_EQ(textof("@#DJULIAN@ 1700"), "1700");
}

}  // namespace
}  // namespace ttafel::gedcom
