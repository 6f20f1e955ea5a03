#include "matching/matcher.h"

#include <algorithm>

namespace ttafel::matching {

namespace {

char foldedletter(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Surnames and place words compare without regard to the case of ASCII letters.
std::string folded(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = foldedletter(c);
    return out;
}

bool samefolded(std::string_view text, std::string_view foldedtext) {
    return std::equal(text.begin(), text.end(), foldedtext.begin(), foldedtext.end(),
                      [](char a, char b) { return foldedletter(a) == b; });
}

// The words of both places: runs of letters and digits (any non-ASCII
// character counts as a letter), folded, sorted, each once. The words are
// views into `letters`, where both places are kept folded.
void placewords(const DataLine& line, std::string& letters, std::vector<std::string_view>& words) {
    const auto inword = [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b >= 0x80 || (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
    };
    letters.assign(line.earlyplace).append(" ").append(line.lateplace);
    for (char& c : letters) c = foldedletter(c);
    words.clear();
    for (auto c = letters.cbegin(); c != letters.cend();) {
        const auto end = std::find_if_not(c, letters.cend(), inword);
        if (end != c) words.emplace_back(c, end);
        c = std::find_if(end, letters.cend(), inword);
    }
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
}

// How many words two sorted lists of distinct words have in common.
int sharedcount(const std::vector<std::string>& a, const std::vector<std::string_view>& b) {
    int shared = 0;
    auto j = b.begin();
    for (auto i = a.begin(); i != a.end() && j != b.end();) {
        if (*i < *j) {
            ++i;
        } else if (*j < *i) {
            ++j;
        } else {
            ++shared, ++i, ++j;
        }
    }
    return shared;
}

int highestlevel(const DataLine& line) {
    return std::max(line.earlylevel, line.latelevel);
}

struct Range {
    int first, last;
};

// The years a line covers; a line with one year covers that year.
Range yearsof(const LineKey& line) {
    const int a = line.earliest > 0 ? line.earliest : line.latest;
    const int b = line.latest > 0 ? line.latest : line.earliest;
    return {std::min(a, b), std::max(a, b)};
}

std::size_t codenumber(std::string_view code) {
    return static_cast<std::size_t>(code[0] - 'A') * 1000 + static_cast<std::size_t>(code[1] - '0') * 100 +
           static_cast<std::size_t>(code[2] - '0') * 10 + static_cast<std::size_t>(code[3] - '0');
}

}  // namespace

std::span<const std::size_t> Matcher::withcode(std::string_view code) const {
    const std::size_t number = codenumber(code);
    if (!mycodes_[number]) return {};
    return bycode_[number];
}

bool Matcher::wants(const LineKey& theirs) const {
    for (const std::size_t index : withcode(theirs.code))
        if (yearsmeet(mine_[index].line.key(), theirs)) return true;
    return false;
}

void Matcher::addmine(DataLine line) {
    bycode_.resize(kCodes);
    const std::size_t number = codenumber(line.code);
    bycode_[number].push_back(mine_.size());
    mycodes_.set(number);
    Mine m{std::move(line), {}, {}};
    m.foldedsurname = folded(m.line.surname);
    placewords(m.line, lineletters_, linewords_);
    m.placewords.assign(linewords_.begin(), linewords_.end());
    mine_.push_back(std::move(m));
}

bool Matcher::yearsmeet(const LineKey& a, const LineKey& b) const {
    if (!a.dated() || !b.dated()) return rules_.undated;
    const Range ra = yearsof(a);
    const Range rb = yearsof(b);
    return ra.first - rules_.slack <= rb.last && rb.first <= ra.last + rules_.slack;
}

void Matcher::offer(const DataLine& theirs, std::size_t file) {
    bool matched = false;
    for (const std::size_t index : withcode(theirs.code)) {
        const Mine& m = mine_[index];
        if (!yearsmeet(m.line.key(), theirs.key())) continue;
        if (!matched) {
            placewords(theirs, lineletters_, linewords_);
            matched = true;
        }
        matches_.push_back(Match{index, theirs_.size(), file, samefolded(theirs.surname, m.foldedsurname),
                                 sharedcount(m.placewords, linewords_),
                                 highestlevel(m.line) + highestlevel(theirs)});
    }
    if (!matched) return;
    theirtexts_ += theirs.text;
    theirs_.push_back({theirs.line, theirtexts_.size()});
}

TheirLine Matcher::theirs(const Match& m) const {
    const std::size_t begin = m.theirs > 0 ? theirs_[m.theirs - 1].end : 0;
    return {theirs_[m.theirs].line, std::string_view(theirtexts_).substr(begin, theirs_[m.theirs].end - begin)};
}

void Matcher::dropfile(std::size_t file) {
    while (!matches_.empty() && matches_.back().file == file) matches_.pop_back();
    theirs_.resize(matches_.empty() ? 0 : matches_.back().theirs + 1);
    theirtexts_.resize(theirs_.empty() ? 0 : theirs_.back().end);
}

std::vector<Match> Matcher::ranked() const {
    std::vector<Match> out = matches_;
    // No two matches pair the same two lines: the order is total.
    std::sort(out.begin(), out.end(), [](const Match& a, const Match& b) {
        if (a.samespelling != b.samespelling) return a.samespelling;
        if (a.sharedplaces != b.sharedplaces) return a.sharedplaces > b.sharedplaces;
        if (a.interest != b.interest) return a.interest > b.interest;
        if (a.mine != b.mine) return a.mine < b.mine;
        if (a.file != b.file) return a.file < b.file;
        return a.theirs < b.theirs;
    });
    return out;
}

}  // namespace ttafel::matching
