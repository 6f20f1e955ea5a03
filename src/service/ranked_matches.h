#pragma once
// My lines ranked against the collection's, as a match answer and a match
// page show them: the same candidates, the same matcher, the same order.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "collection/store.h"
#include "matching/match_writers.h"
#include "matching/matcher.h"

namespace ttafel::service {

struct RankedMatches {
    std::unique_ptr<matching::Matcher> matcher;  // my lines, and the text of theirs
    collection::Candidates candidates;  // their submissions and the codes left out; no lines, once offered
    std::vector<matching::Match> ranked;  // best first
    std::uint64_t leftout = 0;            // candidates beyond the cap, of every code

    // The writers' rows of ranked[first, first + count), as far as there are any.
    std::vector<matching::MatchRow> rows(std::size_t first, std::size_t count) const;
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
