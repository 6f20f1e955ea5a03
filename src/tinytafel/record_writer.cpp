#include "tinytafel/record_writer.h"

#include <string>
#include <string_view>

#include "database/open_files.h"
#include "database/records.h"
#include "platform/key_codes.h"
#include "platform/text.h"
#include "shell/program.h"
#include "surnames/group_surname.h"
#include "surnames/soundex.h"
#include "tinytafel/output_lines.h"
#include "tinytafel/report_line.h"

namespace ttafel::tinytafel {

namespace {

constexpr std::string_view kSuiteText = "Velmora Lineage Suite (              )";
constexpr int kNameFileColumn = 26;  // inside the parentheses, counted from the margin
constexpr int kNameFileWidth = 14;
constexpr int kSurnameWidth = 25;
constexpr int kPlaceGap = 3;  // a place goes into the first run of three blanks
constexpr int kItemGap = 2;   // blanks between the Z line's items

// The header lines in report order; each value is written at its full width.
struct HeaderLine {
    char tag;
    std::string settings::HeaderInfo::*field;
};
using settings::HeaderInfo;
constexpr HeaderLine kHeaderLines[] = {
    {'N', &HeaderInfo::NAME},  {'A', &HeaderInfo::ADDR1}, {'A', &HeaderInfo::ADDR2},
    {'A', &HeaderInfo::ADDR3}, {'T', &HeaderInfo::PHONE}, {'S', &HeaderInfo::SVC},
    {'B', &HeaderInfo::BBS},   {'R', &HeaderInfo::REM1},  {'R', &HeaderInfo::REM2},
    {'R', &HeaderInfo::REM3},
};

int ail(int flags) {
    return (flags & surnames::tflag::kAil) >> 2;
}
int dil(int flags) {
    return flags & surnames::tflag::kDil;
}
bool deleted(int flags) {
    return (flags & surnames::tflag::kDeleted) != 0;
}

// Four digits with leading zeros: 850 gives 0850, 12345 gives 2345.
std::string yeartext(int year) {
    const std::string digits = "000" + numtext(year);
    return digits.substr(digits.size() - 4);
}

std::string& line(Program& prog) {
    return prog.report.rptline;
}
int margin(const Program& prog) {
    return prog.report.rptmargin;
}
bool givenup(const Program& prog) {
    return prog.form.exitkey == keys::kEsc;
}

// Puts `text` at column `column` counted from the margin (column 1 is the tag's).
void put(Program& prog, int column, std::string_view text, int width) {
    puttext(line(prog), margin(prog) + column, text, width);
}

// Emits the header lines of the filled fields; false when the user gave up.
bool writeheader(Program& prog) {
    for (const HeaderLine& h : kHeaderLines) {
        const std::string& value = prog.header.*h.field;
        if (value.empty() || value[0] == ' ' || value == settings::kNoPhone) continue;
        put(prog, 1, std::string(1, h.tag), 1);
        put(prog, 3, value, static_cast<int>(value.size()));
        emitline(prog);
        if (givenup(prog)) return false;
    }
    return true;
}

void writefline(Program& prog) {
    put(prog, 1, "F", 1);
    put(prog, 3, kSuiteText, static_cast<int>(kSuiteText.size()));
    put(prog, kNameFileColumn, fitted(prog.block.fname[fnames::kNameFile], kNameFileWidth),
        kNameFileWidth);
    emitline(prog);
}

bool reported(const Program& prog, int e) {
    const auto& table = prog.table;
    const int flags = table.tflags[e];
    const int minlevel = table.minlevel;
    return !deleted(flags) && (minlevel == 0 || ail(flags) >= minlevel || dil(flags) >= minlevel) &&
           table.RCNT[e] >= prog.report.rptmingroup;
}

// One Z line item: `name` and the number, then the next item's column.
int putitem(Program& prog, int p, std::string_view name, int value, int width) {
    put(prog, p, name, 2);
    put(prog, p + 2, numtext(value), width);
    return firstblankrun(line(prog), margin(prog) + p, kItemGap) - margin(prog) + kItemGap;
}

void writezline(Program& prog) {
    int surnames = 0, total = 0;
    for (int e = 1; e <= prog.table.NS; ++e) {
        if (!reported(prog, e)) continue;
        ++surnames;
        total += prog.table.RCNT[e];
    }
    put(prog, 1, "Z", 1);
    put(prog, 3, numtext(surnames), 5);
    int p = 9;
    if (prog.table.minlevel > 0) {
        p = putitem(prog, p, "I=", prog.table.minlevel, 4);
    } else if (prog.report.rptmingroup > 1) {
        p = putitem(prog, p, "M=", prog.report.rptmingroup, 4);
    }
    p = putitem(prog, p, "T=", total, 5);
    put(prog, p, "F=", 2);
    put(prog, p + 2, numtext(prog.db.indivcount), 5);
    emitline(prog);
}

// The lines before the surname lines; false when the user gave up.
bool writeopening(Program& prog) {
    if (!writeheader(prog)) return false;
    writefline(prog);
    if (givenup(prog)) return false;
    writezline(prog);
    return !givenup(prog);
}

void writesurnames(Program& prog) {
    const auto& table = prog.table;
    for (int k = 1; k <= table.NS && !givenup(prog); ++k) {
        const int e = table.seq[k];
        if (table.RCNT[e] < prog.report.rptmingroup || deleted(table.tflags[e])) continue;
        prog.report.rptentry = e;
        writeentry(prog, e);
        // A key pressed while the lines are written asks for a pause; it is no answer.
        if (!givenup(prog) && prog.io.keyboard.poll()) waitprompt(prog);
    }
}

void writewline(Program& prog) {
    put(prog, 1, "W", 1);
    put(prog, 3, prog.today, static_cast<int>(prog.today.size()));
    emitline(prog);
}

// What the line of an entry needs from one of its individuals.
struct Individual {
    std::string surname;  // asked for only of the earliest; blank when unreadable
    int year = 0;
    int placeptr = 0;
};

Individual individualdata(const Program& prog, int n, bool withsurname) {
    Individual ind;
    const auto rec = database::readindividual(prog.db, n);
    if (withsurname) {
        ind.surname = rec ? surnames::groupsurname(prog, n, *rec)
                          : std::string(database::layout::name::kSurnameLength, ' ');
    }
    if (!rec) return ind;
    ind.year = rec->year();
    ind.placeptr = rec->placeptr();
    return ind;
}

// Puts the birth place behind `mark` at p when there is one; gives the next free column.
int putplace(Program& prog, int p, char mark, int placeptr) {
    if (placeptr <= 0) return p;
    const auto rec = database::readmisc(prog.db, placeptr);
    if (!rec || !rec->hasplace()) return p;
    const std::string_view place = rec->placeview();
    puttext(line(prog), p, std::string_view(&mark, 1), 1);
    puttext(line(prog), p + 1, place, static_cast<int>(place.size()));
    return firstblankrun(line(prog), p, kPlaceGap);
}

void putyear(Program& prog, int column, int year) {
    if (year > 0) put(prog, column, yeartext(year), 4);
}

}  // namespace

void writeentry(Program& prog, int e) {
    const int flags = prog.table.tflags[e];
    const int minlevel = prog.table.minlevel;
    if (minlevel > 0 && ail(flags) < minlevel && dil(flags) < minlevel) return;
    const Individual early = individualdata(prog, prog.table.earlyindiv[e], true);
    const Individual late = individualdata(prog, prog.table.lateindiv[e], false);

    put(prog, 1, surnames::surnamesoundex(early.surname), 4);
    putyear(prog, 6, early.year);
    put(prog, 10, surnames::interestchars.substr(ail(flags), 1), 1);
    putyear(prog, 11, late.year);
    put(prog, 15, surnames::interestchars.substr(dil(flags), 1), 1);
    put(prog, kSurnameColumn, early.surname, kSurnameWidth);

    int p = firstblankrun(line(prog), margin(prog) + kSurnameColumn, kPlaceGap);
    p = putplace(prog, p, '\\', early.placeptr);
    putplace(prog, p, '/', late.placeptr);
    // A line made without one of its records would be wrong: the report is given up there.
    if (prog.db.readfailed()) {
        database::tellreadfailure(prog);
        prog.report.rptline.assign(prog.report.rptline.size(), ' ');
        prog.report.abandoned = true;
        prog.form.exitkey = keys::kEsc;
        return;
    }
    emitline(prog);
}

void writereport(Program& prog) {
    prog.report.rptentry = 0;
    if (writeopening(prog)) {
        writesurnames(prog);
        if (!givenup(prog)) writewline(prog);
    }
    endreport(prog);
}

}  // namespace ttafel::tinytafel
