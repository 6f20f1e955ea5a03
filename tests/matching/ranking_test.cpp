// The ranking of a match of two lines, apart from the matcher that finds them.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "matching/matcher.h"
#include "matching/ranking.h"

namespace ttafel::matching {

// Checks how a pair of lines is scored, how two scores compare, and that the matcher ranks by the
// same comparison. Lines of text become data lines through the real reader, so the scores rest on
// fields as the program parses them. The last test scores each pair itself, sorts the pairs and
// holds the result against the matcher's. The printer stands in the named namespace, where
// googletest finds it by the type of its argument and can show the fields when a comparison fails.
void PrintTo(const MatchScore& s, std::ostream* out) {
    *out << "{" << s.samespelling << ", " << s.sharedplaces << ", " << s.interest << "}";
}

namespace {

DataLine dataline(const std::string& text) {
    std::vector<DataLine> out;
    TafelReader reader([&](DataLine&& line) { out.push_back(std::move(line)); });
    reader.feed("N Test\r\nZ 1\r\n" + text + "\r\n");
    reader.finish();
    EXPECT_EQ(out.size(), 1u) << text;
    // The check above does not stop the test, so an empty result gives a blank line here rather
    // than calling front() on an empty vector.
    return out.empty() ? DataLine{} : out.front();
}

TEST(Ranking, ScoresSpellingPlaceWordsAndInterestOfAnyTwoLines) {
    // Interest fits the higher flag of each line, added: with * as 3, : as 2 and . as 1,
    // "1800*1900." against "1800:1900 " gives 3 + 2 = 5, not 6. A place word counts once however
    // often it recurs, as Kent does, and only when whole: Boston is not Bostonia. Some literals
    // are split because a hex escape would swallow a following letter such as the e of "elik".
    const struct {
        std::string mine, theirs;
        MatchScore score;
    } cases[] = {
        {"S530 1800 1900 Smith", "S530 1800 1900 SMITH", {true, 0, 0}},
        {"S530 1800 1900 Smith", "S530 1800 1900 Smyth", {false, 0, 0}},
        {"S530 1800 1900 Smith\\Boston, MA/Salem, MA", "S530 1800 1900 Smyth\\boston/ma", {false, 2, 0}},
        {"S530 1800 1900 Smith\\Boston", "S530 1800 1900 Smith\\Bostonia", {true, 0, 0}},
        {"S530 1800*1900.Smith", "S530 1800:1900 Smith", {true, 0, 5}},
        {"S530 1800.1900 Smith\\Kent/Kent", "S530 1800 1900:Smith\\St. Mary, Kent/Kent", {true, 1, 3}},
        // Every letter folds, whatever charset the file was in (the last: code page 437).
        {"M460 1800 1900 M\xc3\xbc" "ller\\M\xc3\xbc" "nchen", "M460 1800 1900 M\xc3\x9c" "LLER\\M\xc3\x9c" "NCHEN",
         {true, 1, 0}},
        {"M460 1800 1900 M\xc3\xbc" "ller", "M460 1800 1900 M\x9aLLER", {true, 0, 0}},
        {"K420 1800 1900 \xc3\x87" "elik\\\xc4\xb0" "zmir", "K420 1800 1900 \xc3\xa7" "EL\xc4\xb0K\\izmir", {true, 1, 0}},
        {"D520 1800 1900 \xce\x94\xce\xae\xce\xbc\xce\xbf\xcf\x82", "D520 1800 1900 \xce\x94\xce\x89\xce\x9c\xce\x9f\xce\xa3",
         {true, 0, 0}},
        {"I150 1800 1900 \xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd\xd0\xbe\xd0\xb2", "I150 1800 1900 \xd0\x98\xd0\x92\xd0\x90\xd0\x9d\xd0\x9e\xd0\x92",
         {true, 0, 0}},
        {"G620 1800 1900 Gro\xc3\x9f", "G620 1800 1900 GRO\xe1\xba\x9e", {true, 0, 0}},
        // Years and codes decide whether two lines match, not how well.
        {"S530 1800 1900 Smith\\Ohio", "S530 1990 1999 Smith\\Ohio", {true, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mine + " | " + c.theirs);
        EXPECT_EQ(scorematch(dataline(c.mine), dataline(c.theirs)), c.score);
        // The score must not depend on which line is mine.
        EXPECT_EQ(scorematch(dataline(c.theirs), dataline(c.mine)), c.score);
        // A key made once and assigned again scores alike.
        RankingKey key(dataline("X000 1700 1701 Other\\Nowhere, at/all"));
        // The key still holds another line, so assign has to replace its contents; a surname left
        // over would turn the rows with the same spelling false.
        key.assign(dataline(c.theirs));
        EXPECT_EQ(scorematch(RankingKey(dataline(c.mine)), key), c.score);
    }
}

TEST(Ranking, OrdersSpellingAbovePlaceWordsAboveInterest) {
    // Each score is beaten by the one before it in a higher field while winning in a lower one:
    // spelling has interest 6 against 0 for best, and places has 3 words against 0 for spelling.
    const MatchScore best{true, 2, 0}, spelling{true, 0, 6}, places{false, 3, 0}, interest{false, 0, 6}, none{};
    const MatchScore order[] = {best, spelling, places, interest, none};
    for (std::size_t i = 0; i < std::size(order); ++i) {
        // A score never ranks above its equal, which std::stable_sort requires of its comparison.
        EXPECT_FALSE(ranksabove(order[i], order[i])) << i;
        for (std::size_t j = i + 1; j < std::size(order); ++j) {
            EXPECT_TRUE(ranksabove(order[i], order[j])) << i << " " << j;
            EXPECT_FALSE(ranksabove(order[j], order[i])) << i << " " << j;
        }
    }
}

// The matcher's own order is the one any caller gets with ranksabove.
TEST(Ranking, TheMatcherRanksAsAStableSortWithRanksAbove) {
    Matcher matcher({});
    for (const char* line : {"S530 1800 1900 Smith\\Boston, MA", "S530 1800*1900 Schmidt\\Bremen", "S530 1850 1850 Smyth"})
        matcher.addmine(dataline(line));
    const char* theirs[] = {"S530 1850*1850*Smyth",       "S530 1850 1850 Smith",        "S530 1850 1850 SMITH\\Boston/Salem",
                            "S530 1850:1850 Smith",       "S530 1850 1850 Schmidt\\MA",  "S530 1850.1850 smyth\\Bremen, Boston",
                            "S530 1850 1850 Schmidt\\Ma", "S530 1850 1850 Smith\\Boston"};
    std::vector<DataLine> offered;
    for (std::size_t i = 0; i < std::size(theirs); ++i) {
        offered.push_back(dataline(theirs[i]));
        offered.back().line = static_cast<int>(i);
        // Files 0, 0, 0, 1, 1, 1, 2, 2: the file numbers rise with the index, so file and line
        // order is the order of offering.
        matcher.offer(offered.back(), i / 3);
    }
    struct Found {
        std::uint32_t mine;
        int theirs;
        MatchScore score;
    };
    std::vector<Found> expected;  // in the order of my lines, then their files and lines
    // Every pair belongs here because all lines share S530 and their years overlap: 3 of mine by 8
    // of theirs makes 24 matches.
    for (std::uint32_t m = 0; m < matcher.minecount(); ++m)
        for (const DataLine& line : offered) expected.push_back({m, line.line, scorematch(matcher.mine(m), line)});
    // Stability matters, since many pairs score alike and must stay in the order they were pushed.
    std::stable_sort(expected.begin(), expected.end(),
                     [](const Found& a, const Found& b) { return ranksabove(a.score, b.score); });
    const std::vector<Match> ranked = matcher.ranked();
    ASSERT_EQ(ranked.size(), expected.size());
    for (std::size_t k = 0; k < ranked.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(ranked[k].mine, expected[k].mine);
        EXPECT_EQ(matcher.theirs(ranked[k]).line, expected[k].theirs);
        EXPECT_EQ(ranked[k].score(), expected[k].score);
    }
}

}  // namespace
}  // namespace ttafel::matching
