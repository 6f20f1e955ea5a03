/*
 * Keeps stored lines in memory, grouped by code and sorted by submission and line, and offers a
 * matcher those whose years can meet the query's. A Batch gathers submissions and lines without
 * the lock; fill() swaps it in whole, while update() removes the changed submissions and merges
 * the batch in. Both act only if the version given is newer than the one held. Readers share the
 * mutex and writers hold it alone.
 */
#include "collection/line_index.h"

#include <algorithm>
#include <limits>
#include <map>
#include <mutex>
#include <stdexcept>

namespace ttafel::collection {

namespace {

// The years my lines with one code meet, widened by the slack.
struct YearSpan {
    int low = 0, high = 0;
};
// The span of a line without years when undated lines are asked for: it
// meets every year.
constexpr YearSpan kAnyYear = {std::numeric_limits<int>::min() / 2, std::numeric_limits<int>::max() / 2};

// The years of my lines with each code: only the codes of lines that can
// match under the rules, in the order of the codes.
std::map<std::string, YearSpan> codespans(const CandidateQuery& query) {
    std::map<std::string, YearSpan> spans;
    for (const matching::LineKey& key : query.mine) {
        if (!matching::writtencode(key.code) || (!key.dated() && !query.rules.undated)) continue;
        const YearSpan years =
            key.dated() ? YearSpan{key.firstyear() - query.rules.slack, key.lastyear() + query.rules.slack} : kAnyYear;
        const auto [at, added] = spans.emplace(std::string(key.code), years);
        // One span covers all my lines with the code, gaps included: 1700 to 1710 and 1800 to 1810
        // become 1700 to 1810, so a stored line of 1750 still goes to the matcher, which decides.
        if (!added) at->second = {std::min(at->second.low, years.low), std::max(at->second.high, years.high)};
    }
    return spans;
}

template <class Record>
bool before(const Record& a, const Record& b) {
    return a.submission != b.submission ? a.submission < b.submission : a.line < b.line;
}

// Needs lines sorted by before(); the range is empty if the submission has none.
template <class Record>
auto submissionlines(const std::vector<Record>& lines, std::uint32_t submission) {
    struct BySubmission {
        bool operator()(const Record& r, std::uint32_t s) const { return r.submission < s; }
        bool operator()(std::uint32_t s, const Record& r) const { return s < r.submission; }
    };
    return std::equal_range(lines.begin(), lines.end(), submission, BySubmission{});
}

// Zero is refused, which leaves it free to mean "nothing excluded" in offer().
std::uint32_t asseq(std::int64_t seq) {
    if (seq <= 0 || seq > std::numeric_limits<std::uint32_t>::max())
        throw std::out_of_range("a submission's number is beyond what the index of lines holds");
    return static_cast<std::uint32_t>(seq);
}

}  // namespace

std::uint32_t LineIndex::StringTable::intern(std::string_view text) {
    if (const auto found = ids_.find(text); found != ids_.end()) return found->second;
    const auto id = static_cast<std::uint32_t>(texts_.size());
    texts_.emplace_back(text);
    ids_.emplace(texts_.back(), id);
    return id;
}

LineIndex::Contents::Contents() : bycode(matching::kCodes) {}

void LineIndex::Batch::add(IndexedSubmission submission) {
    const std::int64_t seq = submission.seq;
    contents_.submissions.emplace(seq, std::move(submission));
}

void LineIndex::Batch::addline(std::int64_t seq, const matching::DataLine& line) {
    // Such a line is dropped silently, before its code is turned into an index into bycode.
    if (!matching::writtencode(line.code)) return;
    folded_.assign(line);
    const std::size_t code = matching::codenumber(line.code);
    contents_.bycode[code].push_back(Record{asseq(seq), static_cast<std::uint32_t>(line.line),
                                            static_cast<std::int16_t>(line.earliest),
                                            static_cast<std::int16_t>(line.latest),
                                            static_cast<std::uint8_t>(folded_.level()),
                                            contents_.strings.intern(folded_.surname()),
                                            contents_.strings.intern(folded_.foldedplaces())});
}

std::int64_t LineIndex::version() const {
    const std::shared_lock lock(mutex_);
    return contents_.version;
}

void LineIndex::fill(std::int64_t version, Batch batch) {
    Contents& fresh = batch.contents_;
    for (std::vector<Record>& lines : fresh.bycode) {
        // Sorted before the lock is taken, so that readers wait only for the swap.
        std::sort(lines.begin(), lines.end(), before<Record>);
        lines.shrink_to_fit();
    }
    fresh.version = version;
    const std::unique_lock lock(mutex_);
    // The old contents land in the batch, a parameter that outlives the lock, so freeing them
    // holds up no reader.
    if (version > contents_.version) std::swap(contents_, fresh);
}

void LineIndex::update(std::int64_t version, std::span<const std::int64_t> changed, Batch batch) {
    Contents& fresh = batch.contents_;
    for (std::vector<Record>& lines : fresh.bycode) std::sort(lines.begin(), lines.end(), before<Record>);
    const std::unique_lock lock(mutex_);
    if (version <= contents_.version) return;
    // Numbers the index did not hold are left out, so a new submission costs no search for old
    // lines. A changed number that is absent from the batch ends up deleted.
    std::vector<std::uint32_t> gone;
    for (const std::int64_t seq : changed)
        if (contents_.submissions.erase(seq) > 0) gone.push_back(asseq(seq));
    for (auto& [seq, submission] : fresh.submissions) contents_.submissions.insert_or_assign(seq, std::move(submission));
    for (std::size_t code = 0; code < matching::kCodes; ++code) {
        std::vector<Record>& lines = contents_.bycode[code];
        for (const std::uint32_t seq : gone) {
            const auto [first, last] = submissionlines(lines, seq);
            lines.erase(first, last);
        }
        std::vector<Record>& added = fresh.bycode[code];
        if (added.empty()) continue;
        // The batch's ids point into its own string table and must be translated before the
        // records are copied. Texts of removed lines stay in the index's table until fill()
        // replaces it.
        for (Record& r : added) {
            r.surname = contents_.strings.intern(fresh.strings.text(r.surname));
            r.places = contents_.strings.intern(fresh.strings.text(r.places));
        }
        const std::size_t held = lines.size();
        lines.insert(lines.end(), added.begin(), added.end());
        // Both runs are already sorted, the old lines up to held and the added ones after it, so a
        // merge restores the order that submissionlines() relies on.
        std::inplace_merge(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(held), lines.end(),
                           before<Record>);
    }
    contents_.version = version;
}

Candidates LineIndex::offer(const CandidateQuery& query, std::int64_t excluded, matching::Matcher& matcher) const {
    Candidates found;
    const std::map<std::string, YearSpan> spans = codespans(query);
    const std::uint32_t left = excluded == 0 ? 0 : asseq(excluded);
    const bool undated = query.rules.undated;
    const std::shared_lock lock(mutex_);

    // Code by code, the first of the stored lines that meet the code's
    // span, in submission and line order: a line of mine meets lines of its
    // own code alone, so its matches come in that order.
    std::vector<bool> matched;
    matching::RankingKey key;
    for (const auto& [code, span] : spans) {
        const std::vector<Record>& lines = contents_.bycode[matching::codenumber(code)];
        std::size_t taken = 0;
        for (const Record& r : lines) {
            // The limit counts lines offered, not lines matched; zero means no limit.
            if (query.percode != 0 && taken == query.percode) break;
            if (r.submission == left) continue;
            const matching::LineKey theirs{code, r.earliest, r.latest};
            // Both ends are inclusive: a span of 1845 to 1865 meets a line of 1865 to 1870, but
            // not one of 1866 to 1870.
            const bool meets = theirs.dated() ? theirs.firstyear() <= span.high && span.low <= theirs.lastyear()
                                              : undated;
            if (!meets) continue;
            ++taken;
            key.assignfolded(contents_.strings.text(r.surname), contents_.strings.text(r.places), r.level);
            if (!matcher.offer(theirs, static_cast<int>(r.line), key, r.submission)) continue;
            // Growth at least doubles to keep resizing rare: submission 10 makes an empty vector
            // 11 long, and submission 11 then makes it 22.
            if (matched.size() <= r.submission) matched.resize(std::max<std::size_t>(r.submission + 1, 2 * matched.size()));
            matched[r.submission] = true;
        }
        if (query.percode == 0 || taken < query.percode) continue;
        const auto [first, last] = submissionlines(lines, left);
        // This counts every line not offered, even those whose years miss the span: 10 lines, 2 of
        // them excluded and 5 taken, give 3. It can be 0 when the limit was reached on the last
        // line.
        const auto leftout = lines.size() - static_cast<std::size_t>(last - first) - taken;
        found.leftout.push_back({code, leftout});
    }
    // Walking the flags upward lists each matched submission once, in order of number, however
    // many of its lines matched. at() throws if a line was added without its submission.
    for (std::size_t seq = 0; seq < matched.size(); ++seq) {
        if (!matched[seq]) continue;
        const IndexedSubmission& submission = contents_.submissions.at(static_cast<std::int64_t>(seq));
        found.submissions.push_back(submission.info);
        found.stored.push_back({submission.seq, submission.version});
    }
    return found;
}

}  // namespace ttafel::collection
