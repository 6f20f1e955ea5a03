#include "gedcom/record_reader.h"

#include <algorithm>
#include <cstdint>

#include "database/record_layouts.h"
#include "gedcom/dates.h"
#include "platform/text.h"

namespace ttafel::gedcom {

namespace {

namespace layout = database::layout;

// A code page 437 letter in capitals; small accented letters whose capital
// the code page lacks become the plain capital (è -> E).
char capital(char ch) {
    auto b = static_cast<std::uint8_t>(ch);
    if (b >= 'a' && b <= 'z') return static_cast<char>(b - 'a' + 'A');
    switch (b) {
        case 0x87: return '\x80';  // ç
        case 0x81: return '\x9A';  // ü
        case 0x82: return '\x90';  // é
        case 0x84: return '\x8E';  // ä
        case 0x86: return '\x8F';  // å
        case 0x91: return '\x92';  // æ
        case 0x94: return '\x99';  // ö
        case 0xA4: return '\xA5';  // ñ
        case 0x83: case 0x85: case 0xA0: return 'A';
        case 0x88: case 0x89: case 0x8A: return 'E';
        case 0x8B: case 0x8C: case 0x8D: case 0xA1: return 'I';
        case 0x93: case 0x95: case 0xA2: return 'O';
        case 0x96: case 0x97: case 0xA3: return 'U';
        case 0x98: return 'Y';
        default: return ch;
    }
}

// `s` with blanks at both ends removed and inner runs of blanks made one,
// after `out` (or, setsqueezed, in its place): a run of blanks inside a
// surname would end it early in the report line.
void appendsqueezed(std::string& out, std::string_view s) {
    const std::size_t first = s.find_first_not_of(' ');
    if (first == std::string_view::npos) return;
    s = s.substr(first, s.find_last_not_of(' ') - first + 1);
    if (s.find("  ") == std::string_view::npos) {  // most are so already
        out += s;
        return;
    }
    bool blank = false;  // a blank is due before the next letter
    for (char c : s) {
        if (c == ' ') {
            blank = true;
            continue;
        }
        if (blank) out += ' ';
        out += c;
        blank = false;
    }
}

void setsqueezed(std::string& out, std::string_view s) {
    out.clear();
    appendsqueezed(out, s);
}

// Whether anything but blanks is left once the text is squeezed.
bool hasletters(std::string_view s) { return s.find_first_not_of(' ') != std::string_view::npos; }

std::string replaced(std::string s, char from, char to) {
    for (char& c : s)
        if (c == from) c = to;
    return s;
}

// `out` becomes the place with its empty jurisdictions removed (", , Utah" ->
// "Utah"), cut to the width of a place record without a dangling comma.
void setplacetext(std::string& out, std::string_view place) {
    out.clear();
    std::size_t pos = 0;
    while (pos <= place.size()) {
        std::size_t comma = place.find(',', pos);
        if (comma == std::string_view::npos) comma = place.size();
        const std::size_t before = out.size();
        if (!out.empty()) out += ", ";
        const std::size_t part = out.size();
        appendsqueezed(out, place.substr(pos, comma - pos));
        if (out.size() == part) out.resize(before);  // an empty jurisdiction
        pos = comma + 1;
    }
    if (out.size() > static_cast<std::size_t>(layout::misc::kPlaceLength)) {
        out.resize(layout::misc::kPlaceLength);
        while (!out.empty() && (out.back() == ' ' || out.back() == ',')) out.pop_back();
    }
}

char sexof(std::string_view value) {
    std::size_t first = value.find_first_not_of(" \t");
    if (first == std::string_view::npos) return 'U';
    char c = capital(value[first]);
    return c == 'M' || c == 'F' ? c : 'U';
}

// A married name, an alias or another name that is not the person's own.
bool isalternatename(const std::vector<GedcomLine>& lines, int name) {
    int type = childwith(lines, name, "TYPE");
    if (type < 0) return false;
    std::string t = asciicapitals(textof(lines[type].value));
    return t == "MARRIED" || t == "AKA" || t == "PROFESSIONAL" || t == "OTHER";
}

}  // namespace

std::string linereport(int line, std::string_view text) {
    return "line " + std::to_string(line) + ": " + std::string(text);
}

void readfamily(const std::vector<GedcomLine>& lines, std::vector<FamilyMember>& out) {
    using Role = FamilyMember::Role;
    out.clear();
    eachchild(lines, 0, [&](const GedcomLine& l, int) {
        const std::string_view pointer = pointerof(l.value);
        if (pointer.empty()) return;
        if (l.is("HUSB")) out.push_back({Role::Husband, l.number, pointer});
        else if (l.is("WIFE")) out.push_back({Role::Wife, l.number, pointer});
        else if (l.is("CHIL")) out.push_back({Role::Child, l.number, pointer});
    });
}

bool PersonTexts::charsetfree() const {
    for (const auto& v : {name, surn, spfx, givn})
        if (v && !isprintableascii(*v)) return false;
    return std::all_of(places.begin(), places.end(), [](std::string_view v) { return isprintableascii(v); });
}

// The texts of the NAME line chosen and of its parts.
void IndividualReader::readname(const std::vector<GedcomLine>& lines, int name, PersonTexts& out) {
    out.name = lines[name].value;
    if (const int c = childwith(lines, name, "SURN"); c >= 0) out.surn = lines[c].value;
    if (const int c = childwith(lines, name, "SPFX"); c >= 0) out.spfx = lines[c].value;
    if (const int c = childwith(lines, name, "GIVN"); c >= 0) out.givn = lines[c].value;
}

void settexts(const PersonTexts& texts, Charset charset, int& losses, Individual& out) {
    // A value as text in code page 437: a view of the value itself when it
    // is so already, else of the text made in `made`.
    const auto text = [&](std::string_view value, std::string& made) {
        const std::string_view written = textof(value, made);
        if (isprintableascii(written)) return written;
        made = tocp437(written, charset, losses);
        return std::string_view(made);
    };
    if (texts.name) {
        std::string fullmade, surnamemade, givenmade, prefixmade;
        const std::string_view full = text(*texts.name, fullmade);
        const std::size_t slash = full.find('/');
        std::string_view given = full.substr(0, slash);
        std::string_view surname;
        if (slash != std::string_view::npos) {
            const std::size_t close = full.find('/', slash + 1);
            surname = full.substr(slash + 1, close == std::string_view::npos ? close : close - slash - 1);
        }
        // SURN, with its prefix (SPFX "van" + SURN "Gogh"), names the surname
        // when it is given; a comma separates several surnames.
        if (texts.surn) {
            if (const std::string_view pieces = text(*texts.surn, surnamemade); hasletters(pieces)) {
                std::string joined = texts.spfx ? std::string(text(*texts.spfx, prefixmade)) + " " : std::string();
                joined += pieces;
                surnamemade = replaced(std::move(joined), ',', ' ');
                surname = surnamemade;
            }
        }
        if (texts.givn) {
            if (const std::string_view pieces = text(*texts.givn, givenmade); hasletters(pieces)) {
                givenmade = replaced(std::string(pieces), ',', ' ');
                given = givenmade;
            }
        }
        setsqueezed(out.surname, surname);
        for (char& c : out.surname) c = capital(c);
        setsqueezed(out.given, given);
    }
    // The place of the first birth with a place, else of the first christening.
    std::string made;
    for (std::string_view place : texts.places) {
        setplacetext(out.birthplace, text(place, made));
        if (!out.birthplace.empty()) break;
    }
}

// The year of a birth or christening, unless an earlier one gave it, and its place.
void IndividualReader::readevent(const std::vector<GedcomLine>& lines, int event, IndividualRecord& out) {
    if (out.individual.year == 0) {
        int date = childwith(lines, event, "DATE");
        bool toolarge = false;
        if (date >= 0) out.individual.year = yearofdate(lines[date].value, &toolarge);
        if (toolarge) {
            out.reports.push_back(linereport(lines[date].number, "year too large to keep (above " +
                                                                     std::to_string(kLargestYear) +
                                                                     "); the date is taken as having no year"));
        }
    }
    if (int plac = childwith(lines, event, "PLAC"); plac >= 0) out.texts.places.push_back(lines[plac].value);
}

void IndividualReader::read(const std::vector<GedcomLine>& lines, IndividualRecord& out) {
    out.individual = Individual{};
    out.individual.sex = 'U';
    out.texts.clear();
    out.spouses.clear();
    out.parents.clear();
    out.reports.clear();
    out.lostcharacters = 0;
    births_.clear();
    christenings_.clear();
    // The name the individual goes by is the first NAME line, unless it is
    // only a married name or an alias and the person's own name follows.
    int name = -1;
    eachchild(lines, 0, [&](const GedcomLine& l, int c) {
        if (l.is("NAME")) {
            if (name < 0 || (isalternatename(lines, name) && !isalternatename(lines, c))) name = c;
        } else if (l.is("BIRT")) {
            births_.push_back(c);
        } else if (l.is("CHR")) {
            christenings_.push_back(c);
        } else if (l.is("SEX")) {
            out.individual.sex = sexof(l.value);
        } else if (l.is("FAMS")) {
            out.spouses.push_back(pointerof(l.value));
        } else if (l.is("FAMC")) {
            out.parents.push_back(pointerof(l.value));
        }
    });
    if (name >= 0) readname(lines, name, out.texts);
    // The year of the first birth with a year, else of the first christening;
    // the place likewise.
    for (int c : births_) readevent(lines, c, out);
    for (int c : christenings_) readevent(lines, c, out);
    out.textswait = !charset_ && !out.texts.charsetfree();
    // Texts that read the same in every charset are converted in any.
    if (!out.textswait) settexts(out.texts, charset_.value_or(Charset::Utf8), out.lostcharacters, out.individual);
}

}  // namespace ttafel::gedcom
