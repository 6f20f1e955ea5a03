#include "service/ranked_matches.h"

#include <algorithm>

namespace ttafel::service {

std::vector<matching::MatchRow> RankedMatches::rows(std::size_t first, std::size_t count) const {
    const std::size_t from = std::min(ranked.size(), first);
    const std::size_t to = std::min(ranked.size(), from + count);
    std::vector<matching::MatchRow> out;
    for (std::size_t i = from; i < to; ++i) {
        const matching::TheirLine theirs = matcher->theirs(ranked[i]);
        out.push_back({ranked[i].mine, ranked[i].file, theirs.line, theirs.text, ranked[i].score()});
    }
    return out;
}

std::vector<matching::MatchSource> RankedMatches::sources() const {
    std::vector<matching::MatchSource> out;
    for (const collection::SubmissionInfo& s : candidates.submissions) out.push_back({s.id, s.name});
    return out;
}

namespace {

// A matcher holding my lines, for the candidates to be offered to.
RankedMatches withmine(std::vector<matching::DataLine> mine, const matching::MatchRules& rules) {
    RankedMatches result;
    result.matcher = std::make_unique<matching::Matcher>(rules);
    for (matching::DataLine& line : mine) result.matcher->addmine(std::move(line));
    return result;
}

// Offered in submission order, oldest first, as files in the order given:
// matches that rank equal come in that order.
// The matcher keeps what the matches show of their lines; the lines
// themselves are let go before the matches are ranked and written.
void offercandidates(RankedMatches& result) {
    for (const collection::Candidates::Line& c : result.candidates.lines) result.matcher->offer(c.line, c.submission);
    std::vector<collection::Candidates::Line>().swap(result.candidates.lines);
    result.ranked = result.matcher->ranked();
}

}  // namespace

collection::StoreResult<RankedMatches> rankmatches(collection::Store& store, std::vector<matching::DataLine> mine,
                                                   const matching::MatchRules& rules, std::string_view excluded,
                                                   std::size_t percode) {
    RankedMatches result = withmine(std::move(mine), rules);
    collection::CandidateQuery query;
    for (const matching::DataLine& line : result.matcher->mine()) query.mine.push_back(line.key());
    query.rules = rules;
    query.excluded = std::string(excluded);
    query.percode = percode;
    collection::StoreResult<collection::Candidates> found = store.candidates(query);
    if (auto* error = std::get_if<collection::StoreError>(&found)) return std::move(*error);
    result.candidates = std::move(std::get<collection::Candidates>(found));
    offercandidates(result);
    for (const collection::Candidates::LeftOut& code : result.candidates.leftout) result.leftout += code.lines;
    return result;
}

RankedMatches rankagainst(std::vector<matching::DataLine> mine, const matching::MatchRules& rules,
                          const collection::Submission& theirs) {
    RankedMatches result = withmine(std::move(mine), rules);
    result.candidates.submissions.push_back(theirs.info);
    for (const matching::DataLine& line : theirs.lines) result.candidates.lines.push_back({0, line});
    offercandidates(result);
    return result;
}

}  // namespace ttafel::service
