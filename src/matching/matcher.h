#pragma once
// Matches my data lines against those of other researchers' Tiny Tafels,
// all of mine held and indexed, theirs offered one by one as they are read,
// and ranks the matches as matching/ranking.h says.
#include <array>
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "matching/ranking.h"
#include "matching/tafel_reader.h"

namespace ttafel::matching {

// Soundex codes as written: a capital letter and three digits. Each has a
// number below kCodes.
inline constexpr std::size_t kCodes = 26 * 1000;
bool writtencode(std::string_view code);
std::size_t codenumber(std::string_view code);  // of a written code

struct MatchRules {
    int slack = 0;         // years by which two ranges may miss each other
    bool undated = false;  // lines without years match on their code alone
};

// Kept by the ten thousand, so in 16 bytes: no run holds four billion lines
// or files.
struct Match {
    std::uint32_t mine = 0;    // which of my lines, in the order they were added
    std::uint32_t theirs = 0;  // which of the lines of theirs that matched
    std::uint32_t file = 0;    // the caller's number of their file
    std::uint16_t sharedplaces = 0;  // place words both lines name; a line has far fewer than 65536
    std::uint8_t interest = 0;       // both sides' highest interest levels, added
    bool samespelling = false;

    MatchScore score() const { return {samespelling, sharedplaces, interest}; }
};

// What a match shows of the line of theirs: where it is and what it says.
struct TheirLine {
    int line = 0;
    std::string_view text;  // valid as long as the matcher
};

class Matcher {
public:
    explicit Matcher(MatchRules rules);
    Matcher(const Matcher&) = delete;
    Matcher& operator=(const Matcher&) = delete;

    // All my lines are added before any of theirs is offered.
    void addmine(DataLine line);
    // Whether a line of theirs with this code and years would match one of
    // mine: the others need not be read further.
    bool wants(const LineKey& theirs) const;
    // Matches one line of their file `file` against all of mine; what the
    // matches show of it is kept when it matched. Matches that rank equal
    // keep the order their lines were offered in, so lines are offered in
    // the order of their files and lines: all lines of one file before
    // those of the next, or else code by code in that order (a line of mine
    // meets lines of its own code alone).
    void offer(const DataLine& theirs, std::size_t file);
    // The same for a line known by its code, years, number and ranking key
    // alone: its text is not kept (theirs() shows it empty). Whether it
    // matched, and was kept.
    bool offer(const LineKey& theirs, int line, const RankingKey& key, std::size_t file);
    // Forgets the matches of a file found not to be a Tiny Tafel after all;
    // it must be the file offered last, all of its lines after the others'.
    void dropfile(std::size_t file);

    std::size_t minecount() const { return mine_.size(); }
    std::span<const DataLine> mine() const { return mine_; }
    const DataLine& mine(std::size_t index) const { return mine_[index]; }
    const DataLine& mine(const Match& m) const { return mine(m.mine); }
    TheirLine theirs(const Match& m) const;
    // The matches, best first; ties in the order of my lines, and then in
    // the order offered.
    std::vector<Match> ranked() const;

private:
    struct Years {
        int first = 0, last = 0;
        bool dated = false;
    };
    // What the search needs of one of my lines, kept small so that all of
    // them stay in the cache while thousands of their lines are offered.
    struct Key {
        Years years;
        std::uint32_t older = 0;  // 1 + the number of my line before it with the same code; 0 none
    };
    // My lines with one code. The years of the first few are kept as spans
    // widened by the slack: for most codes, whether a line of theirs is
    // wanted, which every line of theirs asks, then takes no branch on each
    // of my lines.
    static constexpr std::size_t kSpans = 4;
    struct CodeLines {
        std::uint32_t newest = 0;  // 1 + the number of my last line with it; 0 none
        std::uint32_t count = 0;
        std::array<int, kSpans> first, last;  // an empty span meets nothing: first above last
    };
    static CodeLines nolines();
    static Years yearsof(const LineKey& line);
    bool yearsmeet(const Years& a, const Years& b) const;
    const CodeLines& codelines(std::string_view code) const;
    // Calls f(number of my line) for each of my lines whose code and years
    // meet those of `theirs`, until f gives true.
    template <class F>
    void eachmeeting(const LineKey& theirs, F f) const;
    // Offers a line whose ranking key `makekey()` gives, made only once it matched.
    template <class MakeKey>
    bool offerkey(const LineKey& theirs, int line, std::string_view text, std::size_t file, MakeKey makekey);

    static_assert(kCodes <= 0xFFFF, "a code's index into codes_ is kept in two bytes");

    MatchRules rules_;
    std::vector<DataLine> mine_;
    std::vector<RankingKey> minekeys_;    // one for each of my lines
    std::vector<Key> keys_;               // one for each of my lines
    // By code number, where its lines are in codes_: 0, which has none, for
    // the codes I have no line with.
    std::vector<std::uint16_t> codeindex_;
    std::vector<CodeLines> codes_;
    // Their lines that matched, in the order offered: each line's number and
    // its text, which lies in one of textblocks_. What is kept by the ten
    // thousand is never moved as it grows, so that keeping it copies it
    // once: the lines, the matches and the texts are in blocks; the
    // texts of a file dropped stay where they are, unused.
    struct Kept {
        const char* text;
        std::uint32_t length;  // a line is far shorter than 4 GB
        int line;
    };
    std::string_view keeptext(std::string_view text);
    static constexpr std::size_t kTextBlock = 64 * 1024;
    // Grows by blocks of thousands and never moves what it holds: one
    // allocation for each block, not for every few entries.
    template <class T>
    class BlockList {
    public:
        void push_back(const T& value) {
            if (size_ == blocks_.size() * kBlock) blocks_.push_back(std::make_unique_for_overwrite<T[]>(kBlock));
            blocks_[size_ / kBlock][size_ % kBlock] = value;
            ++size_;
        }
        const T& operator[](std::size_t i) const { return blocks_[i / kBlock][i % kBlock]; }
        std::size_t size() const { return size_; }
        bool empty() const { return size_ == 0; }
        const T& back() const { return (*this)[size_ - 1]; }
        void pop_back() { --size_; }
        void shrink(std::size_t size) { size_ = std::min(size_, size); }

    private:
        static constexpr std::size_t kBlock = 4096;
        std::vector<std::unique_ptr<T[]>> blocks_;
        std::size_t size_ = 0;
    };
    BlockList<Kept> theirs_;
    std::vector<std::unique_ptr<char[]>> textblocks_;
    char* blockfree_ = nullptr;  // where the last block's room starts
    std::size_t blockroom_ = 0;
    BlockList<Match> matches_;
    RankingKey theirkey_;  // of the line offered last, kept for its room
};

}  // namespace ttafel::matching
