#pragma once
// How good a match of two data lines is, whoever found the pair: the matcher
// over files, or a collection that fetched candidate lines from its store.
//
//   MatchScore s = scorematch(mine, theirs);   // any two lines, in any order of search
//   ranksabove(a, b)                           // a is shown before b
//
// The ranking asks three things, in this order: the same spelling of the
// surname (case folded), more place words named by both lines (case folded),
// more interest (the highest level of each line, added). Matches that rank
// equal keep the order in which they were found: of my lines, then of their
// files (or submissions), then of their lines; std::stable_sort with
// ranksabove over matches in that order gives the order `ttafel match` shows.
//
// To score one line against many, make its RankingKey once and use the
// second form of scorematch; RankingKey::assign reuses its room.
#include <string>
#include <string_view>
#include <vector>

#include "matching/tafel_reader.h"
#include "surnames/interest_levels.h"

namespace ttafel::matching {

// The interest of a match of two lines flagged '*'.
inline constexpr int kMostInterest = 2 * (static_cast<int>(surnames::interestchars.size()) - 1);

struct MatchScore {
    bool samespelling = false;
    int sharedplaces = 0;  // distinct place words both lines name
    int interest = 0;      // 0 to kMostInterest
    bool operator==(const MatchScore&) const = default;
};

// What the ranking compares of one line: its surname and place words, case
// folded, and its highest interest level.
class RankingKey {
public:
    RankingKey() = default;
    explicit RankingKey(const DataLine& line) { assign(line); }
    void assign(const DataLine& line);
    // The key of a line folded before: its surname(), foldedplaces() and
    // level() as another key gave them.
    void assignfolded(std::string_view surname, std::string_view foldedplaces, int level);

    // What is compared, for a store that searches by it: the surname
    // folded, and the place words, folded, sorted, each once.
    std::string_view surname() const { return surname_; }
    std::vector<std::string_view> placewords() const;
    // The place words as one text, each followed by a '\0', for a store
    // that keeps the key.
    std::string_view foldedplaces() const { return placewords_; }
    int level() const { return level_; }

private:
    friend MatchScore scorematch(const RankingKey& mine, const RankingKey& theirs);
    std::string surname_;
    std::string placewords_;  // sorted, distinct, each followed by a '\0'
    int level_ = 0;
    // Room for the next assign: both places folded, and views of their words.
    std::string letters_;
    std::vector<std::string_view> words_;
};

MatchScore scorematch(const RankingKey& mine, const RankingKey& theirs);
MatchScore scorematch(const DataLine& mine, const DataLine& theirs);

// Whether a match scored `a` is shown before one scored `b`.
bool ranksabove(const MatchScore& a, const MatchScore& b);

}  // namespace ttafel::matching
