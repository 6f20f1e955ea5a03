/*
 * Checks how the bytes of a genealogy file become code page 437 text and how its character set is
 * settled. The first test hands short texts straight to tocp437. The others build a small file in
 * memory, run it through importgedcom and read the outcome from the result's summary and messages,
 * and in part from the individuals in the model. Each import gets a fresh DatabaseModel, so no
 * case sees another's records.
 */
#include "gedcom/charset.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "gedcom/import.h"

namespace ttafel::gedcom {
namespace {

// In these cases a loss is a character that ends up as "?". A letter reduced to its base, a
// dropped mark or a control character turned into a blank counts as none.
struct TextCase {
    Charset charset;
    const char* bytes;
    const char* cp437;
    int losses;
};

TEST(GedcomCharset, TextsBecomeCodePage437) {
    // Some literals are split, as in "Jos\xE2" "e", because a hex escape swallows every hex digit
    // after it. ANSEL marks stand before their letter: \xE5\xE8 and then u is macron, diaeresis,
    // u, and only the diaeresis survives, giving \x81. In the broken sequence \xC3\x28 the lead
    // byte alone becomes "?", and the "(" is still read as itself.
    const TextCase cases[] = {
        {Charset::Utf8, "M\xC3\xBCller", "M\x81ller", 0},              // ü is in the code page
        {Charset::Utf8, "Fran\xC3\xA7ois", "Fran\x87ois", 0},
        {Charset::Utf8, "\xC3\x81lvarez", "Alvarez", 0},               // Á is not: A
        {Charset::Utf8, "\xC5\xA0imkus", "Simkus", 0},                 // Š
        {Charset::Utf8, "Wa\xC5\x82\xC4\x99sa", "Walesa", 0},          // ł ę
        {Charset::Utf8, "\xC3\x98stergaard", "Ostergaard", 0},         // Ø has no decomposition
        {Charset::Utf8, "\xC5\x92uvre", "OEuvre", 0},
        {Charset::Utf8, "\xC7\x96", "\x81", 0},                        // ǖ keeps its diaeresis
        {Charset::Utf8, "Jose\xCC\x81", "Jos\x82", 0},                 // e + combining acute
        {Charset::Utf8, "\xE2\x80\x9CJack\xE2\x80\x9D", "\"Jack\"", 0},
        {Charset::Utf8, "\xE4\xB8\xAD", "?", 1},                       // no form at all
        {Charset::Utf8, "a\tb\nc\x01", "a b c", 0},
        {Charset::Utf8, "a\xC2\xA0" "b", "a b", 0},                    // no-break space
        {Charset::Utf8, "\xC3\x28", "?(", 1},                          // broken sequence
        {Charset::Ansel, "Jos\xE2" "e", "Jos\x82", 0},                 // acute before its letter
        {Charset::Ansel, "\xF0" "ca", "\x87" "a", 0},                  // cedilla
        {Charset::Ansel, "\xE8" "u", "\x81", 0},
        {Charset::Ansel, "\xE5\xE8" "u", "\x81", 0},                   // macron above diaeresis: ǖ
        {Charset::Ansel, "\xE9S", "S", 0},                              // caron: Š
        {Charset::Ansel, "\xA1\xB1\xA2\xB2", "LlOo", 0},               // Ł ł Ø ø
        {Charset::Ansel, "\xCF", "\xE1", 0},                            // ß
        {Charset::Ansel, "abc\xE2", "abc", 0},                         // a mark with no letter
        {Charset::Ansel, "\xE2 x", " x", 0},
        {Charset::Ansel, "\xD5", "?", 1},                               // undefined
        {Charset::Ansel, "t\xEB" "t\xEC" "s", "tts", 0},               // ligature halves dropped
        {Charset::Ansi, "M\xFCller", "M\x81ller", 0},
        {Charset::Ansi, "\x8Aimkus \x96 \x80", "Simkus - EUR", 0},
        {Charset::Ansi, "\x81", "?", 1},
        {Charset::Cp437, "M\x81ller \xE1", "M\x81ller \xE1", 0},
    };
    for (const auto& c : cases) {
        // Back to zero for each text, so the check holds whether tocp437 sets the count or adds to
        // it.
        int losses = 0;
        EXPECT_EQ(tocp437(c.bytes, c.charset, losses), c.cp437)
            << charsetname(c.charset) << " \"" << c.bytes << "\"";
        EXPECT_EQ(losses, c.losses) << charsetname(c.charset) << " \"" << c.bytes << "\"";
    }
}

struct DetectCase {
    const char* name;
    std::string file;
    Charset charset;
    bool warns;
};

// `charline` brings its own line end, so an empty one leaves the CHAR line out altogether. `body`
// becomes the value of the individual's NAME, which puts the telling bytes after the header.
std::string header(std::string charline, std::string body = "") {
    return "0 HEAD\r\n1 GEDC\r\n2 VERS 5.5.1\r\n" + charline + "0 @I1@ INDI\r\n1 NAME " + body +
           "\r\n0 TRLR\r\n";
}

// Only messages with this prefix count; a case that expects no warning may still get other
// messages.
bool warns(const ImportResult& r) {
    return std::any_of(r.messages.begin(), r.messages.end(),
                       [](const std::string& m) { return m.starts_with("warning: "); });
}

TEST(GedcomCharset, DetectsTheCharsetOfTheFile) {
    // The bytes can overrule the CHAR line: \xFC never occurs in UTF-8, so that file is read as
    // Ansi, while \xC3\xBC under ANSEL is taken for UTF-8, both with a warning. A byte order mark
    // wins over CHAR and warns only when the two disagree. Version 7 needs no CHAR line.
    const DetectCase cases[] = {
        {"CHAR UTF-8", header("1 CHAR UTF-8\r\n", "J\xC3\xBCrgen"), Charset::Utf8, false},
        {"CHAR UTF8", header("1 CHAR UTF8\r\n"), Charset::Utf8, false},
        {"CHAR ANSEL", header("1 CHAR ANSEL\r\n", "J\xE8urgen"), Charset::Ansel, false},
        {"CHAR ASCII", header("1 CHAR ASCII\r\n"), Charset::Ansi, false},
        {"CHAR ANSI", header("1 CHAR ANSI\r\n", "J\xFCrgen"), Charset::Ansi, false},
        {"lower case", header("1 CHAR ansel\r\n"), Charset::Ansel, false},
        {"blanks after the level", header("1   CHAR ANSI\r\n", "J\xFCrgen"), Charset::Ansi, false},
        {"tabs and blanks around the tag", header("1\tCHAR  ANSEL \r\n"), Charset::Ansel, false},
        {"CHAR IBMPC", header("1 CHAR IBMPC\r\n", "J\x81rgen"), Charset::Cp437, false},
        {"unknown name", header("1 CHAR MACINTOSH\r\n"), Charset::Ansi, true},
        {"UTF-8 that is not", header("1 CHAR UTF-8\r\n", "J\xFCrgen"), Charset::Ansi, true},
        {"ANSEL that is UTF-8", header("1 CHAR ANSEL\r\n", "J\xC3\xBCrgen"), Charset::Utf8, true},
        {"no CHAR, ASCII only", header(""), Charset::Ansel, true},
        {"no CHAR, UTF-8 bytes", header("", "J\xC3\xBCrgen"), Charset::Utf8, true},
        {"byte order mark", "\xEF\xBB\xBF" + header("1 CHAR UTF-8\r\n"), Charset::Utf8, false},
        {"mark against CHAR", "\xEF\xBB\xBF" + header("1 CHAR ANSEL\r\n"), Charset::Utf8, true},
        {"version 7", "0 HEAD\n1 GEDC\n2 VERS 7.0.14\n0 TRLR\n", Charset::Utf8, false},
    };
    for (const auto& c : cases) {
        DatabaseModel model;
        ImportResult r = importgedcom(c.file, {}, model);
        ASSERT_TRUE(r.ok) << c.name << ": " << r.error;
        EXPECT_EQ(r.summary.charset, c.charset) << c.name;
        EXPECT_EQ(warns(r), c.warns) << c.name;
    }
}

TEST(GedcomCharset, StrayBytesInUtf8AreReadAsQuestionMarksAndToldOnce) {
    // Ends inside the second individual, so the NOTE and BIRT lines added below belong to that
    // one.
    const std::string names = "1 NAME J\xC3\xBCrgen /M\xC3\xBCller/\n0 @I2@ INDI\n1 NAME Ren\xC3\xA9 /Dupr\xC3\xA9/\n";
    for (const char* charline : {"1 CHAR UTF-8\n", ""}) {
        // A stray 1252 byte in a NOTE, and a file cut in the middle of a letter.
        std::string file = std::string("0 HEAD\n") + charline + "0 @I1@ INDI\n" + names +
                           "1 NOTE caf\xE9 au lait\n1 BIRT\n2 PLAC Z\xC3\xBCrich \xE2\x82";
        DatabaseModel model;
        ImportResult r = importgedcom(file, {}, model);
        ASSERT_TRUE(r.ok) << r.error;
        // Five well-formed letters stand beside the two broken sequences, and the file stays
        // UTF-8.
        EXPECT_EQ(r.summary.charset, Charset::Utf8) << charline;
        // Surnames are stored in capitals, so \x81 (ü) becomes \x9a (Ü); given names keep their
        // case.
        EXPECT_EQ(model.individuals[0].surname, "M\x9aLLER") << charline;
        EXPECT_EQ(model.individuals[1].given, "Ren\x82") << charline;
        // The two bytes left of the cut letter make one "?", not two.
        EXPECT_EQ(model.individuals[1].birthplace, "Z\x81rich ?") << charline;
        EXPECT_EQ(std::count(r.messages.begin(), r.messages.end(),
                             "warning: 2 sequences of bytes that are not UTF-8, the first in line " +
                                 std::string(*charline ? "7" : "6") + ", read as \"?\""),
                  1)
            << charline;
    }
}

// The units of `text` as UTF-16 bytes, with or without a byte order mark.
std::string utf16(std::u16string_view text, bool bigendian, bool mark) {
    std::string file;
    if (mark) file += bigendian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t u : text) {
        char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        // The braces build a string of exactly two bytes, so the zero high byte of an ASCII letter
        // is kept.
        file += bigendian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return file;
}

TEST(GedcomCharset, Utf16FilesAreReadAsUtf8AndNamedInTheSummary) {
    for (bool big : {false, true}) {
        for (bool mark : {false, true}) {
            // A NOTE long enough that the name's first letter, of two units,
            // crosses from one block of the file as it is read to the next.
            const std::u16string start = u"0 HEAD\r\n1 CHAR UNICODE\r\n0 @I1@ INDI\r\n1 NOTE \r\n1 NAME ";
            // Counted in units of two bytes: mark, start and padding fill all but the last unit of
            // the first block. The letter's first unit takes that place and its second opens the
            // next block. `start` has to stay shorter than a block, or the unsigned subtraction
            // wraps.
            const std::size_t pad = kReadBlockSize / 2 - 1 - (mark ? 1 : 0) - start.size();
            std::u16string text = start;
            // The last 9 units are "\r\n1 NAME ", so the padding lands at the end of the NOTE's
            // text.
            text.insert(text.size() - 9, std::u16string(pad, u'x'));
            text += u"\U0001D11EJ\u00FCrgen /\u0160imkus/\r\n0 TRLR\r\n";
            DatabaseModel model;
            ImportResult r = importgedcom(utf16(text, big, mark), {}, model);
            ASSERT_TRUE(r.ok) << r.error;
            EXPECT_EQ(model.individuals[0].given, "?J\x81rgen") << "big endian " << big << ", mark " << mark;
            EXPECT_EQ(model.individuals[0].surname, "SIMKUS");
            EXPECT_EQ(r.summary.lostcharacters, 1);  // the letter of two units, whole
            // front() is evaluated only when the check fails, and then there is a message to show.
            EXPECT_TRUE(r.messages.empty()) << r.messages.front();
            EXPECT_EQ(summarylines(r.summary)[0], big ? "character set:        UTF-16BE"
                                                      : "character set:        UTF-16LE");
        }
    }
}

}  // namespace
}  // namespace ttafel::gedcom
