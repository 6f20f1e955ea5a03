#include "gedcom/dates.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "gedcom/lines.h"

namespace ttafel::gedcom {

namespace {

enum class Calendar { Gregorian, Julian, French, Hebrew, Unknown };

// Where a word stands in a date value.
enum class Word {
    Other,      // a word that carries no year: an event word, a weekday, ...
    Qualifier,  // ABT, CAL, EST, BEF, AFT, INT and their spoken forms
    Start,      // BET, FROM, EITHER: the first date of two follows
    Second,     // AND, TO, OR, "-": the second date follows
    ToOnly,     // TO at the very start: the only date is the end
    Month,
    BeforeEra,  // B.C., BC, BCE
    CalendarName,
};

bool isdigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int tonumber(std::string_view s) {
    int n = 0;
    for (char c : s) {
        if (n > 100000) return n;  // far beyond any year; no overflow
        n = n * 10 + (c - '0');
    }
    return n;
}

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

template <std::size_t N>
int indexof(const std::array<std::string_view, N>& table, std::string_view word) {
    for (std::size_t i = 0; i < N; ++i)
        if (table[i] == word) return static_cast<int>(i);
    return -1;
}

bool ismonth(std::string_view w) {
    return indexof(kMonths, w) >= 0 || indexof(kMonthNames, w) >= 0 || w == "SEPT" ||
           indexof(kFrenchMonths, w) >= 0 || indexof(kHebrewMonths, w) >= 0;
}

Word classify(std::string_view w, bool first) {
    // No word of the tables starts with a digit, and most words of dates do.
    if (!w.empty() && w[0] >= '0' && w[0] <= '9') return Word::Other;
    static constexpr std::array<std::string_view, 19> kQualifiers = {
        "ABT", "ABOUT", "CAL", "EST", "BEF", "BEFORE", "AFT", "AFTER", "INT", "CA",
        "CCA", "C",     "CIRCA", "APX", "CIR", "APPROX", "CALC", "ESTIMATED", "CALCULATED"};
    if (indexof(kQualifiers, w) >= 0) return Word::Qualifier;
    if (w == "BET" || w == "BETWEEN" || w == "FROM" || w == "EITHER") return Word::Start;
    if (w == "TO" && first) return Word::ToOnly;
    if (w == "AND" || w == "TO" || w == "OR" || w == "-") return Word::Second;
    if (w == "BC" || w == "BCE" || w == "B.C") return Word::BeforeEra;
    if (w == "GREGORIAN" || w == "JULIAN" || w == "FRENCH_R" || w == "HEBREW") return Word::CalendarName;
    if (ismonth(w)) return Word::Month;
    return Word::Other;
}

Calendar calendarnamed(std::string_view name) {
    if (name == "GREGORIAN" || name == "DGREGORIAN") return Calendar::Gregorian;
    if (name == "JULIAN" || name == "DJULIAN") return Calendar::Julian;
    if (name == "FRENCH_R" || name == "DFRENCH R") return Calendar::French;
    if (name == "HEBREW" || name == "DHEBREW") return Calendar::Hebrew;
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
    return std::all_of(token.begin(), token.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == '/' || c == '.' || c == '-';
    });
}

// One date of a value: its calendar, its words and numbers in order.
struct DateParts {
    Calendar calendar = Calendar::Gregorian;
    std::vector<std::string> tokens;
};

// The common-era year of one date, 0 when it has none.
int yearof(const DateParts& date) {
    int year = 0;
    int month = -1;  // index in the month table of its calendar
    bool beforeera = false;
    // Each word classified once: the tables are long, and every date has a few words.
    std::vector<Word> kinds;
    kinds.reserve(date.tokens.size());
    for (const std::string& t : date.tokens) kinds.push_back(classify(t, false));
    for (std::size_t i = 0; i < date.tokens.size(); ++i) {
        const std::string& t = date.tokens[i];
        bool nextismonth = i + 1 < date.tokens.size() && kinds[i + 1] == Word::Month;
        if (kinds[i] == Word::Month) {
            if (date.calendar == Calendar::French) month = indexof(kFrenchMonths, t);
            if (date.calendar == Calendar::Hebrew) month = indexof(kHebrewMonths, t);
        } else if (kinds[i] == Word::BeforeEra) {
            beforeera = true;
        } else if (year == 0 && isnumericdate(t)) {
            std::size_t slash = t.find('/');
            std::string_view first = std::string_view(t).substr(0, slash);
            std::string_view second = slash == std::string::npos ? "" : std::string_view(t).substr(slash + 1);
            if (slash != std::string::npos && t.find_first_of(".-") == std::string::npos &&
                second.find('/') == std::string_view::npos && first.size() >= 3 && isdigits(second)) {
                year = dualyear(first, second);
            } else {
                year = numericdateyear(t);
            }
        } else if (year == 0 && isdigits(t) && !nextismonth) {
            year = tonumber(t);  // a number before a month is its day
        }
    }
    if (beforeera || year <= 0) return 0;
    switch (date.calendar) {
        case Calendar::Gregorian:
        case Calendar::Julian: return year;
        case Calendar::French: return year + (month >= 0 && month <= 3 ? 1791 : 1792);
        case Calendar::Hebrew: return year - (month >= 0 && month <= 2 ? 3761 : 3760);
        case Calendar::Unknown: return 0;
    }
    return 0;
}

// The words of a value: blanks separate them, trailing dots of words are
// dropped (Abt. -> ABT, B.C. -> B.C), a calendar escape "@#D...@" is one word,
// a phrase in parentheses is left out (except "(B.C.)"), and a hyphen between
// two years ("1850-1860") is a word of its own.
std::vector<std::string> words(std::string_view value) {
    std::vector<std::string> out;
    out.reserve(value.size() / 2 + 1);  // words are at least a byte apart: one allocation
    std::string v = asciicapitals(value);
    std::size_t i = 0;
    while (i < v.size()) {
        char c = v[i];
        if (c == ' ' || c == '\t' || c == ',') {
            ++i;
        } else if (c == '(') {
            std::size_t close = v.find(')', i);
            std::string inner = v.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
            if (inner == "B.C." || inner == "BC" || inner == "BCE") out.push_back("BC");
            i = close == std::string::npos ? v.size() : close + 1;
        } else if (c == '@' && i + 1 < v.size() && v[i + 1] == '#') {
            std::size_t close = v.find('@', i + 2);
            if (close == std::string::npos) close = v.size();
            out.push_back(std::string(1, '@').append(v, i + 2, close - i - 2));
            i = close + 1;
        } else {
            std::size_t end = v.find_first_of(" \t,(", i);
            if (end == std::string::npos) end = v.size();
            std::string w = v.substr(i, end - i);
            i = end;
            while (w.size() > 1 && w.back() == '.') w.pop_back();
            // 1850-1860 is a range of two years; 1986-07-05 is one date.
            std::size_t dash = w.find('-');
            if (dash != std::string::npos && w.find('-', dash + 1) == std::string::npos &&
                isdigits(w.substr(0, dash)) && isdigits(w.substr(dash + 1)) && dash >= 3 &&
                w.size() - dash - 1 >= 3) {
                out.push_back(w.substr(0, dash));
                out.push_back("-");
                out.push_back(w.substr(dash + 1));
            } else if (!w.empty()) {
                out.push_back(std::move(w));
            }
        }
    }
    return out;
}

}  // namespace

std::int16_t yearofdate(std::string_view value, bool* toolarge) {
    std::vector<std::string> ws = words(value);
    DateParts first, second;
    DateParts* current = &first;
    Calendar calendar = Calendar::Gregorian;
    bool range = false;     // BET/EITHER: the earlier of two years
    bool toonly = false;    // TO alone: the end is the only date
    bool leading = true;    // no date word seen yet
    first.tokens.reserve(ws.size());
    for (std::string& w : ws) {
        if (w.starts_with("@")) {
            calendar = calendarnamed(std::string_view(w).substr(1));
            continue;
        }
        if (w.starts_with("_")) {  // an extension's calendar or epoch: no common-era year
            (current->tokens.empty() ? calendar : current->calendar) = Calendar::Unknown;
            continue;
        }
        switch (classify(w, leading)) {
            case Word::Qualifier: continue;
            case Word::CalendarName: calendar = calendarnamed(w); continue;
            case Word::Start:
                range = w != "FROM";
                continue;
            case Word::ToOnly: toonly = true; continue;
            case Word::Second:
                if (current == &first && !first.tokens.empty()) current = &second;
                continue;
            default: break;
        }
        leading = false;
        if (current->tokens.empty()) current->calendar = calendar;
        current->tokens.push_back(std::move(w));
    }
    int a = yearof(first);
    int b = yearof(second);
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
