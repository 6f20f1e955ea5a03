// Texts from files on their way to a terminal, a CSV file or JSON.
#include <gtest/gtest.h>

#include <string>

#include "platform/text_forms.h"

namespace ttafel {
namespace {

using namespace std::string_literals;

// Control bytes appear as a caret and the byte with bit 0x40 flipped: 0x1b becomes ^[ and 0x7f
// becomes ^?. Valid UTF-8 passes unchanged, except control characters such as U+009B, which are
// written as their code. A byte that is not UTF-8 is written in hex.
TEST(TextForms, TerminalTextCarriesNoControlBytes) {
    const struct {
        std::string text, shown;
    } cases[] = {
        {"Kennedy\\Cork/New York", "Kennedy\\Cork/New York"},
        {"M\xc3\xbcller", "M\xc3\xbcller"},
        {"\x1b[2Jgone", "^[[2Jgone"},
        {"bell\x07", "bell^G"},
        {"a\0b"s, "a^@b"},
        {"del\x7f", "del^?"},
        {"c1\xc2\x9b", "c1<U+009B>"},
        {"raw \xff byte", "raw \\xFF byte"},
        {"line\r\nend", "line^M^Jend"},
    };
    for (const auto& c : cases) EXPECT_EQ(printable(c.text), c.shown);
}

TEST(TextForms, CsvFieldsAreQuotedWhenTheyMustBe) {
    EXPECT_EQ(csvfield("K530"), "K530");
    EXPECT_EQ(csvfield(""), "");
    EXPECT_EQ(csvfield("Boston, MA"), "\"Boston, MA\"");
    EXPECT_EQ(csvfield("the \"old\" farm"), "\"the \"\"old\"\" farm\"");
    EXPECT_EQ(csvfield("two\nlines"), "\"two\nlines\"");
    EXPECT_EQ(csvfield(" padded "), "\" padded \"");
    // For a terminal, the printable form is the field.
    EXPECT_EQ((TextBuffer() << CsvField{"Smith\x1b]0;x\x07, Jr\n", true}).text(), "\"Smith^[]0;x^G, Jr^J\"");
}

TEST(TextForms, JsonStringsAreEscaped) {
    EXPECT_EQ(jsonstring("Kennedy\\Cork"), "\"Kennedy\\\\Cork\"");
    EXPECT_EQ(jsonstring("say \"hi\""), "\"say \\\"hi\\\"\"");
    EXPECT_EQ(jsonstring("a\nb\tc\r\x01"), "\"a\\nb\\tc\\r\\u0001\"");
    EXPECT_EQ(jsonstring("M\xc3\xbcller"), "\"M\xc3\xbcller\"");
    EXPECT_EQ(jsonstring("bad \xff"), "\"bad \xef\xbf\xbd\"");
    EXPECT_EQ(jsonstring("del\x7f c1\xc2\x9b"), "\"del\\u007f c1\\u009b\"");
}

TEST(TextForms, TextTakenFromABufferLeavesItEmptyForMore) {
    TextBuffer out;
    const std::string line(100, 'x');  // beyond the room a buffer starts with
    out << line << 7;
    EXPECT_EQ(out.take(), line + "7");
    EXPECT_EQ(out.text(), "");
    out << "next";
    EXPECT_EQ(out.take(), "next");
}

}  // namespace
}  // namespace ttafel
