#include "gedcom/dates.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace ttafel::gedcom {

namespace {

enum class Calendar { Gregorian, Julian, French, Hebrew, Unknown };

// Where a word stands in a date value.
enum class Word : std::uint8_t {
    Other,      // any other word: a number, an event word, a weekday, ...
    Qualifier,  // ABT, CAL, EST, BEF, AFT, INT and their spoken forms
    Range,      // BET, EITHER: the earlier year of two dates counts
    From,       // FROM: the first date of two counts
    To,         // TO: the second date follows, or at the very start the only date
    Second,     // AND, OR, "-": the second date follows
    Month,
    BeforeEra,  // B.C., BC, BCE
    CalendarName,
};

constexpr std::array<std::string_view, 12> kMonths = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                      "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
constexpr std::array<std::string_view, 12> kMonthNames = {
    "JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
    "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
// French republican months; the first four start in the common year before
// the one most of the republican year falls in.
constexpr std::array<std::string_view, 13> kFrenchMonths = {
    "VEND", "BRUM", "FRIM", "NIVO", "PLUV", "VENT", "GERM",
    "FLOR", "PRAI", "MESS", "THER", "FRUC", "COMP"};
// Hebrew months; the year begins with the first three.
constexpr std::array<std::string_view, 13> kHebrewMonths = {
    "TSH", "CSH", "KSL", "TVT", "SHV", "ADR", "ADS", "NSN", "IYR", "SVN", "TMZ", "AAV", "ELL"};

struct KindedWord {
    std::string_view text;
    Word kind;
};
// The words besides the month tables' that have a place in a date.
constexpr auto kDateWords = std::to_array<KindedWord>({
    {"ABT", Word::Qualifier}, {"ABOUT", Word::Qualifier}, {"CAL", Word::Qualifier},
    {"EST", Word::Qualifier}, {"BEF", Word::Qualifier}, {"BEFORE", Word::Qualifier},
    {"AFT", Word::Qualifier}, {"AFTER", Word::Qualifier}, {"INT", Word::Qualifier},
    {"CA", Word::Qualifier}, {"CCA", Word::Qualifier}, {"C", Word::Qualifier},
    {"CIRCA", Word::Qualifier}, {"APX", Word::Qualifier}, {"CIR", Word::Qualifier},
    {"APPROX", Word::Qualifier}, {"CALC", Word::Qualifier}, {"ESTIMATED", Word::Qualifier},
    {"CALCULATED", Word::Qualifier},
    {"BET", Word::Range}, {"BETWEEN", Word::Range}, {"EITHER", Word::Range},
    {"FROM", Word::From}, {"TO", Word::To},
    {"AND", Word::Second}, {"OR", Word::Second}, {"-", Word::Second},
    {"BC", Word::BeforeEra}, {"BCE", Word::BeforeEra}, {"B.C", Word::BeforeEra},
    {"GREGORIAN", Word::CalendarName}, {"JULIAN", Word::CalendarName},
    {"FRENCH_R", Word::CalendarName}, {"HEBREW", Word::CalendarName},
    {"SEPT", Word::Month},
});

constexpr char capital(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The word equals `capitals`, a text in capitals, without regard to case.
constexpr bool spelled(std::string_view word, std::string_view capitals) {
    if (word.size() != capitals.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (capital(word[i]) != capitals[i]) return false;
    return true;
}

// A word of at most kLongestSpelling bytes in capitals, packed into numbers
// so that two spellings compare in a few instructions.
struct Spelling {
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
    std::uint8_t size = 0;
    constexpr bool operator==(const Spelling&) const = default;
};
constexpr std::size_t kLongestSpelling = 16;

constexpr Spelling spelling(std::string_view word) {
    Spelling s;
    s.size = static_cast<std::uint8_t>(word.size());
    for (std::size_t i = 0; i < word.size(); ++i) {
        const std::uint64_t byte = static_cast<unsigned char>(capital(word[i]));
        (i < 8 ? s.head : s.tail) |= byte << (8 * (i % 8));
    }
    return s;
}

template <std::size_t N>
constexpr int indexof(const std::array<std::string_view, N>& table, std::string_view word) {
    for (std::size_t i = 0; i < N; ++i)
        if (table[i] == word) return static_cast<int>(i);
    return -1;
}

// A word with a place in a date, and for a month its index in the French and
// Hebrew month tables (-1: not a month of that calendar).
struct Keyword {
    Spelling spelling;  // size 0: a free slot of the table
    Word kind = Word::Other;
    std::int8_t french = -1;
    std::int8_t hebrew = -1;
};

// The keywords in a hash table with room to spare, so that most look-ups
// take one slot.
constexpr std::size_t kSlots = 256;

constexpr std::size_t slotof(const Spelling& s) {
    return static_cast<std::size_t>(((s.head ^ (s.tail * 31) ^ s.size) * 0x9E3779B97F4A7C15ULL) >> 56) % kSlots;
}

// Calls `f(text, kind)` for every word with a place in a date.
template <typename F>
constexpr void eachkeyword(F f) {
    for (const KindedWord& w : kDateWords) f(w.text, w.kind);
    for (std::string_view m : kMonths) f(m, Word::Month);
    for (std::string_view m : kMonthNames) f(m, Word::Month);
    for (std::string_view m : kFrenchMonths) f(m, Word::Month);
    for (std::string_view m : kHebrewMonths) f(m, Word::Month);
}

constexpr std::array<Keyword, kSlots> kKeywords = [] {
    std::array<Keyword, kSlots> table{};
    eachkeyword([&](std::string_view text, Word kind) {
        const Spelling s = spelling(text);
        std::size_t slot = slotof(s);
        while (table[slot].spelling.size != 0 && !(table[slot].spelling == s)) slot = (slot + 1) % kSlots;
        table[slot] = {s, kind, static_cast<std::int8_t>(indexof(kFrenchMonths, text)),
                       static_cast<std::int8_t>(indexof(kHebrewMonths, text))};
    });
    return table;
}();

constexpr const Keyword* findkeyword(const Spelling& s) {
    for (std::size_t slot = slotof(s); kKeywords[slot].spelling.size != 0; slot = (slot + 1) % kSlots) {
        if (kKeywords[slot].spelling == s) return &kKeywords[slot];
    }
    return nullptr;
}

// Every word is found as what it is: no spelling is a word of two kinds (MAY
// is a month of two tables), and none is too long to be packed.
static_assert([] {
    bool found = true;
    eachkeyword([&](std::string_view text, Word kind) {
        const Keyword* k = text.size() <= kLongestSpelling ? findkeyword(spelling(text)) : nullptr;
        found = found && k && k->kind == kind;
    });
    return found;
}());

bool isdecimal(char c) { return c >= '0' && c <= '9'; }

// The keyword a word is, in any case; nullptr for any other word.
const Keyword* keyword(std::string_view word) {
    // No keyword starts with a digit, and most words of dates do.
    if (word.size() > kLongestSpelling || isdecimal(word[0])) return nullptr;
    return findkeyword(spelling(word));
}

bool isdigits(std::string_view s) {
    for (char c : s)
        if (!isdecimal(c)) return false;
    return !s.empty();
}

int tonumber(std::string_view s) {
    int n = 0;
    for (char c : s) {
        if (n > 100000) return n;  // far beyond any year; no overflow
        n = n * 10 + (c - '0');
    }
    return n;
}

Calendar calendarnamed(std::string_view name) {
    if (spelled(name, "GREGORIAN") || spelled(name, "DGREGORIAN")) return Calendar::Gregorian;
    if (spelled(name, "JULIAN") || spelled(name, "DJULIAN")) return Calendar::Julian;
    if (spelled(name, "FRENCH_R") || spelled(name, "DFRENCH R")) return Calendar::French;
    if (spelled(name, "HEBREW") || spelled(name, "DHEBREW")) return Calendar::Hebrew;
    return Calendar::Unknown;
}

// A year with an optional dual part: 1699/00 -> 1700, 1648/9 -> 1649,
// 1699/1700 -> 1700. The second part replaces as many last digits of the
// first; a result below the first year is in the next century (or decade).
int dualyear(std::string_view first, std::string_view second) {
    int year = tonumber(first);
    if (second.size() >= first.size()) return tonumber(second);
    int unit = 1;
    // No year has more than a handful of digits; the cap keeps unit from overflowing.
    for (std::size_t k = 0; k < second.size() && unit < 1000000; ++k) unit *= 10;
    int result = year - year % unit + tonumber(second);
    return result < year ? result + unit : result;
}

// The year of a numeric date such as 19/08/1990, 7.4.2023 or 1986-07-05: its
// first group of three or four digits.
int numericdateyear(std::string_view token) {
    std::size_t pos = 0;
    while (pos <= token.size()) {
        std::size_t end = token.find_first_of("/.-", pos);
        if (end == std::string_view::npos) end = token.size();
        std::string_view group = token.substr(pos, end - pos);
        if (isdigits(group) && group.size() >= 3 && group.size() <= 4) return tonumber(group);
        pos = end + 1;
    }
    return 0;
}

bool isnumericdate(std::string_view token) {
    if (token.find_first_of("/.-") == std::string_view::npos) return false;
    return std::all_of(token.begin(), token.end(),
                       [](char c) { return isdecimal(c) || c == '/' || c == '.' || c == '-'; });
}

// The year a number or numeric date gives, 0 for any other word. A number
// followed by a month is its day.
int yearofword(std::string_view word, bool nextismonth) {
    if (isdigits(word)) return nextismonth ? 0 : tonumber(word);
    if (!isnumericdate(word)) return 0;
    std::size_t slash = word.find('/');
    std::string_view first = word.substr(0, slash);
    std::string_view second = slash == std::string_view::npos ? "" : word.substr(slash + 1);
    if (slash != std::string_view::npos && word.find_first_of(".-") == std::string_view::npos &&
        second.find('/') == std::string_view::npos && first.size() >= 3 && isdigits(second)) {
        return dualyear(first, second);
    }
    return numericdateyear(word);
}

// The words of a value, one at a time: blanks and commas separate them,
// trailing dots of words are dropped (Abt. -> Abt, B.C. -> B.C), a calendar
// escape "@#D...@" is one word, a phrase in parentheses is left out (except
// "(B.C.)", which is the word BC), and a hyphen between two years
// ("1850-1860") is a word of its own.
class DateWords {
public:
    explicit DateWords(std::string_view value) : value_(value) {}

    // The next word, never empty; false when there is none left.
    bool next(std::string_view& word) {
        if (hyphen_) {
            hyphen_ = false;
            word = "-";
            return true;
        }
        if (!secondyear_.empty()) {
            word = secondyear_;
            secondyear_ = {};
            return true;
        }
        while (pos_ < value_.size()) {
            const char c = value_[pos_];
            if (c == ' ' || c == '\t' || c == ',') {
                ++pos_;
            } else if (c == '(') {
                const std::size_t close = std::min(value_.find(')', pos_), value_.size());
                std::string_view inner = value_.substr(pos_ + 1, close - pos_ - 1);
                pos_ = close + 1;
                if (spelled(inner, "B.C.") || spelled(inner, "BC") || spelled(inner, "BCE")) {
                    word = "BC";
                    return true;
                }
            } else if (c == '@' && pos_ + 1 < value_.size() && value_[pos_ + 1] == '#') {
                std::size_t close = std::min(value_.find('@', pos_ + 2), value_.size());
                word = value_.substr(pos_, close - pos_);
                pos_ = close + 1;
                return true;
            } else {
                std::size_t end = pos_;
                while (end < value_.size() && !endsword(value_[end])) ++end;
                word = value_.substr(pos_, end - pos_);
                pos_ = end;
                while (word.size() > 1 && word.back() == '.') word.remove_suffix(1);
                if (isdecimal(word[0])) splityears(word);
                return true;
            }
        }
        return false;
    }

private:
    static bool endsword(char c) { return c == ' ' || c == '\t' || c == ',' || c == '('; }

    // 1850-1860 is a range of two years, given as three words; 1986-07-05 is one date.
    void splityears(std::string_view& word) {
        const auto dash = static_cast<std::size_t>(std::find(word.begin(), word.end(), '-') - word.begin());
        if (dash == word.size() || std::find(word.begin() + dash + 1, word.end(), '-') != word.end()) return;
        std::string_view first = word.substr(0, dash);
        std::string_view second = word.substr(dash + 1);
        if (first.size() < 3 || second.size() < 3 || !isdigits(first) || !isdigits(second)) return;
        word = first;
        hyphen_ = true;
        secondyear_ = second;
    }

    std::string_view value_;
    std::size_t pos_ = 0;
    bool hyphen_ = false;          // a split range's hyphen comes next
    std::string_view secondyear_;  // and then its second year
};

// The calendar a word beginning with "@" names: an escape "@#DJULIAN@" or a
// word such as "@JULIAN".
std::string_view calendarof(std::string_view word) { return word.substr(word.starts_with("@#") ? 2 : 1); }

// One date of a value, read word by word: its calendar and the year its
// words give. A word's meaning can depend on the next one (a number before
// a month is its day), so each word is read when the next one is known.
class DateYear {
public:
    bool started() const { return started_; }
    void setcalendar(Calendar calendar) { calendar_ = calendar; }

    // A word of the date; the calendar the value has named so far becomes
    // the date's with its first word.
    void add(std::string_view word, const Keyword* known, Calendar calendar) {
        if (!started_) {
            started_ = true;
            calendar_ = calendar;
        } else {
            readheld(known && known->kind == Word::Month);
        }
        held_ = word;
        heldkeyword_ = known;
    }

    // The common-era year of the date, 0 when it has none.
    int year() {
        if (started_) readheld(false);
        if (beforeera_ || year_ <= 0) return 0;
        switch (calendar_) {
            case Calendar::Gregorian:
            case Calendar::Julian: return year_;
            case Calendar::French: return year_ + (frenchmonth_ >= 0 && frenchmonth_ <= 3 ? 1791 : 1792);
            case Calendar::Hebrew: return year_ - (hebrewmonth_ >= 0 && hebrewmonth_ <= 2 ? 3761 : 3760);
            case Calendar::Unknown: return 0;
        }
        return 0;
    }

private:
    void readheld(bool nextismonth) {
        const Word kind = heldkeyword_ ? heldkeyword_->kind : Word::Other;
        if (kind == Word::Month) {
            frenchmonth_ = heldkeyword_->french;
            hebrewmonth_ = heldkeyword_->hebrew;
        } else if (kind == Word::BeforeEra) {
            beforeera_ = true;
        } else if (year_ == 0) {
            year_ = yearofword(held_, nextismonth);
        }
    }

    bool started_ = false;
    Calendar calendar_ = Calendar::Gregorian;
    std::string_view held_;  // the word read when the next one is known
    const Keyword* heldkeyword_ = nullptr;  // nullptr: not a keyword
    int year_ = 0;
    bool beforeera_ = false;
    int frenchmonth_ = -1;  // of the last month word
    int hebrewmonth_ = -1;
};

}  // namespace

std::int16_t yearofdate(std::string_view value, bool* toolarge) {
    DateWords words(value);
    DateYear dates[2];
    DateYear* current = &dates[0];
    Calendar calendar = Calendar::Gregorian;
    bool range = false;   // BET/EITHER: the earlier of two years
    bool toonly = false;  // TO alone: the end is the only date
    bool leading = true;  // no date word seen yet
    std::string_view w;
    while (words.next(w)) {
        if (w[0] == '@') {
            calendar = calendarnamed(calendarof(w));
            continue;
        }
        if (w[0] == '_') {  // an extension's calendar or epoch: no common-era year
            if (current->started()) {
                current->setcalendar(Calendar::Unknown);
            } else {
                calendar = Calendar::Unknown;
            }
            continue;
        }
        const Keyword* known = keyword(w);
        switch (known ? known->kind : Word::Other) {
            case Word::Qualifier: continue;
            case Word::CalendarName: calendar = calendarnamed(w); continue;
            case Word::Range: range = true; continue;
            case Word::From: range = false; continue;
            case Word::To:
                if (leading) {
                    toonly = true;
                    continue;
                }
                [[fallthrough]];
            case Word::Second:
                if (current == &dates[0] && dates[0].started()) current = &dates[1];
                continue;
            default: break;
        }
        leading = false;
        current->add(w, known, calendar);
    }
    int a = dates[0].year();
    int b = dates[1].year();
    int year;
    if (toonly) {
        year = a;  // the date after a leading TO is the only one
    } else if (range && a > 0 && b > 0) {
        year = std::min(a, b);
    } else {
        year = a > 0 ? a : b;
    }
    if (year > kLargestYear) {
        if (toolarge) *toolarge = true;
        return 0;
    }
    return static_cast<std::int16_t>(std::max(year, 0));
}

}  // namespace ttafel::gedcom
