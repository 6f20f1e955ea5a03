/*
 * Tests how GEDCOM text becomes numbered lines with levels, tags, values and sub-line ranges, and
 * what is reported about malformed or unfinished input. Two helpers drive the reader: one takes a
 * file in a single pass, the other takes some first records and then cuts the remainder into
 * pieces with readers of their own. Both gather records through keeprecord into one vector, so
 * their results can be compared line by line. Most tests pin down the single pass with literal
 * expectations. The pieces test then uses that pass as the reference for the cut one.
 */
#include "gedcom/lines.h"

#include <gtest/gtest.h>

#include <sstream>

namespace ttafel::gedcom {
namespace {

// A line with its own copies of its texts, which outlive the reader's.
struct KeptLine {
    // The sub-lines of the line at index i are those from i + 1 up to, not including, `end`. A
    // line without sub-lines has `end` equal to i + 1.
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

void keeprecord(GedcomLines& result, const std::vector<GedcomLine>& record) {
    // Must be taken before the loop adds lines. Within a record `end` counts from the record's own
    // first line: after a HEAD record of two lines, an INDI record of five has end 5 there and 7
    // here.
    const int offset = static_cast<int>(result.lines.size());
    for (const GedcomLine& line : record) {
        result.lines.push_back({line.number, line.level, std::string(line.xref), std::string(line.tag),
                                std::string(line.value), line.end + offset});
    }
}

GedcomLines readgedcomlines(std::string_view file, bool stoponmalformed) {
    std::istringstream in{std::string(file)};
    GedcomReader reader(in, stoponmalformed);
    GedcomLines result;
    std::vector<GedcomLine> record;
    while (reader.nextrecord(record)) keeprecord(result, record);
    // Read only once nextrecord has returned false, so that it covers everything met up to the
    // end, the trailer or a stop.
    result.reading = reader.reading();
    return result;
}

// What a reading met, as text, to compare the readings of one file.
std::vector<std::string> described(const GedcomReading& r) {
    std::vector<std::string> out;
    for (const auto& p : r.skipped) out.push_back("skipped " + std::to_string(p.line) + ": " + p.text);
    for (const auto& p : r.joined) out.push_back("joined " + std::to_string(p.line) + ": " + p.text);
    out.push_back("lines skipped " + std::to_string(r.skippedlines));
    // The flags and the fatal text add an entry only when set, so two readings that differ in one
    // of them also differ in length.
    if (r.complete) out.push_back("complete");
    if (r.stopped) out.push_back("stopped");
    if (!r.fatal.empty()) out.push_back("fatal: " + r.fatal);
    return out;
}

// The file read as the import reads a large one: its first records as they
// come, then cut into pieces of about `size` bytes, each read by a reader of
// its own, until one of them reaches the end; what each part met described.
GedcomLines readinpieces(std::string_view file, bool stoponmalformed, int recordsfirst, std::size_t size) {
    std::istringstream in{std::string(file)};
    GedcomReader reader(in, stoponmalformed);
    GedcomLines result;
    std::vector<GedcomLine> record;
    // The count is tested before nextrecord is called. The other way round, one more record would
    // be read and lost when the limit is reached.
    for (int n = 0; n < recordsfirst && reader.nextrecord(record); ++n) keeprecord(result, record);
    // When this is false no pieces are cut, and the append at the end puts the reader's whole
    // reading into a still empty result.
    if (reader.putbackrecord()) {
        // Taken before any piece is read, so that the skipped and joined entries stay in file
        // order when those of the pieces are appended.
        result.reading = reader.takereading();
        GedcomPiece piece;
        PieceCut cut;
        while ((cut = reader.nextpiece(piece, size)) == PieceCut::Piece) {
            // The piece is moved into its reader, and nextpiece fills the same variable again on
            // the next round.
            GedcomReader ofpiece(std::move(piece), stoponmalformed);
            while (ofpiece.nextrecord(record)) keeprecord(result, record);
            result.reading.append(ofpiece.takereading());
            // The flags are looked at after the append, which has to carry them over. A trailer or
            // a stop inside a piece ends the whole file, so later pieces must not be read, just as
            // a single reader would not go on.
            if (result.reading.complete || result.reading.stopped) return result;
        }
        // Here the first reader goes on itself with what was not handed out as a piece, and its
        // findings are added by the append below.
        if (cut == PieceCut::Rest)
            while (reader.nextrecord(record)) keeprecord(result, record);
    }
    result.reading.append(reader.takereading());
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
    // Twelve lines of input give seven: CONC, CONT and the loose text go into the NOTE, the
    // trailer is not kept, and the record after it is not read.
    ASSERT_EQ(g.lines.size(), 7u);
    const KeptLine& indi = g.lines[2];
    EXPECT_EQ(indi.number, 3);
    EXPECT_EQ(indi.xref, "I1");
    EXPECT_EQ(indi.tag, "INDI");
    EXPECT_EQ(indi.end, 7);
    EXPECT_EQ(g.lines[3].tag, "NAME");
    EXPECT_EQ(g.lines[3].number, 4);
    EXPECT_EQ(g.lines[3].value, "John /Smith/");
    // One blank after CONC separates the tag and the second belongs to the value, hence "first
    // half". CONT and the loose line each add a line break first.
    EXPECT_EQ(g.lines[4].value, "first half\nsecond\nthird line");
    EXPECT_EQ(g.lines[5].tag, "BIRT");
    EXPECT_EQ(g.lines[5].number, 9);
    EXPECT_EQ(g.lines[5].end, 7);
    EXPECT_EQ(g.lines[6].value, "1850");
    // Only the loose text is reported as joined; proper CONC and CONT lines are not.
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
        // HEAD, INDI and the two SEX lines remain. INDI ends at 4, so the second SEX still belongs
        // to it despite the gap.
        ASSERT_EQ(g.lines.size(), 4u) << c.line;
        EXPECT_EQ(g.lines[3].value, "F") << c.line;
        EXPECT_EQ(g.lines[1].end, 4) << c.line;
        EXPECT_FALSE(g.reading.stopped);

        // When stopping, the malformed line is still reported with its number.
        GedcomLines stopped = readgedcomlines(file, true);
        EXPECT_TRUE(stopped.reading.stopped) << c.line;
        ASSERT_EQ(stopped.reading.skipped.size(), 1u);
        EXPECT_EQ(stopped.reading.skipped[0].line, 4);
    }

    GedcomLines g = readgedcomlines("0 HEAD\n12345 NAME x\n0 TRLR\n", false);
    ASSERT_EQ(g.reading.skipped.size(), 1u);
    EXPECT_EQ(g.reading.skipped[0].text, "level number too long");
}

// A file has to begin with a level-0 HEAD, matched as a whole tag, or the reading is fatal; an
// empty file fails likewise. A missing trailer only leaves it incomplete, and a last line without
// a line end is still read.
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
    // The number is written out here, while the lengths above follow kMaxLineLength; the two have
    // to agree.
    EXPECT_EQ(g.reading.skipped[0].text, "longer than 1048576 bytes");
    EXPECT_EQ(g.lines[2].number, 4);
    EXPECT_TRUE(g.reading.complete);

    EXPECT_TRUE(readgedcomlines(file, true).reading.stopped);
    GedcomLines last = readgedcomlines("0 HEAD\n1 NOTE " + longest + "y", false);  // no line end
    EXPECT_EQ(last.reading.skipped.size(), 1u);
    // Too long a first line leaves no HEAD to begin with, so it is fatal and not merely skipped.
    EXPECT_FALSE(readgedcomlines("0 HEAD " + longest + "y\n", false).reading.fatal.empty());
}

TEST(GedcomLines, ALineEndSplitBetweenTwoBlocksOfTheFileIsOneLineEnd) {
    // Here the CR of a CR LF is the last byte of the first block read.
    const std::string start = "0 HEAD\r\n1 NOTE ";
    // `start` is 15 bytes, so last - 15 filler bytes put the CR at index `last`, the final byte of
    // the block. The assertion below guards this sum.
    const std::size_t last = kReadBlockSize - 1;
    const std::string file = start + std::string(last - start.size(), 'x') + "\r\n1 NOTE b\r\n0 TRLR\r\n";
    ASSERT_EQ(file[last], '\r');
    GedcomLines g = readgedcomlines(file, false);
    ASSERT_EQ(g.lines.size(), 3u);
    // Were the LF at the start of the next block taken as a line end of its own, this line would
    // be number 4.
    EXPECT_EQ(g.lines[2].number, 3);
    EXPECT_EQ(g.lines[2].value, "b");
    EXPECT_TRUE(g.reading.complete);
}

bool operator==(const KeptLine& a, const KeptLine& b) {
    return a.number == b.number && a.level == b.level && a.xref == b.xref && a.tag == b.tag && a.value == b.value &&
           a.end == b.end;
}

TEST(GedcomLines, AFileCutIntoPiecesReadsAsTheWholeFile) {
    // Records of every kind of line end, with malformed lines, joined text and
    // continued values around and at the level-0 lines the pieces begin with.
    std::string records;
    for (int n = 1; n <= 40; ++n) {
        // The line end changes with each n: LF for 1, CR for 2, CR LF for 3, and so on, so
        // neighbouring records end differently.
        const std::string end = n % 3 == 0 ? "\r\n" : n % 3 == 1 ? "\n" : "\r";
        records += "0 @I" + std::to_string(n) + "@ INDI" + end + "1 NAME A" + std::to_string(n) + " /B/" + end;
        if (n % 5 == 0) records += "1 NOTE one" + end + "2 CONC  more" + end + "2 CONT two" + end + "joined" + end;
        if (n % 7 == 0) records += "0 @X" + end + "1 SEX M" + end + "\tloose" + end;  // a malformed level-0 line
        // Level 3 cannot follow level 1, so DATE is skipped; PLAC at level 2 is not deeper than it
        // and stays under BIRT.
        if (n % 11 == 0) records += "1 BIRT" + end + "3 DATE 1850" + end + "2 PLAC P" + end;
        // Level-0 lines in unusual forms: indented, with a tab after the level, and with the level
        // as two digits. Cutting has to agree with the reader on where these records begin.
        if (n % 13 == 0) records += "  0 @F" + std::to_string(n) + "@ FAM" + end + "0\tNOTE tab" + end + "00 NOTE z" + end;
    }
    // Seven bytes over the limit, so the line is skipped together with its SEX sub-line.
    const std::string longnote = "0 NOTE " + std::string(kMaxLineLength, 'n') + "\n1 SEX F\n";
    const std::string head = "0 HEAD\n1 CHAR UTF-8\n";
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"records and a trailer", head + records + "0 TRLR\n"},
        {"records after the trailer", head + records + "0 TRLR\n" + records},
        {"no trailer, DOS padding", head + records + "0 @I99@ INDI\r\n\x1A\x1A"},
        {"a level-0 line too long to be read", head + records + longnote + records + "0 TRLR\n"},
        {"a record longer than any piece",
         head + records + "0 @N1@ NOTE x\n" + [] {
             std::string conc;
             // Each line is 1008 bytes, which makes about 5 MB in one record that may not be cut,
             // as every CONC is at level 1.
             for (int n = 0; n < 5000; ++n) conc += "1 CONC " + std::string(1000, 'c') + "\n";
             return conc;
         }() + records + "0 TRLR\n"},
    };
    for (const auto& c : cases) {
        // With stopping on, the reading ends at the first malformed line, the "0 @X" after record
        // 7, so the early return in readinpieces is exercised too.
        for (const bool stop : {false, true}) {
            const GedcomLines whole = readgedcomlines(c.file, stop);
            for (const int first : {1, 3}) {
                // Size 1 is smaller than any record, 40 is little more than one short record, and
                // 700 takes in many.
                for (const std::size_t size : {std::size_t{1}, std::size_t{40}, std::size_t{700}, kReadBlockSize}) {
                    const GedcomLines pieces = readinpieces(c.file, stop, first, size);
                    const auto where = std::string(c.what) + (stop ? ", stopping" : "") + ", " + std::to_string(first) +
                                       " first, pieces of " + std::to_string(size);
                    // Equal sizes are required first, since the loop indexes both vectors. The
                    // comparison includes line numbers and `end`, so a piece must go on counting
                    // lines from its place in the file.
                    ASSERT_EQ(pieces.lines.size(), whole.lines.size()) << where;
                    for (std::size_t i = 0; i < whole.lines.size(); ++i)
                        ASSERT_TRUE(pieces.lines[i] == whole.lines[i]) << where << ", line " << whole.lines[i].number;
                    EXPECT_EQ(described(pieces.reading), described(whole.reading)) << where;
                }
            }
        }
    }
}

// Only a name between two @ signs is a pointer; a calendar escape beginning with @# and an empty
// name give an empty result. Text values are trimmed, a doubled @ becomes one, a single @ stays,
// and a leading escape is dropped with the blank after it.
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
