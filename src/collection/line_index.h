#pragma once
// What a match asks of every stored line, held in memory: the line's code,
// years and ranking key, and where it is stored. A match walks the lines of
// my codes here in submission and line order, as the database's index of
// codes would give them, without reading a row for each; only the texts of
// the page of matches shown are read from the database afterwards.
//
// The store keeps it as the database is: each change any service makes to a
// submission is numbered in the database (its table of changes), and the
// index holds every change up to version(). Many threads match at once;
// an update waits for the matches in progress and is put in place at once.
#include <cstdint>
#include <deque>
#include <memory>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "collection/store.h"
#include "matching/matcher.h"
#include "matching/ranking.h"

namespace ttafel::collection {

// A submission as the index holds it.
struct IndexedSubmission {
    std::int64_t seq = 0;      // the store's number of it
    std::int64_t version = 0;  // the change that made its lines what they are
    std::shared_ptr<const SubmissionInfo> info;
};

class LineIndex {
    // Texts kept once however many lines have them: folded surnames and
    // lists of place words.
    class StringTable {
    public:
        std::uint32_t intern(std::string_view text);
        std::string_view text(std::uint32_t id) const { return texts_[id]; }

    private:
        std::deque<std::string> texts_;  // a deque: the views in ids_ stay valid as it grows
        std::unordered_map<std::string_view, std::uint32_t> ids_;
    };

    // One stored line, in 24 bytes: a million of them are held.
    struct Record {
        std::uint32_t submission;  // seq
        std::uint32_t line;
        std::int16_t earliest;     // years have four digits at most
        std::int16_t latest;
        std::uint8_t level;        // the ranking key's
        std::uint32_t surname;     // the ranking key's, in strings
        std::uint32_t places;      // the ranking key's, in strings
    };

    struct Contents {
        Contents();
        std::int64_t version = -1;  // -1: never filled
        // By code number, in submission and line order: lines of written
        // codes alone, as no other line matches.
        std::vector<std::vector<Record>> bycode;
        std::unordered_map<std::int64_t, IndexedSubmission> submissions;
        StringTable strings;
    };

public:
    // What the index is to hold of some submissions, read from the database.
    class Batch {
    public:
        void add(IndexedSubmission submission);
        // A line of a submission added before.
        void addline(std::int64_t seq, const matching::DataLine& line);

    private:
        friend class LineIndex;
        Contents contents_;
        matching::RankingKey folded_;  // room reused from line to line
    };

    // The change the index holds everything up to; -1 before it was filled.
    std::int64_t version() const;
    // Everything, as of change `version`.
    void fill(std::int64_t version, Batch batch);
    // The submissions `changed` since the index's version, as of change
    // `version`: those in the batch as they are now, the others removed.
    void update(std::int64_t version, std::span<const std::int64_t> changed, Batch batch);

    // Offers `matcher` the stored lines the query finds (CandidateQuery),
    // leaving out the submission numbered `excluded` (0: none).
    Candidates offer(const CandidateQuery& query, std::int64_t excluded, matching::Matcher& matcher) const;

private:
    mutable std::shared_mutex mutex_;
    Contents contents_;
};

}  // namespace ttafel::collection
