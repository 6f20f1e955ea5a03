// The writers of matches, fed rows that came from no file: a collection's
// submissions, named by id.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "matching/match_writers.h"

namespace ttafel::matching {
namespace {

// Runs the match writers over a small list of matches and compares what they put out, whole for
// CSV and JSON and by excerpts for text. The fixture builds my line, the sources and the rows,
// then the list over them, and each of its tests sends that list through a string stream. A
// separate test looks up the formats by name.
std::string written(const MatchList& list, MatchFormat format) {
    std::ostringstream out;
    writematches(list, format, out);
    return out.str();
}

class MatchWriters : public ::testing::Test {
protected:
    std::vector<DataLine> mine{{.line = 4, .text = "K530 1793 1850 Kennedy", .code = "K530", .surname = "Kennedy", .earlyplace = {}, .lateplace = {}}};
    std::vector<MatchSource> sources{{"s-1", "Ann Lee"}, {"s-2", ""}};
    std::vector<MatchRow> rows{{0, 1, 7, "K530 1800 1810 Kenedy\\Cork, \"old\"", {false, 1, 2}},
                               {0, 0, 3, "K530 1800 1810 Kennedy", {true, 0, 0}}};
    MatchList list{"posted", mine, sources, rows, SourceKind::Submission};
};

TEST_F(MatchWriters, NameSubmissionsByIdInEveryFormat) {
    // A comma or quote puts the field in quotes and doubles those inside; the backslash stays
    // single. The empty name leaves a trailing comma.
    EXPECT_EQ(written(list, MatchFormat::Csv),
              "code,same_spelling,shared_place_words,interest,my_file,my_line,mine,"
              "their_submission,their_line,theirs,their_name\n"
              "K530,no,1,2,posted,4,K530 1793 1850 Kennedy,s-2,7,\"K530 1800 1810 Kenedy\\Cork, \"\"old\"\"\",\n"
              "K530,yes,0,0,posted,4,K530 1793 1850 Kennedy,s-1,3,K530 1800 1810 Kennedy,Ann Lee\n");
    EXPECT_EQ(written(list, MatchFormat::Json),
              "[\n"
              "  {\"code\": \"K530\", \"same_spelling\": false, \"shared_place_words\": 1, \"interest\": 2,\n"
              "   \"mine\": {\"file\": \"posted\", \"line\": 4, \"text\": \"K530 1793 1850 Kennedy\"},\n"
              "   \"theirs\": {\"submission\": \"s-2\", \"line\": 7, \"text\": \"K530 1800 1810 Kenedy\\\\Cork, "
              "\\\"old\\\"\", \"name\": \"\"}},\n"
              "  {\"code\": \"K530\", \"same_spelling\": true, \"shared_place_words\": 0, \"interest\": 0,\n"
              "   \"mine\": {\"file\": \"posted\", \"line\": 4, \"text\": \"K530 1793 1850 Kennedy\"},\n"
              "   \"theirs\": {\"submission\": \"s-1\", \"line\": 3, \"text\": \"K530 1800 1810 Kennedy\", "
              "\"name\": \"Ann Lee\"}}\n"
              "]\n");
    const std::string text = written(list, MatchFormat::Text);
    EXPECT_NE(text.find("  theirs:   K530 1800 1810 Kenedy\\Cork, \"old\"  (s-2:7)\n  write to: (no N line)\n"),
              std::string::npos)
        << text;
    EXPECT_TRUE(text.ends_with("\n2 matches in 2 submissions read\n")) << text;
}

TEST_F(MatchWriters, WriteAnEmptyListWhole) {
    rows.clear();
    // Assigned again after the clear, so the list cannot keep its former rows.
    list.rows = rows;
    EXPECT_EQ(written(list, MatchFormat::Json), "[]\n");
    // The sources are untouched, so 2 submissions still count as read.
    EXPECT_EQ(written(list, MatchFormat::Text), "0 matches in 2 submissions read\n");
}

TEST(MatchFormats, AreKnownByName) {
    EXPECT_EQ(matchformat("text"), MatchFormat::Text);
    EXPECT_EQ(matchformat("csv"), MatchFormat::Csv);
    EXPECT_EQ(matchformat("json"), MatchFormat::Json);
    EXPECT_EQ(matchformat("JSON"), std::nullopt);
}

}  // namespace
}  // namespace ttafel::matching
