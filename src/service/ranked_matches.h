#pragma once
// My lines ranked against the collection's, as a match answer and a match
// page show them: the same candidates, the same matcher, the same order.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "collection/store.h"
#include "matching/match_writers.h"
#include "matching/matcher.h"

namespace ttafel::service {

// Rows of matches, and the texts of theirs read for them from the store
// (none for a line that changed since): the rows' views are into those (a
// vector moved keeps its strings where they are).
struct MatchRows {
    std::vector<std::optional<std::string>> texts;
    std::vector<matching::MatchRow> rows;
};

struct RankedMatches {
    std::unique_ptr<matching::Matcher> matcher;  // my lines, and the text of theirs when it was offered them
    // Their submissions, where their lines are stored, and the codes left out.
    collection::Candidates candidates;
    collection::Store* store = nullptr;   // where their texts are read; none: the matcher holds them
    std::vector<matching::Match> ranked;  // best first
    std::uint64_t leftout = 0;            // candidates beyond the cap, of every code

    // The writers' rows of ranked[first, first + count), as far as there are
    // any. A row is left out whose line of theirs changed since it was
    // ranked: its submission was replaced or removed in the meantime.
    collection::StoreResult<MatchRows> rows(std::size_t first, std::size_t count) const;
    // The submissions the rows' sources number.
    std::vector<matching::MatchSource> sources() const;
};

// Leaves out the lines of the submission `excluded` (empty: none); takes at
// most `percode` stored lines of each code of mine.
collection::StoreResult<RankedMatches> rankmatches(collection::Store& store, std::vector<matching::DataLine> mine,
                                                   const matching::MatchRules& rules, std::string_view excluded,
                                                   std::size_t percode);

// The same against one stored submission's lines alone.
RankedMatches rankagainst(std::vector<matching::DataLine> mine, const matching::MatchRules& rules,
                          const collection::Submission& theirs);

}  // namespace ttafel::service
