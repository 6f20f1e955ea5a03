/*
 * Ranks my data lines against others' lines and hands the result out in pages. Either a store
 * offers its candidates to a matcher that already holds my lines, or one given submission's lines
 * are offered directly; the matcher's ranking is then kept with the list of submissions its file
 * numbers point into. Pages are cut from that ranking afterwards, and with a store the line texts
 * are fetched only for the page asked for.
 */
#include "service/ranked_matches.h"

#include <algorithm>

namespace ttafel::service {

collection::StoreResult<MatchRows> RankedMatches::rows(std::size_t first, std::size_t count) const {
    // Both ends are clamped, and count is compared with what remains rather than added to first,
    // so a huge count cannot overflow. With 10 ranked, first 8 and count 5 give 8 to 10; first 20
    // gives an empty page.
    const std::size_t from = std::min(ranked.size(), first);
    const std::size_t to = from + std::min(ranked.size() - from, count);
    MatchRows out;
    if (store != nullptr) {
        std::vector<collection::StoredLine> where;
        for (std::size_t i = from; i < to; ++i)
            where.push_back({candidates.stored[ranked[i].file], matcher->theirs(ranked[i]).line});
        auto texts = store->linetexts(where);
        if (auto* error = std::get_if<collection::StoreError>(&texts)) return std::move(*error);
        out.texts = std::move(std::get<std::vector<std::optional<std::string>>>(texts));
    }
    for (std::size_t i = from; i < to; ++i) {
        const matching::TheirLine theirs = matcher->theirs(ranked[i]);
        std::string_view text = theirs.text;
        if (store != nullptr) {
            // A line the store gives no text for is left out, so a page can hold fewer rows than
            // asked. The texts are indexed by place in the page, not by row.
            if (!out.texts[i - from]) continue;
            text = *out.texts[i - from];
        }
        out.rows.push_back({ranked[i].mine, ranked[i].file, theirs.line, text, ranked[i].score()});
    }
    return out;
}

std::vector<matching::MatchSource> RankedMatches::sources() const {
    std::vector<matching::MatchSource> out;
    for (const auto& s : candidates.submissions) out.push_back({s->id, s->name});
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

}  // namespace

collection::StoreResult<RankedMatches> rankmatches(collection::Store& store, std::vector<matching::DataLine> mine,
                                                   const matching::MatchRules& rules, std::string_view excluded,
                                                   std::size_t percode) {
    // This moves my lines into the matcher, so the query's keys below are read back from there.
    RankedMatches result = withmine(std::move(mine), rules);
    collection::CandidateQuery query;
    for (const matching::DataLine& line : result.matcher->mine()) query.mine.push_back(line.key());
    query.rules = rules;
    query.excluded = std::string(excluded);
    query.percode = percode;
    collection::StoreResult<collection::Candidates> found = store.offercandidates(query, *result.matcher);
    if (auto* error = std::get_if<collection::StoreError>(&found)) return std::move(*error);
    result.candidates = std::move(std::get<collection::Candidates>(found));
    // Only the pointer is kept: the store must outlive the result, since rows() reads from it.
    result.store = &store;
    result.ranked = result.matcher->ranked();
    // Their files were numbered as the store numbers their submissions:
    // now as the candidates list them.
    const std::vector<collection::StoredSubmission>& stored = result.candidates.stored;
    // Sized by the last number, so this relies on stored being in ascending order of number.
    // Numbers 3 and 7 give a table of 8 with listed[3] = 0 and listed[7] = 1, and a match in file
    // 7 becomes file 1.
    std::vector<std::uint32_t> listed(stored.empty() ? 0 : static_cast<std::size_t>(stored.back().number) + 1);
    for (std::size_t i = 0; i < stored.size(); ++i)
        listed[static_cast<std::size_t>(stored[i].number)] = static_cast<std::uint32_t>(i);
    for (matching::Match& m : result.ranked) m.file = listed[m.file];
    for (const collection::Candidates::LeftOut& code : result.candidates.leftout) result.leftout += code.lines;
    return result;
}

RankedMatches rankagainst(std::vector<matching::DataLine> mine, const matching::MatchRules& rules,
                          const collection::Submission& theirs) {
    RankedMatches result = withmine(std::move(mine), rules);
    result.candidates.submissions.push_back(std::make_shared<const collection::SubmissionInfo>(theirs.info));
    // File 0 is the index of the only submission listed above.
    for (const matching::DataLine& line : theirs.lines) result.matcher->offer(line, 0);
    result.ranked = result.matcher->ranked();
    return result;
}

}  // namespace ttafel::service
