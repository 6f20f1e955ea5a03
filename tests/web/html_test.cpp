// What outside text becomes in a page, in the forms browsers send, and in
// the mail command's line.
#include "web/html.h"

#include <gtest/gtest.h>

#include "web/form_data.h"
#include "web/mailer.h"

namespace ttafel::web {
namespace {

// The table covers markup characters, both kinds of quote and bytes that are not printable text.
// Text that already looks escaped is escaped again, so "&amp;" becomes "&amp;amp;" and shows in
// the page as it was typed. Tab and newline pass unchanged, while ESC, DEL, NUL and a C1 control
// each turn into one U+FFFD.
TEST(EscapeHtml, NoTextFromOutsideCanOpenATagAnAttributeOrAReference) {
    const struct {
        std::string_view text, escaped;
    } kCases[] = {
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"\"><img src=x onerror=alert(1)>", "&quot;&gt;&lt;img src=x onerror=alert(1)&gt;"},
        {"' onmouseover='x", "&#39; onmouseover=&#39;x"},
        {"&amp; &#60;", "&amp;amp; &amp;#60;"},
        {"javascript:alert(1)", "javascript:alert(1)"},  // text, never a link's target
        {"M\xc3\xbcller\tK\xc3\xb6ln\n", "M\xc3\xbcller\tK\xc3\xb6ln\n"},
        {"a\xff" "b", "a\xef\xbf\xbd" "b"},                   // not UTF-8
        {"\xc0\xbc" "script", "\xef\xbf\xbd" "script"},  // an overlong '<'
        {"\x1b[31mred\x7f", "\xef\xbf\xbd[31mred\xef\xbf\xbd"},
        {"next\xc2\x85line", "next\xef\xbf\xbdline"},         // a C1 control
        {std::string_view("nul\0", 4), "nul\xef\xbf\xbd"},
    };
    for (const auto& c : kCases) EXPECT_EQ(escapehtml(c.text), c.escaped) << c.text;
}

TEST(UrlEncode, LeavesOnlyTheUnreservedCharacters) {
    EXPECT_EQ(urlencode("Ab9-_.~"), "Ab9-_.~");
    // A space becomes %20, not '+', and a character outside ASCII is encoded byte by byte: the two
    // UTF-8 bytes of "ü" give %C3%BC.
    EXPECT_EQ(urlencode("a b&c=d/?#\"<\xc3\xbc"), "a%20b%26c%3Dd%2F%3F%23%22%3C%C3%BC");
}

TEST(FormData, ReadsUrlEncodedFieldsTheLastOfANameWinning) {
    // The parameter after ';' must not hide the media type. In the body, '+' is a space, "flag"
    // without '=' still counts as a field, "%zz" is no hex pair and stays as it is, and the empty
    // fields around "&&" are skipped.
    const auto form = FormData::parse("application/x-www-form-urlencoded; charset=UTF-8",
                                      "a=1&text=K530+1793%2A1957%3AKennedy%0D%0A&a=2&flag&bad=%zz&&");
    ASSERT_TRUE(form);
    EXPECT_EQ(form->text("a"), "2");
    EXPECT_EQ(form->text("text"), "K530 1793*1957:Kennedy\r\n");
    EXPECT_TRUE(form->checked("flag"));
    EXPECT_EQ(form->text("bad"), "%zz");
    EXPECT_FALSE(form->checked("missing"));
}

TEST(FormData, ReadsPartsAFilesBytesAsSent) {
    // The content has a line that starts with "--" but is not the delimiter, and it ends in a
    // control byte. Only the line break directly before "--XyZ" belongs to the framing and is left
    // out of the value.
    const std::string file = "N Ann\r\n--not-the-boundary\r\nK530 1793 1957 Kennedy\r\n\x1a";
    // The file name holds a ';' inside its quotes, so the header cannot simply be cut at each
    // semicolon.
    const std::string body = "--XyZ\r\nContent-Disposition: form-data; name=\"text\"\r\n\r\npasted\r\n"
                             "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a;b.tt\"\r\n"
                             "Content-Type: text/plain\r\n\r\n" + file + "\r\n--XyZ--\r\n";
    const auto form = FormData::parse("multipart/form-data; boundary=\"XyZ\"", body);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->text("text"), "pasted");
    EXPECT_EQ(form->text("file"), file);

    // A part without a closing delimiter, a part without a name and a body without a delimiter
    // each refuse the whole form, not just the one part.
    for (const std::string_view bad : {"--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nno end",
                                       "--XyZ\r\nContent-Type: text/plain\r\n\r\nno name\r\n--XyZ--",
                                       "no delimiter at all"})
        EXPECT_FALSE(FormData::parse("multipart/form-data; boundary=XyZ", bad)) << bad;
    EXPECT_FALSE(FormData::parse("multipart/form-data", body));
    EXPECT_FALSE(FormData::parse("text/plain", "a=1"));
}

TEST(SplitCommand, SplitsAtBlanksAndKeepsQuotedWordsWhole) {
    using Words = std::vector<std::string>;
    EXPECT_EQ(splitcommand("sendmail -t"), (Words{"sendmail", "-t"}));
    EXPECT_EQ(splitcommand("  /usr/sbin/sendmail   -t -f 'web master@x' "),
              (Words{"/usr/sbin/sendmail", "-t", "-f", "web master@x"}));
    // A backslash takes the next character literally both inside double quotes and outside them.
    // The ';' has no meaning of its own, so ";rm" is an ordinary word.
    EXPECT_EQ(splitcommand(R"(mail "a \"b\" c" d\ e ;rm)"), (Words{"mail", "a \"b\" c", "d e", ";rm"}));
    EXPECT_FALSE(splitcommand("mail 'open"));
    // A line of blanks gives no result at all rather than an empty list of words.
    EXPECT_FALSE(splitcommand("   "));
}

}  // namespace
}  // namespace ttafel::web
