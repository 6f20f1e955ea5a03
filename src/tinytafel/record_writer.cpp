#include "tinytafel/record_writer.h"

#include <string>
#include <string_view>

#include "database/database_state.h"
#include "database/open_files.h"
#include "database/records.h"
#include "forms/form_state.h"
#include "platform/handover_block.h"
#include "platform/key_codes.h"
#include "platform/keyboard.h"
#include "platform/text.h"
#include "settings/settings_state.h"
#include "surnames/group_surname.h"
#include "surnames/soundex.h"
#include "surnames/surname_table.h"
#include "tinytafel/output_lines.h"
#include "tinytafel/report_job.h"
#include "tinytafel/report_line.h"
#include "tinytafel/report_state.h"

namespace ttafel::tinytafel {

namespace {

constexpr std::string_view kSuiteText = "Velmora Lineage Suite (              )";
constexpr int kNameFileColumn = 26;  // inside the parentheses, counted from the margin
constexpr int kNameFileWidth = 14;
constexpr int kSurnameWidth = 25;
constexpr int kPlaceGap = 3;  // a place goes into the first run of three blanks
constexpr int kItemGap = 2;   // blanks between the Z line's items

int ail(int flags) {
    return (flags & surnames::tflag::kAil) >> 2;
}
int dil(int flags) {
    return flags & surnames::tflag::kDil;
}
bool deleted(int flags) {
    return (flags & surnames::tflag::kDeleted) != 0;
}

bool givenup(const forms::FormState& form) {
    return form.exitkey == keys::kEsc;
}

// Puts `text` at column `column` counted from the margin (column 1 is the tag's).
void put(ReportState& report, int column, std::string_view text, int width) {
    puttext(report.rptline, report.rptmargin + column, text, width);
}

// Emits the header lines of the filled fields; false when the user gave up.
bool writeheader(const ReportJob& job) {
    for (const HeaderLine& h : kHeaderLines) {
        const std::string& value = job.header.*h.field;
        if (value.empty() || value[0] == ' ' || value == settings::kNoPhone) continue;
        put(job.report, 1, std::string(1, h.tag), 1);
        put(job.report, 3, value, static_cast<int>(value.size()));
        emitline(job);
        if (givenup(job.form)) return false;
    }
    return true;
}

void writefline(const ReportJob& job) {
    put(job.report, 1, "F", 1);
    put(job.report, 3, kSuiteText, static_cast<int>(kSuiteText.size()));
    put(job.report, kNameFileColumn, fitted(job.block.fname[fnames::kNameFile], kNameFileWidth),
        kNameFileWidth);
    emitline(job);
}

bool reported(const surnames::SurnameTable& table, const ReportState& report, int e) {
    const int flags = table.tflags[e];
    const int minlevel = table.minlevel;
    return !deleted(flags) && (minlevel == 0 || ail(flags) >= minlevel || dil(flags) >= minlevel) &&
           table.RCNT[e] >= report.rptmingroup;
}

// One Z line item: `name` and the number, then the next item's column.
int putitem(ReportState& report, int p, std::string_view name, int value, int width) {
    put(report, p, name, 2);
    put(report, p + 2, numtext(value), width);
    return firstblankrun(report.rptline, report.rptmargin + p, kItemGap) - report.rptmargin + kItemGap;
}

void writezline(const ReportJob& job) {
    int surnames = 0, total = 0;
    for (int e = 1; e <= job.table.NS; ++e) {
        if (!reported(job.table, job.report, e)) continue;
        ++surnames;
        total += job.table.RCNT[e];
    }
    put(job.report, 1, "Z", 1);
    put(job.report, 3, numtext(surnames), 5);
    int p = 9;
    if (job.table.minlevel > 0) {
        p = putitem(job.report, p, "I=", job.table.minlevel, 4);
    } else if (job.report.rptmingroup > 1) {
        p = putitem(job.report, p, "M=", job.report.rptmingroup, 4);
    }
    p = putitem(job.report, p, "T=", total, 5);
    put(job.report, p, "F=", 2);
    put(job.report, p + 2, numtext(job.db.indivcount), 5);
    emitline(job);
}

// The lines before the surname lines; false when the user gave up.
bool writeopening(const ReportJob& job) {
    if (!writeheader(job)) return false;
    writefline(job);
    if (givenup(job.form)) return false;
    writezline(job);
    return !givenup(job.form);
}

void writesurnames(const ReportJob& job) {
    const auto& table = job.table;
    for (int k = 1; k <= table.NS && !givenup(job.form); ++k) {
        const int e = table.seq[k];
        if (table.RCNT[e] < job.report.rptmingroup || deleted(table.tflags[e])) continue;
        job.report.rptentry = e;
        writeentry(job, e);
        // A key pressed while the lines are written asks for a pause; it is no answer.
        if (!givenup(job.form) && job.keyboard.poll()) waitprompt(job);
    }
}

void writewline(const ReportJob& job) {
    put(job.report, 1, "W", 1);
    put(job.report, 3, job.today, static_cast<int>(job.today.size()));
    emitline(job);
}

constexpr std::string_view kUnreadableSurname = "                    ";
static_assert(kUnreadableSurname.size() == database::layout::name::kSurnameLength);

// What the line of an entry needs from one of its individuals.
struct Individual {
    // Asked for only of the earliest; blank when unreadable. In place in the
    // NAME file's memory, which nothing writes while the line is made.
    std::string_view surname;
    int year = 0;
    int placeptr = 0;
};

Individual individualdata(database::DatabaseFiles& db, int n, bool withsurname) {
    Individual ind;
    const auto rec = database::viewindividual(db, n);
    if (withsurname) {
        ind.surname = rec ? surnames::groupingrecord(db, n, *rec).surnameview() : kUnreadableSurname;
    }
    if (!rec) return ind;
    ind.year = rec->year();
    ind.placeptr = rec->placeptr();
    return ind;
}

// Puts the birth place behind `mark` at p when there is one; gives the next free column.
int putplace(database::DatabaseFiles& db, std::string& line, int p, char mark, int placeptr) {
    if (placeptr <= 0) return p;
    const auto rec = database::viewmisc(db, placeptr);
    if (!rec || !rec->hasplace()) return p;
    const std::string_view place = rec->placeview();
    puttext(line, p, std::string_view(&mark, 1), 1);
    puttext(line, p + 1, place, static_cast<int>(place.size()));
    return firstblankrun(line, p, kPlaceGap);
}

void putyear(ReportState& report, int column, int year) {
    if (year > 0) put(report, column, yeartext(year), 4);
}

}  // namespace

void writeentry(const ReportJob& job, int e) {
    const int flags = job.table.tflags[e];
    const int minlevel = job.table.minlevel;
    if (minlevel > 0 && ail(flags) < minlevel && dil(flags) < minlevel) return;
    const Individual early = individualdata(job.db, job.table.earlyindiv[e], true);
    const Individual late = individualdata(job.db, job.table.lateindiv[e], false);

    put(job.report, 1, surnames::surnamesoundex(early.surname), 4);
    putyear(job.report, 6, early.year);
    put(job.report, 10, surnames::interestchars.substr(ail(flags), 1), 1);
    putyear(job.report, 11, late.year);
    put(job.report, 15, surnames::interestchars.substr(dil(flags), 1), 1);
    put(job.report, kSurnameColumn, early.surname, kSurnameWidth);

    int p = firstblankrun(job.report.rptline, job.report.rptmargin + kSurnameColumn, kPlaceGap);
    p = putplace(job.db, job.report.rptline, p, '\\', early.placeptr);
    putplace(job.db, job.report.rptline, p, '/', late.placeptr);
    // A line made without one of its records would be wrong: the report is given up there.
    if (job.db.readfailed()) {
        job.report.failure = database::readfailure(job).failure;
        job.report.rptline.assign(job.report.rptline.size(), ' ');
        job.report.abandoned = true;
        job.form.exitkey = keys::kEsc;
        return;
    }
    emitline(job);
}

void writereport(const ReportJob& job) {
    job.report.rptentry = 0;
    if (writeopening(job)) {
        writesurnames(job);
        if (!givenup(job.form)) writewline(job);
    }
    endreport(job);
}

}  // namespace ttafel::tinytafel
