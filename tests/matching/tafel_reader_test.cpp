// The Tiny Tafel reader over the published format and the variants other
// programs write: what it finds, and the data lines it gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "matching/tafel_reader.h"

namespace ttafel::matching {
namespace {

using namespace std::string_literals;

// Feeds Tiny Tafel bytes to the reader and checks both things it gives: the data lines, which come
// through a callback while it reads, and the summary, taken once it has finished. One helper
// drives the reader for all the tests, in pieces of a chosen size and with findings kept or left
// out. The tests cover the findings for each departure from the format, outright refusals, the
// fields of a line, charsets, pieces cut at awkward places and the limit on kept findings.
struct Read {
    TafelSummary summary;
    std::vector<DataLine> lines;
};

// Reads `bytes` fed in pieces of `piece` bytes (0: all at once).
Read readtafel(std::string_view bytes, std::size_t piece = 0,
               TafelReader::Findings findings = TafelReader::Findings::Kept) {
    Read r;
    TafelReader reader([&](DataLine&& line) { r.lines.push_back(std::move(line)); }, {}, findings);
    // A step longer than the input makes the first substr take everything, since substr stops at
    // the end of the bytes.
    if (piece == 0) piece = bytes.size() + 1;
    // Feeding stops once the reader has refused the file. Empty input never enters the loop, so
    // its refusal has to come from finish().
    for (std::size_t i = 0; i < bytes.size() && !reader.refused(); i += piece) reader.feed(bytes.substr(i, piece));
    reader.finish();
    // Taken after finish(), because a missing Z line or a wrong count is only certain when no more
    // bytes can come.
    r.summary = reader.summary();
    return r;
}

// What ttafel itself writes to a file: a leading CR, then CR LF lines.
const std::string kOwnReport =
    "\rN Pat Example  \r\nA 12 Elm Street\r\nT (217)555-0123\r\n"
    "F Velmora Lineage Suite (MYTREE.NAM    )\r\nZ 2     T=57  F=1234\r\n"
    "J520     .    :JONES\r\nS530 1750*1920.SMITH\\Boston, MA/Chicago, IL\r\nW 21 Dec 1993  \r\n";

// A small Tiny Tafel in the published form, for variants to be made of.
const std::string kHeader = "N Ann Lee\r\nT (415) 555-1212\r\nZ 1\r\n";

struct Expected {
    // 0 when the finding concerns the file as a whole, such as a missing N line.
    int line;
    Severity severity;
    std::string text;  // part of the message
};

struct FindingCase {
    std::string name;
    std::string bytes;
    // In the order the reader reports them, and complete: one finding more or less fails the case.
    std::vector<Expected> findings;
    // Not the same as free of errors: the year '17a3' is an error, yet the line still has a code
    // and a surname to match by, and the file stays usable.
    bool usable;
};

const Severity N = Severity::Note, W = Severity::Warning, E = Severity::Error;

TEST(TafelReader, FindsWhatBreaksTheFormatLineByLine) {
    const std::vector<FindingCase> cases = {
        {"ttafel's own report", kOwnReport,
         {{1, N, "carriage return before the first line"}, {6, N, "no years"}}, true},
        {"LF line ends", "N Ann\nT 1\nZ 1\nK530 1793*1957:Kennedy\n", {{0, N, "LF only"}}, true},
        {"CR line ends", "N Ann\rT 1\rZ 1\rK530 1793*1957:Kennedy\r", {{0, N, "CR only"}}, true},
        {"mixed line ends", "N Ann\r\nT 1\nZ 1\r\nK530 1793 1957 Kennedy\r\n",
         {{2, N, "line ends differ"}}, true},
        {"lower-case line types and Soundex letter", "n Ann\r\nt 1\r\nz 1\r\nk530 1793 1957 Kennedy\r\n",
         {{1, W, "lower-case line type 'n'"}, {2, W, "'t'"}, {3, W, "'z'"}, {4, W, "lower-case Soundex letter"}},
         true},
        {"blank lines", "N Ann\r\n\r\nT 1\r\nZ 1\r\n   \r\nK530 1793 1957 Kennedy\r\n",
         {{2, W, "blank line"}, {5, W, "blank line"}}, true},
        {"no Z line", "N Ann\r\nT 1\r\nK530 1793 1957 Kennedy\r\n", {{0, W, "no Z line"}}, true},
        {"a wrong Z count", "N Ann\r\nT 1\r\nZ 29 T=40\r\nK530 1793 1957 Kennedy\r\n",
         {{3, W, "counts 29 data lines, but 1 follow"}}, true},
        {"no N and no T line", "Z 1\r\nK530 1793 1957 Kennedy\r\n",
         {{0, W, "no N line"}, {0, W, "no T line"}}, true},
        {"unknown years", kHeader + "K530 ?\?\?\? 0000 Kennedy\r\n",
         {{4, N, "'?\?\?\?' read as unknown"}, {4, N, "'0000' read as unknown"}, {4, N, "no years"}}, true},
        {"a year that is no year", kHeader + "K530 17a3 1957 Kennedy\r\n",
         {{4, E, "year '17a3' in columns 6-9 is not four digits"}}, true},
        {"years with the bytes either side of the digits", kHeader + "K530 17:3 1/57 Kennedy\r\n",
         {{4, E, "year '17:3' in columns 6-9"}, {4, E, "year '1/57' in columns 11-14"}, {4, N, "no years"}}, true},
        {"years the wrong way round", kHeader + "K530 1957 1793 Kennedy\r\n", {{4, W, "is after"}}, true},
        {"an unknown interest flag", kHeader + "K530 1793!1957 Kennedy\r\n",
         {{4, E, "interest flag '!' in column 10"}}, true},
        {"a data line without a surname", kHeader + "K530 1793 1957 \\Cork\r\n",
         {{4, E, "no surname"}, {0, E, "no data lines that matching can use"}}, false},
        {"a data line without a code", kHeader + "1793 1957 Kennedy\r\n",
         {{4, E, "no Soundex code"}, {0, E, "no data lines"}}, false},
        {"a code this program gives otherwise", kHeader + "J250 1793 1957 Jackson\r\n",
         {{4, N, "codes Jackson as J500"}}, true},
        {"an unknown line type and a stray line", "N Ann\r\nX what\r\nhello there\r\nT 1\r\nZ 1\r\nK530 1793 1957 Kennedy\r\n",
         {{2, W, "unknown line type 'X'"}, {3, W, "neither a header line nor a data line"}}, true},
        {"a header line among the data lines", kHeader + "K530 1793 1957 Kennedy\r\nR late remark\r\n",
         {{5, W, "'R' line after the Z line"}}, true},
        {"a control character", kHeader + "K530 1793 1957 Kennedy\x1b[2J\r\n", {{4, W, "control character 0x1B"}},
         true},
        {"the DOS end-of-file mark", kHeader + "K530 1793 1957 Kennedy\r\n\x1a", {}, true},
        {"text after the end-of-file mark", kHeader + "K530 1793 1957 Kennedy\r\n\x1agarbage",
         {{0, N, "after the end-of-file mark"}}, true},
        {"code page 437", kHeader + "M460 1850 1900 M\x9aLLER\\K\x94ln\r\n", {{4, N, "code page 437"}}, true},
        {"Latin-1", kHeader + "M460 1850 1900 M\xdcLLER\\K\xf6ln\r\n", {{4, N, "Latin-1"}}, true},
        {"UTF-8", kHeader + "M460 1850 1900 M\xc3\x9cLLER\\K\xc3\xb6ln\r\n", {{4, N, "UTF-8"}}, true},
        // Coded as its plain letter, as ttafel gedcom writes the surname.
        {"a letter the code page lacks", kHeader + "S520 1850 1900 \xc5\xa0IMEK\r\n", {{4, N, "UTF-8"}}, true},
    };
    for (const FindingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Read r = readtafel(c.bytes);
        // Stops the case on a difference in number, so the loop below never indexes past the end
        // of the findings.
        ASSERT_EQ(r.summary.findings.size(), c.findings.size());
        for (std::size_t i = 0; i < c.findings.size(); ++i) {
            const Finding& f = r.summary.findings[i];
            EXPECT_EQ(f.line, c.findings[i].line) << f.message;
            EXPECT_EQ(f.severity, c.findings[i].severity) << f.message;
            // Only a part of the message is compared, which leaves the wording around it free to
            // change.
            EXPECT_NE(f.message.find(c.findings[i].text), std::string::npos) << f.message;
        }
        EXPECT_EQ(r.summary.usable(), c.usable);
    }
}

TEST(TafelReader, RefusesWhatIsNoTinyTafelWithOneMessage) {
    const struct {
        std::string name;
        std::string bytes;
        int line;
        std::string text;
    } cases[] = {
        {"empty", "", 0, "empty file"},
        {"only line ends", "\r\n\r\n\x1a", 0, "empty file"},
        {"binary", kHeader + "K530 1793\0\x01\x02 Kennedy\r\n"s + std::string(50, 'x'), 4, "binary data"},
        {"a huge line", kHeader + "K530 1793 1957 Kennedy\r\n" + std::string(kLongestLine + 1, 'x') + "\r\n", 5,
         "longer than 4096 bytes"},
        {"prose", "Dear cousin,\nhere is my list.\n", 0, "no header or data lines"},
    };
    // A refusal has to be reported in full even by a reader told to keep no other findings.
    const TafelReader::Findings modes[] = {TafelReader::Findings::Kept, TafelReader::Findings::OnlyRefusal};
    for (const auto& c : cases) {
        for (const TafelReader::Findings findings : modes) {
            SCOPED_TRACE(c.name);
            const Read r = readtafel(c.bytes, 0, findings);
            EXPECT_TRUE(r.summary.refused);
            ASSERT_EQ(r.summary.findings.size(), 1u);
            EXPECT_EQ(r.summary.findings[0].line, c.line);
            EXPECT_EQ(r.summary.findings[0].severity, Severity::Error);
            EXPECT_NE(r.summary.findings[0].message.find(c.text), std::string::npos) << r.summary.findings[0].message;
        }
    }
    // A line just at the limit is a line.
    EXPECT_FALSE(readtafel(kHeader + "K530 1793 1957 K" + std::string(kLongestLine - 16, 'x') + "\r\n").summary.refused);
}

// Leaving out findings must change only what is reported, not how a line is read: a lower-case
// code, for one, has to come out the same in both modes.
TEST(TafelReader, ReadsTheSameLinesWithoutFindings) {
    // A lower-case line type and code, a code not this program's, years out of order, no years.
    const std::string bytes = "n Ann Lee\r\nZ 3\r\nk530 1957 1793 Kennedy\r\nS000 1800 Smith\r\nL000     Lee\r\n";
    const Read kept = readtafel(bytes);
    const Read bare = readtafel(bytes, 0, TafelReader::Findings::OnlyRefusal);
    // Makes sure these bytes do cause findings; otherwise the empty list expected next would prove
    // nothing.
    EXPECT_FALSE(kept.summary.findings.empty());
    EXPECT_TRUE(bare.summary.findings.empty());
    // The counters stay at zero as well, so findings are not counted behind the empty list.
    EXPECT_EQ(bare.summary.notes + bare.summary.warnings + bare.summary.errors, 0);
    EXPECT_EQ(bare.summary.datalines, kept.summary.datalines);
    EXPECT_EQ(bare.summary.name, kept.summary.name);
    ASSERT_EQ(bare.lines.size(), kept.lines.size());
    for (std::size_t i = 0; i < bare.lines.size(); ++i) {
        EXPECT_EQ(bare.lines[i].text, kept.lines[i].text);
        EXPECT_EQ(bare.lines[i].code, kept.lines[i].code);
        EXPECT_EQ(bare.lines[i].surname, kept.lines[i].surname);
    }
}

TEST(TafelReader, GivesTheFieldsOfEachDataLine) {
    // In the first line the code takes columns 1-4, the years 6-9 and 11-14, their interest flags
    // columns 10 and 15, and the surname starts in column 16. The other two lines vary the places
    // and leave out the years.
    const Read r = readtafel(kHeader + "k530 1793*1957:Kennedy  \\Cork, Ireland/New York  \r\n"
                                       "C200 1803 1833 Cox\\Ind\r\nH500     .     Honeyman/Ohio\r\n");
    ASSERT_EQ(r.lines.size(), 3u);
    const DataLine& k = r.lines[0];
    EXPECT_EQ(k.line, 4);
    // Raised to upper case here, while the text checked below keeps the k as it was written.
    EXPECT_EQ(k.code, "K530");
    EXPECT_EQ(k.earliest, 1793);
    EXPECT_EQ(k.latest, 1957);
    // The * in column 10 gives level 3 to the early end, and the : in column 15 gives level 2 to
    // the late end.
    EXPECT_EQ(k.earlylevel, 3);
    EXPECT_EQ(k.latelevel, 2);
    // The two blanks before the backslash are not part of the surname.
    EXPECT_EQ(k.surname, "Kennedy");
    EXPECT_EQ(k.earlyplace, "Cork, Ireland");
    EXPECT_EQ(k.lateplace, "New York");
    // The text keeps its inner blanks and loses only those at the end of the line.
    EXPECT_EQ(k.text, "k530 1793*1957:Kennedy  \\Cork, Ireland/New York");
    EXPECT_EQ(r.lines[1].earlyplace, "Ind");
    // A place with no slash after it is the early one, and the late one stays empty.
    EXPECT_EQ(r.lines[1].lateplace, "");
    const DataLine& h = r.lines[2];
    EXPECT_FALSE(h.dated());
    // The flag is read even where its year is blank: the . in column 10 gives level 1 to a line
    // without dates.
    EXPECT_EQ(h.earlylevel, 1);
    EXPECT_EQ(h.surname, "Honeyman");
    // A slash straight after the surname gives a late place with no early one.
    EXPECT_EQ(h.earlyplace, "");
    EXPECT_EQ(h.lateplace, "Ohio");
    EXPECT_EQ(r.summary.name, "Ann Lee");
}

TEST(TafelReader, TextInAnyCharsetComesOutInUtf8) {
    // The same letter in three charsets: 0x9A in code page 437, 0xDC in Latin-1 and C3 9C in
    // UTF-8. Nothing in the header names the charset, so the reader has to tell it from the bytes.
    for (const std::string surname : {"M\x9aLLER", "M\xdcLLER", "M\xc3\x9cLLER"}) {
        const Read r = readtafel(kHeader + "M460 1850 1900 " + surname + "\r\n");
        ASSERT_EQ(r.lines.size(), 1u);
        EXPECT_EQ(r.lines[0].surname, "M\xc3\x9cLLER");
    }
}

TEST(TafelReader, ReadsTheSameWhateverPiecesTheBytesComeIn) {
    // Mixes CR LF, a lone CR and bare LF, and ends in a blank line, so that a cut can fall next to
    // each kind of line end.
    const std::string variants = kOwnReport + "\rK530 1793 1957 Kennedy\n\n";
    const Read whole = readtafel(variants);
    // Pieces of one byte part every CR from its LF, so the reader must remember across calls that
    // a CR came last; taking the pair for two line ends would add blank lines and their warnings.
    // The other sizes move the cuts to other places.
    for (const std::size_t piece : {1u, 2u, 3u, 7u}) {
        const Read pieces = readtafel(variants, piece);
        ASSERT_EQ(pieces.lines.size(), whole.lines.size());
        for (std::size_t i = 0; i < whole.lines.size(); ++i) EXPECT_EQ(pieces.lines[i].text, whole.lines[i].text);
        ASSERT_EQ(pieces.summary.findings.size(), whole.summary.findings.size());
        for (std::size_t i = 0; i < whole.summary.findings.size(); ++i)
            EXPECT_EQ(pieces.summary.findings[i].message, whole.summary.findings[i].message);
    }
}

TEST(TafelReader, KeepsAHundredFindingsAndCountsTheRest) {
    std::string bytes = kHeader;
    // Each blank line is one warning. They do not count as data lines, so the one Kennedy line
    // still agrees with Z 1 and no further warning joins the 150.
    for (int i = 0; i < 150; ++i) bytes += "\r\n";
    bytes += "K530 1793 1957 Kennedy\r\n";
    const Read r = readtafel(bytes);
    EXPECT_EQ(r.summary.findings.size(), kMostFindings);
    // The counter goes on past the limit: with 100 findings kept, 50 are left for unshown.
    EXPECT_EQ(r.summary.warnings, 150);
    EXPECT_EQ(r.summary.unshown, 150 - kMostFindings);
    // Warnings alone, however many, do not make a file unusable, and the data line after all of
    // them is still read.
    EXPECT_TRUE(r.summary.usable());
}

}  // namespace
}  // namespace ttafel::matching
