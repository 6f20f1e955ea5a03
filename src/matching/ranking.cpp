#include "matching/ranking.h"

#include <algorithm>

#include "platform/utf8.h"

namespace ttafel::matching {

namespace {

constexpr char foldedletter(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The small letter of a capital, for the alphabets surnames and places are
// written in: Latin (with its accented and extended letters), Greek,
// Cyrillic and Armenian. Other characters are their own fold.
constexpr char32_t foldedcase(char32_t c) {
    const auto pair = [c](char32_t first, char32_t last, bool evencapital) {
        return c >= first && c <= last && (c % 2 == 0) == evencapital;
    };
    if (c < 0x80) return static_cast<char32_t>(foldedletter(static_cast<char>(c)));
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) ||
        (c >= 0x410 && c <= 0x42F) || (c >= 0xFF21 && c <= 0xFF3A))
        return c + 0x20;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    if (c >= 0x531 && c <= 0x556) return c + 0x30;
    if (pair(0x100, 0x12F, true) || pair(0x132, 0x137, true) || pair(0x139, 0x148, false) ||
        pair(0x14A, 0x177, true) || pair(0x179, 0x17E, false) || pair(0x1CD, 0x1DC, false) ||
        pair(0x1DE, 0x1EF, true) || pair(0x1F8, 0x21F, true) || pair(0x222, 0x233, true) ||
        pair(0x3D8, 0x3EF, true) || pair(0x460, 0x481, true) || pair(0x48A, 0x4BF, true) ||
        pair(0x4C1, 0x4CE, false) || pair(0x4D0, 0x52F, true) || pair(0x1E00, 0x1E95, true) ||
        pair(0x1EA0, 0x1EFF, true))
        return c + 1;
    switch (c) {
        case 0xB5: return 0x3BC;    // micro sign: mu
        case 0x130: return 'i';     // capital I with a dot
        case 0x178: return 0xFF;    // capital Y with diaeresis
        case 0x17F: return 's';     // long s
        case 0x386: return 0x3AC;
        case 0x388: case 0x389: case 0x38A: return c + 0x25;
        case 0x38C: return 0x3CC;
        case 0x38E: case 0x38F: return c + 0x3F;
        case 0x3C2: return 0x3C3;   // final sigma
        case 0x4C0: return 0x4CF;
        case 0x1E9E: return 0xDF;   // capital sharp s
        default: return c;
    }
}

// Appends the text with every letter folded: surnames and place words
// compare without regard to case. Bytes that are not UTF-8 stay as they are.
void fold(std::string_view text, std::string& out) {
    while (!text.empty()) {
        if (static_cast<unsigned char>(text.front()) < 0x80) {
            out.push_back(foldedletter(text.front()));
            text.remove_prefix(1);
            continue;
        }
        const platform::Utf8Char d = platform::decodeutf8(text);
        if (d.length == 0) {
            out.push_back(text.front());
            text.remove_prefix(1);
            continue;
        }
        platform::appendutf8(out, foldedcase(d.ch));
        text.remove_prefix(d.length);
    }
}

// Place words are runs of letters and digits; any non-ASCII character
// counts as a letter.
constexpr bool inword(char c) {
    return static_cast<unsigned char>(c) >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
           (c >= 'A' && c <= 'Z');
}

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
    surname_.clear();
    fold(line.surname, surname_);
    level_ = std::max(line.earlylevel, line.latelevel);
    letters_.clear();
    fold(line.earlyplace, letters_);
    letters_.push_back(' ');
    fold(line.lateplace, letters_);
    words_.clear();
    std::size_t start = 0;
    for (std::size_t i = 0; i <= letters_.size(); ++i) {
        if (i < letters_.size() && inword(letters_[i])) continue;
        if (i > start) words_.emplace_back(letters_.data() + start, i - start);
        start = i + 1;
    }
    std::sort(words_.begin(), words_.end());
    words_.erase(std::unique(words_.begin(), words_.end()), words_.end());
    placewords_.clear();
    for (const std::string_view word : words_) placewords_.append(word).push_back('\0');
    words_.clear();
}

void RankingKey::assignfolded(std::string_view surname, std::string_view foldedplaces, int level) {
    surname_.assign(surname);
    placewords_.assign(foldedplaces);
    level_ = level;
}

std::vector<std::string_view> RankingKey::placewords() const {
    std::vector<std::string_view> words;
    for (std::string_view rest = placewords_; !rest.empty();) words.push_back(nextword(rest));
    return words;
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
