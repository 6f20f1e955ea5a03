#include "gedcom/charset.h"

#include <gtest/gtest.h>

namespace ttafel::gedcom {
namespace {

struct TextCase {
    Charset charset;
    const char* bytes;
    const char* cp437;
    int losses;
};

TEST(GedcomCharset, TextsBecomeCodePage437) {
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
        {Charset::Ibmpc, "M\x81ller \xE1", "M\x81ller \xE1", 0},
    };
    for (const auto& c : cases) {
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

std::string header(std::string charline, std::string body = "") {
    return "0 HEAD\r\n1 GEDC\r\n2 VERS 5.5.1\r\n" + charline + "0 @I1@ INDI\r\n1 NAME " + body +
           "\r\n0 TRLR\r\n";
}

TEST(GedcomCharset, DetectsTheCharsetOfTheFile) {
    const DetectCase cases[] = {
        {"CHAR UTF-8", header("1 CHAR UTF-8\r\n", "J\xC3\xBCrgen"), Charset::Utf8, false},
        {"CHAR UTF8", header("1 CHAR UTF8\r\n"), Charset::Utf8, false},
        {"CHAR ANSEL", header("1 CHAR ANSEL\r\n", "J\xE8urgen"), Charset::Ansel, false},
        {"CHAR ASCII", header("1 CHAR ASCII\r\n"), Charset::Ansi, false},
        {"CHAR ANSI", header("1 CHAR ANSI\r\n", "J\xFCrgen"), Charset::Ansi, false},
        {"lower case", header("1 CHAR ansel\r\n"), Charset::Ansel, false},
        {"blanks after the level", header("1   CHAR ANSI\r\n", "J\xFCrgen"), Charset::Ansi, false},
        {"tabs and blanks around the tag", header("1\tCHAR  ANSEL \r\n"), Charset::Ansel, false},
        {"CHAR IBMPC", header("1 CHAR IBMPC\r\n", "J\x81rgen"), Charset::Ibmpc, false},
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
        std::string file = c.file;
        std::vector<std::string> warnings;
        CharsetClaim claim = readcharsetclaim(file, warnings);
        TextBytes bytes;
        bytes.add(file);
        EXPECT_EQ(choosecharset(claim, bytes, warnings), c.charset) << c.name;
        EXPECT_EQ(!warnings.empty(), c.warns) << c.name;
        EXPECT_TRUE(file.starts_with("0 HEAD")) << c.name;
    }
}

TEST(GedcomCharset, Utf16FilesAreReadAsUtf8) {
    std::u16string units = u"0 HEAD\r\n1 CHAR UNICODE\r\n1 NAME J\u00FCrgen \U0001F600\r\n0 TRLR\r\n";
    for (bool big : {false, true}) {
        for (bool mark : {false, true}) {
            std::string file;
            if (mark) file += big ? "\xFE\xFF" : "\xFF\xFE";
            for (char16_t u : units) {
                char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
                file += big ? std::string{hi, lo} : std::string{lo, hi};
            }
            std::vector<std::string> warnings;
            CharsetClaim claim = readcharsetclaim(file, warnings);
            EXPECT_TRUE(claim.certain);
            EXPECT_EQ(claim.charset, Charset::Utf8);
            EXPECT_EQ(file, "0 HEAD\r\n1 CHAR UNICODE\r\n1 NAME J\xC3\xBCrgen \xF0\x9F\x98\x80\r\n0 TRLR\r\n")
                << "big endian " << big << ", mark " << mark;
        }
    }
}

}  // namespace
}  // namespace ttafel::gedcom
