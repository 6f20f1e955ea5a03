/*
 * Finds which of my lines meet the lines offered from other files, by equal code and overlapping
 * years, and ranks the matches. My lines are added first, chained by code, because an offered line
 * meets only those already there. An offer walks the chain of its code, scores each meeting and
 * keeps the offered text once for all its matches; a cheaper check tells beforehand whether a line
 * would meet anything. Ranking copies the matches into order and leaves the stored ones as they
 * are.
 */
#include "matching/matcher.h"

#include <algorithm>
#include <array>
#include <limits>
#include <numeric>

namespace ttafel::matching {

bool writtencode(std::string_view code) {
    return code.size() == 4 && code[0] >= 'A' && code[0] <= 'Z' &&
           std::all_of(code.begin() + 1, code.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Needs a code that passes writtencode, since nothing is checked here: B123 gives 1 * 1000 + 123 =
// 1123.
std::size_t codenumber(std::string_view code) {
    return static_cast<std::size_t>(code[0] - 'A') * 1000 + static_cast<std::size_t>(code[1] - '0') * 100 +
           static_cast<std::size_t>(code[2] - '0') * 10 + static_cast<std::size_t>(code[3] - '0');
}

namespace {

// Where each bucket, below `buckets`, starts among the matches sorted by bucket.
template <class Matches, class Bucket>
std::vector<std::size_t> bucketstarts(const Matches& matches, std::size_t buckets, Bucket bucket) {
    std::vector<std::size_t> starts(buckets + 1);
    // Each count goes one slot up, so the running sum leaves at a bucket the number of matches
    // before it: counts 2, 0, 3 give starts 0, 2, 2, 5.
    for (std::size_t i = 0; i < matches.size(); ++i) ++starts[bucket(matches[i]) + 1];
    std::partial_sum(starts.begin(), starts.end(), starts.begin());
    return starts;
}

}  // namespace

inline Matcher::Years Matcher::yearsof(const LineKey& line) {
    return {line.firstyear(), line.lastyear(), line.dated()};
}

// The ends are inclusive and the slack widens one side only: with slack 5, 1800-1850 meets a range
// starting in 1855 but not one starting in 1856.
inline bool Matcher::yearsmeet(const Years& a, const Years& b) const {
    if (!a.dated || !b.dated) return rules_.undated;
    return a.first - rules_.slack <= b.last && b.first <= a.last + rules_.slack;
}

inline const Matcher::CodeLines& Matcher::codelines(std::string_view code) const {
    return codes_[codeindex_[codenumber(code)]];
}

// Goes from the newest line of the code to the oldest. Links are line numbers plus one, so 0 ends
// the chain; f returns true to stop early.
template <class F>
void Matcher::eachmeeting(const LineKey& theirs, F f) const {
    const Years years = yearsof(theirs);
    for (std::uint32_t i = codelines(theirs.code).newest; i != 0; i = keys_[i - 1].older)
        if (yearsmeet(keys_[i - 1].years, years) && f(i - 1)) return;
}

// Entry 0 stays empty and stands for every code none of my lines has, so lookups need no special
// case.
Matcher::Matcher(MatchRules rules) : rules_(rules), codeindex_(kCodes), codes_(1, nolines()) {}

Matcher::CodeLines Matcher::nolines() {
    CodeLines lines;
    // An unused span starts after it ends, so no real year range meets it.
    lines.first.fill(std::numeric_limits<int>::max());
    lines.last.fill(std::numeric_limits<int>::min());
    return lines;
}

bool Matcher::wants(const LineKey& theirs) const {
    const CodeLines& lines = codelines(theirs.code);
    // The spans answer only when they cover all my lines of the code and theirs has years;
    // otherwise the chain is walked.
    if (lines.count > kSpans || !theirs.dated()) {
        bool wanted = false;
        eachmeeting(theirs, [&](std::size_t) { return wanted = true; });
        return wanted;
    }
    const Years years = yearsof(theirs);
    // Without a branch per span: each comparison is 0 or 1, and all four are looked at.
    int meets = 0;
    for (std::size_t k = 0; k < kSpans; ++k)
        meets |= static_cast<int>(lines.first[k] <= years.last) & static_cast<int>(years.first <= lines.last[k]);
    return meets != 0;
}

void Matcher::addmine(DataLine line) {
    const Years years = yearsof(line.key());
    std::uint16_t& index = codeindex_[codenumber(line.code)];
    if (index == 0) {
        index = static_cast<std::uint16_t>(codes_.size());
        codes_.push_back(nolines());
    }
    // Taken only after the push_back above, which may move the entries.
    CodeLines& lines = codes_[index];
    if (lines.count < kSpans && (years.dated || rules_.undated)) {
        // A line without years meets every line with --undated.
        lines.first[lines.count] = years.dated ? years.first - rules_.slack : std::numeric_limits<int>::min();
        lines.last[lines.count] = years.dated ? years.last + rules_.slack : std::numeric_limits<int>::max();
    }
    // Counts lines beyond the spans too, which is how wants knows that it must walk the chain.
    ++lines.count;
    keys_.push_back({years, lines.newest});
    lines.newest = static_cast<std::uint32_t>(mine_.size() + 1);
    // Built before the line is moved from below. The three vectors grow together, so one index
    // serves them all.
    minekeys_.emplace_back(line);
    mine_.push_back(std::move(line));
}

template <class MakeKey>
bool Matcher::offerkey(const LineKey& theirs, int line, std::string_view text, std::size_t file,
                       MakeKey makekey) {
    // The key is made at the first meeting only, so a line that meets nothing costs no key.
    const RankingKey* theirkey = nullptr;
    eachmeeting(theirs, [&](std::size_t index) {
        if (theirkey == nullptr) theirkey = &makekey();
        const MatchScore score = scorematch(minekeys_[index], *theirkey);
        // The number their line will get when it is pushed after the walk, shared by all its
        // matches.
        matches_.push_back(Match{static_cast<std::uint32_t>(index), static_cast<std::uint32_t>(theirs_.size()),
                                 static_cast<std::uint32_t>(file), static_cast<std::uint16_t>(score.sharedplaces),
                                 static_cast<std::uint8_t>(score.interest), score.samespelling});
        return false;
    });
    if (theirkey == nullptr) return false;
    const std::string_view kept = keeptext(text);
    theirs_.push_back({kept.data(), static_cast<std::uint32_t>(kept.size()), line});
    return true;
}

void Matcher::offer(const DataLine& theirs, std::size_t file) {
    offerkey(theirs.key(), theirs.line, theirs.text, file, [&]() -> const RankingKey& {
        theirkey_.assign(theirs);
        return theirkey_;
    });
}

bool Matcher::offer(const LineKey& theirs, int line, const RankingKey& key, std::size_t file) {
    return offerkey(theirs, line, {}, file, [&]() -> const RankingKey& { return key; });
}

std::string_view Matcher::keeptext(std::string_view text) {
    // What is left of the old block is given up. Blocks are never resized, so pointers to texts
    // already kept stay good.
    if (text.size() > blockroom_) {
        blockroom_ = std::max(kTextBlock, text.size());
        textblocks_.push_back(std::make_unique_for_overwrite<char[]>(blockroom_));
        blockfree_ = textblocks_.back().get();
    }
    char* const kept = blockfree_;
    std::copy(text.begin(), text.end(), kept);
    blockfree_ += text.size();
    blockroom_ -= text.size();
    return {kept, text.size()};
}

TheirLine Matcher::theirs(const Match& m) const {
    const Kept& kept = theirs_[m.theirs];
    return {kept.line, std::string_view(kept.text, kept.length)};
}

// Only matches at the end are removed, so a file must be dropped before matches of a later one are
// added.
void Matcher::dropfile(std::size_t file) {
    while (!matches_.empty() && matches_.back().file == file) matches_.pop_back();
    theirs_.shrink(matches_.empty() ? 0 : matches_.back().theirs + 1);
}

std::vector<Match> Matcher::ranked() const {
    // Two stable counting sorts, by my line and then by rank, keep the ties
    // in the order offered, which is that of their files and lines. The rank
    // numbers the scores in the order of ranksabove.
    int mostshared = 0;
    for (std::size_t i = 0; i < matches_.size(); ++i) mostshared = std::max<int>(mostshared, matches_[i].sharedplaces);
    const auto interests = static_cast<std::size_t>(kMostInterest) + 1;
    const auto rank = [&](const Match& m) {
        // Same spelling comes before any number of shared places: with mostshared 3 and 2 places
        // shared, the same spelling gives 1, another gives 4 + 3 - 2 = 5. Interest then decides
        // within each value.
        const int places = (m.samespelling ? 0 : mostshared + 1) + mostshared - m.sharedplaces;
        return static_cast<std::size_t>(places) * interests + static_cast<std::size_t>(kMostInterest - m.interest);
    };
    const auto bymine = [](const Match& m) { return std::size_t{m.mine}; };
    const std::size_t ranks = 2 * (static_cast<std::size_t>(mostshared) + 1) * interests;
    // The first sort puts only the matches' numbers in order.
    std::vector<std::size_t> starts = bucketstarts(matches_, mine_.size(), bymine);
    std::vector<std::uint32_t> order(matches_.size());
    for (std::size_t i = 0; i < matches_.size(); ++i)
        order[starts[matches_[i].mine]++] = static_cast<std::uint32_t>(i);
    starts = bucketstarts(matches_, ranks, rank);
    std::vector<Match> out(matches_.size());
    // Going through the matches in the order of my lines keeps that order among equal ranks.
    for (const std::uint32_t i : order) out[starts[rank(matches_[i])]++] = matches_[i];
    return out;
}

}  // namespace ttafel::matching
