#include "matching/ranking.h"

#include <algorithm>
#include <array>

namespace ttafel::matching {

namespace {

constexpr char foldedletter(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Surnames and place words compare without regard to the case of ASCII letters.
void fold(std::string_view text, std::string& out) {
    out.assign(text);
    for (char& c : out) c = foldedletter(c);
}

// Each byte of a place word as it is folded, and 0 for the bytes between
// words: place words are runs of letters and digits, and any non-ASCII
// character counts as a letter.
constexpr std::array<char, 256> kWordBytes = [] {
    std::array<char, 256> folds{};
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        const bool inword = b >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        folds[static_cast<std::size_t>(b)] = inword ? foldedletter(c) : '\0';
    }
    return folds;
}();

// The next word of a list of words each followed by a '\0'.
std::string_view nextword(std::string_view& words) {
    const std::size_t end = words.find('\0');
    const std::string_view word = words.substr(0, end);
    words.remove_prefix(end + 1);
    return word;
}

// How many words two sorted lists of distinct words have in common.
int sharedcount(std::string_view a, std::string_view b) {
    int shared = 0;
    if (a.empty() || b.empty()) return shared;
    std::string_view i = nextword(a), j = nextword(b);
    for (;;) {
        const int order = i.compare(j);
        if (order <= 0) {
            shared += order == 0;
            if (a.empty()) break;
            i = nextword(a);
        }
        if (order >= 0) {
            if (b.empty()) break;
            j = nextword(b);
        }
    }
    return shared;
}

}  // namespace

void RankingKey::assign(const DataLine& line) {
    fold(line.surname, surname_);
    level_ = std::max(line.earlylevel, line.latelevel);
    letters_.assign(line.earlyplace).append(" ").append(line.lateplace);
    words_.clear();
    std::size_t start = 0;
    for (std::size_t i = 0; i <= letters_.size(); ++i) {
        const char c = i < letters_.size() ? kWordBytes[static_cast<unsigned char>(letters_[i])] : '\0';
        if (c != '\0') {
            letters_[i] = c;
            continue;
        }
        if (i > start) words_.emplace_back(letters_.data() + start, i - start);
        start = i + 1;
    }
    std::sort(words_.begin(), words_.end());
    words_.erase(std::unique(words_.begin(), words_.end()), words_.end());
    placewords_.clear();
    for (const std::string_view word : words_) placewords_.append(word).push_back('\0');
    words_.clear();
}

MatchScore scorematch(const RankingKey& mine, const RankingKey& theirs) {
    return {mine.surname_ == theirs.surname_, sharedcount(mine.placewords_, theirs.placewords_),
            mine.level_ + theirs.level_};
}

MatchScore scorematch(const DataLine& mine, const DataLine& theirs) {
    return scorematch(RankingKey(mine), RankingKey(theirs));
}

bool ranksabove(const MatchScore& a, const MatchScore& b) {
    if (a.samespelling != b.samespelling) return a.samespelling;
    if (a.sharedplaces != b.sharedplaces) return a.sharedplaces > b.sharedplaces;
    return a.interest > b.interest;
}

}  // namespace ttafel::matching
