#include "surnames/browse.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "database/open_files.h"
#include "database/record_layouts.h"
#include "database/records.h"
#include "forms/field_editor.h"
#include "forms/form_reader.h"
#include "forms/frames.h"
#include "forms/status_line.h"
#include "platform/key_codes.h"
#include "platform/text.h"
#include "shell/program.h"
#include "surnames/group_surname.h"
#include "surnames/writeback.h"

namespace ttafel::surnames {

namespace {

namespace name = database::layout::name;

constexpr forms::Message kBrowseKeys{18, "Press PGUP, PGDN to Browse Table;  F1 to End"};

// Entry lines: line r (1-8) is row 14 + r; its editable cells lie in columns 45-61.
constexpr int kLinesPerPage = 8;
constexpr int kPageStep = kLinesPerPage - 1;  // pages overlap by one line
constexpr int kLineRowBase = 14;
constexpr int kLineLeft = 44;
constexpr int kLineRight = 78;
constexpr int kEditLeft = 45;
constexpr int kEditRight = 61;
constexpr int kSurnameShown = 17;
constexpr int kNumberWidth = 4;

struct Page {
    int topentry = 1;  // entry shown on the first line
    int pagerows = 0;  // lines in use
};

struct Individual {
    int year = 0;
    std::string surname;  // blank when the record cannot be read
};

Individual readyearandsurname(Program& prog, int n) {
    const auto record = database::readindividual(prog.db, n);
    if (!record) return {0, std::string(name::kSurnameLength, ' ')};
    return {record->year(), groupsurname(prog, n, *record)};
}

// Years show their last four digits, "0"-padded: 1820 "1820", 5 "0005".
std::string yeartext(int year) {
    return rightaligned(numtext(year), kNumberWidth, '0');
}

std::string symbol(int level) {
    return std::string(1, interestchars[level]);
}

// Interest level of a typed symbol: ".", ":" and "*" are 1-3, anything else 0.
int levelof(char c) {
    const auto p = interestchars.find(c);
    return p == std::string_view::npos ? 0 : static_cast<int>(p);
}

// Prints `text` into the next field of the form being read, in its colours.
void printfield(Program& prog, std::string_view text) {
    forms::nextfield(prog);
    prog.console.print(text);
}

void showline(Program& prog, int r, int i) {
    const auto& table = prog.table;
    const Individual early = readyearandsurname(prog, table.earlyindiv[i]);
    const Individual late = readyearandsurname(prog, table.lateindiv[i]);
    const int f = table.tflags[i];
    prog.form.rowoffset = kLineRowBase + r;
    forms::positionform(prog, forms::start::browseline);
    printfield(prog, (f & tflag::kDeleted) ? "X" : " ");
    printfield(prog, rightaligned(numtext(table.RCNT[i]), kNumberWidth));
    printfield(prog, yeartext(early.year));
    printfield(prog, symbol((f & tflag::kAil) >> 2));
    printfield(prog, yeartext(late.year));
    printfield(prog, symbol(f & tflag::kDil));
    printfield(prog, early.surname.substr(0, kSurnameShown));
    prog.form.rowoffset = 0;
}

void showpage(Program& prog, Page& page) {
    const int ns = prog.table.NS;
    prog.form.rowoffset = 0;
    forms::positionform(prog, forms::start::browsecounts);
    printfield(prog, rightaligned(numtext(page.topentry), kNumberWidth));
    printfield(prog, rightaligned(numtext(ns), kNumberWidth));
    page.pagerows = std::min(ns - page.topentry + 1, kLinesPerPage);
    for (int r = 1; r <= page.pagerows; ++r) showline(prog, r, page.topentry + r - 1);
    colorpair(prog, 1);
    const std::string blanks(kLineRight - kLineLeft + 1, ' ');
    for (int r = page.pagerows + 1; r <= kLinesPerPage; ++r) {
        prog.console.locate(kLineRowBase + r, kLineLeft);
        prog.console.print(blanks);
    }
}

void editpage(Program& prog, const Page& page) {
    const int top = kLineRowBase + 1;
    const int bottom = kLineRowBase + page.pagerows;
    forms::editwindow(prog, {top, bottom, kEditLeft, kEditRight, top, kEditLeft});
}

// Takes the delete mark and the two levels of line r back from the screen into
// the entry's flags, marking a changed level for the write-back.
void readbackline(Program& prog, int r, int i) {
    auto& table = prog.table;
    prog.form.rowoffset = kLineRowBase + r;
    forms::positionform(prog, forms::start::browseedit);
    forms::readfield(prog);
    const char dflag = prog.form.fieldvalue[0];
    forms::readfield(prog);
    const int newail = levelof(prog.form.fieldvalue[0]);
    forms::readfield(prog);
    const int newdil = levelof(prog.form.fieldvalue[0]);
    prog.form.rowoffset = 0;

    int f = table.tflags[i];
    f = dflag == ' ' ? f & ~tflag::kDeleted : f | tflag::kDeleted;
    if (newdil != (f & tflag::kDil)) {
        f = (f & ~tflag::kDil) | newdil | tflag::kDilChanged;
        table.changespending = true;
    }
    if (newail != (f & tflag::kAil) >> 2) {
        f = (f & ~tflag::kAil) | (newail << 2) | tflag::kAilChanged;
        table.changespending = true;
    }
    table.tflags[i] = static_cast<std::int16_t>(f);
}

// Alt+0: marks the undated entries for deletion, or unmarks them, by turns.
void toggleundated(SurnameTable& table) {
    for (int i = 1; i <= table.NS; ++i) {
        if ((table.tflags[i] & tflag::kUndated) == 0) continue;
        const int f = table.deltoggle ? table.tflags[i] | tflag::kDeleted
                                      : table.tflags[i] & ~tflag::kDeleted;
        table.tflags[i] = static_cast<std::int16_t>(f);
    }
    table.deltoggle = !table.deltoggle;
}

// Alt+letter: the first entry whose Soundex letter is `letter` or a later one.
void gotoletter(const SurnameTable& table, Page& page, char letter) {
    for (int i = 1; i <= table.NS; ++i) {
        if (table.sdxkey[i] / 1000 + 64 >= letter) {
            page.topentry = i;
            return;
        }
    }
}

void actonkey(Program& prog, Page& page, int key) {
    const int ns = prog.table.NS;
    switch (key) {
        case keys::kPgUp:
            page.topentry -= kPageStep;
            if (page.topentry < 1) {
                forms::errortone(prog);
                page.topentry = 1;
            }
            break;
        case keys::kPgDn:
            page.topentry += kPageStep;
            if (page.topentry > ns) {
                forms::errortone(prog);
                page.topentry -= kPageStep;
            }
            break;
        case keys::kCtrlHome:
        case keys::kCtrlPgUp:
            page.topentry = 1;
            break;
        case keys::kCtrlPgDn:
            page.topentry = std::max(ns - kPageStep, 1);
            break;
        case keys::kAlt0:
            toggleundated(prog.table);
            break;
        default:
            if (char letter = keys::letterofalt(key)) gotoletter(prog.table, page, letter);
            break;
    }
}

void drawscreen(Program& prog) {
    forms::frameboxes(prog, true);
    forms::clearframe(prog, forms::kHeaderBox);
    forms::showform(prog, forms::start::browseheading);
    forms::showform(prog, forms::start::browsecounts);
    colorpair(prog, 1);
    forms::statusmessage(prog, kBrowseKeys);
}

}  // namespace

void browsetable(Program& prog) {
    colorpair(prog, 1);
    if (prog.table.NS == 0) {
        forms::statusmessage(prog, kTableEmpty);
        forms::waitkey(prog);
        return;
    }
    database::opennamefile(prog);
    if (!prog.db.openok) return;
    database::openmiscfile(prog);
    if (!prog.db.openok) return;
    drawscreen(prog);
    Page page;
    for (;;) {
        showpage(prog, page);
        // A page shown without its records would mislead: the visit ends there.
        if (prog.db.readfailed()) {
            database::tellreadfailure(prog);
            break;
        }
        editpage(prog, page);
        const int key = prog.form.exitkey;
        if (key == keys::kEsc) break;  // the page's edits are not taken
        for (int r = 1; r <= page.pagerows; ++r) readbackline(prog, r, page.topentry + r - 1);
        if (key == keys::kF1) break;
        actonkey(prog, page, key);
    }
    writeback(prog);
}

}  // namespace ttafel::surnames
