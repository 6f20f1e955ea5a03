// Which lines match and in what order the matches come.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "matching/matcher.h"

namespace ttafel::matching {
namespace {

// The data lines of a Tiny Tafel made of these lines after a Z line.
std::vector<DataLine> datalines(const std::vector<std::string>& lines) {
    std::vector<DataLine> out;
    TafelReader reader([&](DataLine&& line) { out.push_back(std::move(line)); });
    std::string bytes = "N Test\r\nT 1\r\nZ " + std::to_string(lines.size()) + "\r\n";
    for (const std::string& line : lines) bytes += line + "\r\n";
    reader.feed(bytes);
    reader.finish();
    EXPECT_EQ(out.size(), lines.size());
    return out;
}

// Whether the line of theirs matches; the matcher wants the lines it then matches, and only those.
bool matches(const std::vector<std::string>& mine, const std::string& theirs, MatchRules rules = {}) {
    Matcher m(rules);
    for (DataLine& line : datalines(mine)) m.addmine(std::move(line));
    const DataLine line = datalines({theirs}).at(0);
    const bool wanted = m.wants(line.key());
    m.offer(line, 0);
    const bool matched = !m.ranked().empty();
    EXPECT_EQ(wanted, matched) << theirs;
    return matched;
}

bool matches(const std::string& mine, const std::string& theirs, MatchRules rules = {}) {
    return matches(std::vector<std::string>{mine}, theirs, rules);
}

TEST(Matcher, MatchesEqualCodesWhoseYearsOverlap) {
    const MatchRules none{}, slack5{5, false}, undated{0, true};
    const struct {
        std::string name, mine, theirs;
        MatchRules rules;
        bool match;
    } cases[] = {
        {"overlapping ranges", "K530 1793 1957 Kennedy", "K530 1900 1990 Canady", none, true},
        {"ranges that touch", "K530 1793 1850 Kennedy", "K530 1850 1900 Kennedy", none, true},
        {"one range inside the other", "K530 1700 1990 Kennedy", "K530 1800 1810 Kennedy", none, true},
        {"another code", "K530 1793 1957 Kennedy", "K520 1793 1957 Kenney", none, false},
        {"ranges apart", "K530 1793 1850 Kennedy", "K530 1855 1900 Kennedy", none, false},
        {"ranges apart within the slack", "K530 1793 1850 Kennedy", "K530 1855 1900 Kennedy", slack5, true},
        {"ranges apart by more than the slack", "K530 1793 1850 Kennedy", "K530 1856 1900 Kennedy", slack5, false},
        {"the slack at the other end", "K530 1855 1900 Kennedy", "K530 1793 1850 Kennedy", slack5, true},
        {"one year only", "K530      1850 Kennedy", "K530 1800 1850 Kennedy", none, true},
        {"one year only, outside", "K530 1851      Kennedy", "K530 1800 1850 Kennedy", none, false},
        {"mine undated", "K530           Kennedy", "K530 1800 1850 Kennedy", none, false},
        {"theirs undated", "K530 1800 1850 Kennedy", "K530           Kennedy", none, false},
        {"mine undated with --undated", "K530           Kennedy", "K530 1800 1850 Kennedy", undated, true},
        {"both undated with --undated", "K530           Kennedy", "K530           Kennedy", undated, true},
        {"dated lines still need their years to meet", "K530 1793 1850 Kennedy", "K530 1900 1950 Kennedy",
         undated, false},
        {"years the wrong way round", "K530 1957 1793 Kennedy", "K530 1800 1810 Kennedy", none, true},
        {"a lower-case code letter", "k530 1793 1957 Kennedy", "K530 1800 1810 Kennedy", none, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(matches(c.mine, c.theirs, c.rules), c.match);
    }
}

TEST(Matcher, MatchesAnyOfManyLinesWithTheSameCode) {
    // Lines of mine with ten years between them, more than the matcher keeps
    // as spans, and then one without years.
    std::vector<std::string> mine;
    for (int decade = 0; decade < 7; ++decade)
        mine.push_back("K530 " + std::to_string(1700 + 20 * decade) + " " + std::to_string(1710 + 20 * decade) +
                       " Kennedy");
    mine.push_back("K530           Kennedy");
    for (std::size_t count = 1; count <= mine.size(); ++count) {
        SCOPED_TRACE(count);
        const std::vector<std::string> some(mine.begin(), mine.begin() + static_cast<std::ptrdiff_t>(count));
        const int last = 1710 + 20 * static_cast<int>(std::min<std::size_t>(count, 7) - 1);
        EXPECT_TRUE(matches(some, "K530 " + std::to_string(last) + " 1999 Kennedy"));
        EXPECT_FALSE(matches(some, "K530 " + std::to_string(last + 1) + " 1999 Kennedy"));
        EXPECT_FALSE(matches(some, "K530 1711 1719 Kennedy"));
        EXPECT_TRUE(matches(some, "K530 1711 1719 Kennedy", {1, false}));
        EXPECT_EQ(matches(some, "K530 1711 1719 Kennedy", {0, true}), count == mine.size());
        EXPECT_TRUE(matches(some, "K530           Kennedy", {0, true}));
        EXPECT_FALSE(matches(some, "K530           Kennedy"));
    }
}

TEST(Matcher, RanksSpellingAbovePlacesAboveInterest) {
    Matcher m({});
    for (DataLine& line : datalines({"S530 1800 1900 Smith\\Boston, MA", "S530 1800 1900 Schmidt"}))
        m.addmine(std::move(line));
    const std::vector<DataLine> theirs = datalines({
        "S530 1850*1850*Smyth",                  // 0: code only, high interest
        "S530 1850 1850 Smith",                  // 1: spelling
        "S530 1850 1850 SMITH\\Boston/Salem",    // 2: spelling and a place word
        "S530 1850:1850 Smith",                  // 3: spelling and interest
        "S530 1850 1850 Smyth\\boston",          // 4: code only, a place word
    });
    for (DataLine line : theirs) m.offer(std::move(line), 0);
    // Same spelling first (SMITH matches Smith whatever the case), then the
    // place words in common, then interest; ties in the order of my lines and theirs.
    const std::vector<Match> ranked = m.ranked();
    ASSERT_EQ(ranked.size(), 10u);
    EXPECT_TRUE(ranked[0].samespelling);
    EXPECT_EQ(ranked[0].sharedplaces, 1);
    EXPECT_EQ(m.theirs(ranked[0]).line, theirs[2].line);
    EXPECT_EQ(m.theirs(ranked[1]).line, theirs[3].line);  // interest : above blank
    EXPECT_EQ(m.theirs(ranked[2]).line, theirs[1].line);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ranked[i].mine, 0u);
    // Then the same code only: the place word, the high interest, the rest.
    EXPECT_FALSE(ranked[3].samespelling);
    EXPECT_EQ(m.theirs(ranked[3]).line, theirs[4].line);
    EXPECT_EQ(ranked[3].mine, 0u);
    EXPECT_EQ(m.theirs(ranked[4]).line, theirs[0].line);
    EXPECT_EQ(ranked[4].interest, 3);
    EXPECT_EQ(ranked[4].mine, 0u);
    EXPECT_EQ(m.theirs(ranked[5]).line, theirs[0].line);
    EXPECT_EQ(ranked[5].mine, 1u);
}

TEST(Matcher, ForgetsTheMatchesOfTheFileOfferedLast) {
    Matcher m({});
    m.addmine(datalines({"K530 1793 1957 Kennedy"}).at(0));
    const DataLine theirs = datalines({"K530 1800 1810 Kennedy"}).at(0);
    m.offer(DataLine(theirs), 0);
    m.offer(DataLine(theirs), 1);
    m.dropfile(1);
    ASSERT_EQ(m.ranked().size(), 1u);
    EXPECT_EQ(m.ranked()[0].file, 0u);
}

TEST(Matcher, ShowsEachLineOfTheirsThatMatchedAsItWas) {
    Matcher m({});
    m.addmine(datalines({"K530 1700 1999 Kennedy"}).at(0));
    // Enough texts of theirs that they do not fit in one piece of memory;
    // those of the second file are dropped.
    std::vector<std::string> lines;
    for (int i = 0; i < 3000; ++i) lines.push_back("K530 1800 1850 Kennedy\\Place " + std::to_string(i));
    const std::vector<DataLine> theirs = datalines(lines);
    for (std::size_t file = 0; file < 3; ++file) {
        for (std::size_t i = file * 1000; i < (file + 1) * 1000; ++i) m.offer(theirs[i], file);
        if (file == 1) m.dropfile(1);
    }
    const std::vector<Match> ranked = m.ranked();
    ASSERT_EQ(ranked.size(), 2000u);
    for (std::size_t k = 0; k < ranked.size(); ++k) {
        const DataLine& offered = theirs[k < 1000 ? k : k + 1000];
        EXPECT_EQ(m.theirs(ranked[k]).text, offered.text);
        EXPECT_EQ(m.theirs(ranked[k]).line, offered.line);
    }
}

}  // namespace
}  // namespace ttafel::matching
