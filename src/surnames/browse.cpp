#include "surnames/browse.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "database/database_state.h"
#include "database/open_files.h"
#include "database/record_layouts.h"
#include "database/records.h"
#include "forms/field_editor.h"
#include "forms/form_reader.h"
#include "forms/form_state.h"
#include "forms/frames.h"
#include "forms/status_line.h"
#include "platform/console.h"
#include "platform/key_codes.h"
#include "platform/text.h"
#include "surnames/group_surname.h"
#include "surnames/names.h"
#include "surnames/surname_table.h"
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

Individual readyearandsurname(const Names& names, int n) {
    const auto record = database::readindividual(names.db, n);
    if (!record) return {0, std::string(name::kSurnameLength, ' ')};
    return {record->year(), groupsurname(names.db, n, *record)};
}

// Years show their last four digits, "0"-padded: 1820 "1820", 5 "0005".
std::string symbol(int level) {
    return std::string(1, interestchars[level]);
}

// Interest level of a typed symbol: ".", ":" and "*" are 1-3, anything else 0.
int levelof(char c) {
    const auto p = interestchars.find(c);
    return p == std::string_view::npos ? 0 : static_cast<int>(p);
}

// Prints `text` into the next field of the form being read, in its colours.
void printfield(const Names& names, std::string_view text) {
    forms::nextfield(names);
    names.console.print(text);
}

void showline(const Names& names, int r, int i) {
    const auto& table = names.table;
    const Individual early = readyearandsurname(names, table.earlyindiv[i]);
    const Individual late = readyearandsurname(names, table.lateindiv[i]);
    const int f = table.tflags[i];
    names.form.rowoffset = kLineRowBase + r;
    forms::positionform(names, forms::start::browseline);
    printfield(names, (f & tflag::kDeleted) ? "X" : " ");
    printfield(names, rightaligned(numtext(table.RCNT[i]), kNumberWidth));
    printfield(names, yeartext(early.year));
    printfield(names, symbol((f & tflag::kAil) >> 2));
    printfield(names, yeartext(late.year));
    printfield(names, symbol(f & tflag::kDil));
    printfield(names, early.surname.substr(0, kSurnameShown));
    names.form.rowoffset = 0;
}

void showpage(const Names& names, Page& page) {
    const int ns = names.table.NS;
    names.form.rowoffset = 0;
    forms::positionform(names, forms::start::browsecounts);
    printfield(names, rightaligned(numtext(page.topentry), kNumberWidth));
    printfield(names, rightaligned(numtext(ns), kNumberWidth));
    page.pagerows = std::min(ns - page.topentry + 1, kLinesPerPage);
    for (int r = 1; r <= page.pagerows; ++r) showline(names, r, page.topentry + r - 1);
    forms::colorpair(names, 1);
    const std::string blanks(kLineRight - kLineLeft + 1, ' ');
    for (int r = page.pagerows + 1; r <= kLinesPerPage; ++r) {
        names.console.locate(kLineRowBase + r, kLineLeft);
        names.console.print(blanks);
    }
}

void editpage(const Names& names, const Page& page) {
    const int top = kLineRowBase + 1;
    const int bottom = kLineRowBase + page.pagerows;
    forms::editwindow(names, {top, bottom, kEditLeft, kEditRight, top, kEditLeft});
}

// Takes the delete mark and the two levels of line r back from the screen into
// the entry's flags, marking a changed level for the write-back.
void readbackline(const Names& names, int r, int i) {
    auto& table = names.table;
    names.form.rowoffset = kLineRowBase + r;
    forms::positionform(names, forms::start::browseedit);
    forms::readfield(names);
    const char dflag = names.form.fieldvalue[0];
    forms::readfield(names);
    const int newail = levelof(names.form.fieldvalue[0]);
    forms::readfield(names);
    const int newdil = levelof(names.form.fieldvalue[0]);
    names.form.rowoffset = 0;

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

void actonkey(const Names& names, Page& page, int key) {
    const int ns = names.table.NS;
    switch (key) {
        case keys::kPgUp:
            page.topentry -= kPageStep;
            if (page.topentry < 1) {
                forms::errortone(names);
                page.topentry = 1;
            }
            break;
        case keys::kPgDn:
            page.topentry += kPageStep;
            if (page.topentry > ns) {
                forms::errortone(names);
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
            toggleundated(names.table);
            break;
        default:
            if (char letter = keys::letterofalt(key)) gotoletter(names.table, page, letter);
            break;
    }
}

void drawscreen(const Names& names) {
    forms::frameboxes(names, true);
    forms::clearframe(names, forms::kHeaderBox);
    forms::showform(names, forms::start::browseheading);
    forms::showform(names, forms::start::browsecounts);
    forms::colorpair(names, 1);
    forms::statusmessage(names, kBrowseKeys);
}

}  // namespace

void browsetable(const Names& names) {
    forms::colorpair(names, 1);
    if (names.table.NS == 0) {
        forms::tell(names, kTableEmpty);
        return;
    }
    database::opennamefile(names);
    if (!names.db.openok) return;
    database::openmiscfile(names);
    if (!names.db.openok) return;
    drawscreen(names);
    Page page;
    for (;;) {
        showpage(names, page);
        // A page shown without its records would mislead: the visit ends there.
        if (names.db.readfailed()) {
            database::readfailure(names);
            break;
        }
        editpage(names, page);
        const int key = names.form.exitkey;
        if (key == keys::kEsc) break;  // the page's edits are not taken
        for (int r = 1; r <= page.pagerows; ++r) readbackline(names, r, page.topentry + r - 1);
        if (key == keys::kF1) break;
        actonkey(names, page, key);
    }
    writeback(names);
}

}  // namespace ttafel::surnames
