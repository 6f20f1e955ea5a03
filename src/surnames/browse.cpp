#include "surnames/browse.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "database/database_state.h"
#include "database/failure.h"
#include "database/open_files.h"
#include "database/record_layouts.h"
#include "database/records.h"
#include "forms/field_editor.h"
#include "forms/form_reader.h"
#include "forms/form_state.h"
#include "forms/frames.h"
#include "forms/status_line.h"
#include "platform/console.h"
#include "platform/handover_block.h"
#include "platform/key_codes.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "surnames/group_surname.h"
#include "surnames/names.h"
#include "surnames/surname_table.h"
#include "surnames/writeback.h"

namespace ttafel::surnames {

namespace {

namespace name = database::layout::name;

constexpr platform::Message kBrowseKeys{18, "Press PGUP, PGDN to Browse Table;  F1 to End"};

// Entry lines: line r (1-8) is row 14 + r; its editable cells lie in columns 45-61.
constexpr int kLinesPerPage = 8;
// With a step of 7, PgDn from entry 1 goes to entry 8, which was the last line of the page before.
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

// The birth year and group surname a browse line shows of individual n.
Individual shownindividual(database::DatabaseFiles& db, int n) {
    const auto record = database::readindividual(db, n);
    if (!record) return {0, std::string(name::kSurnameLength, ' ')};
    return {record->year(), groupsurname(db, n, *record)};
}

// Years show their last four digits, "0"-padded: 1820 "1820", 5 "0005".
std::string symbol(int level) {
    // The level is the symbol's position in interestchars, which levelof searches for the way
    // back.
    return std::string(1, interestchars[level]);
}

// Interest level of a typed symbol: ".", ":" and "*" are 1-3, anything else 0.
int levelof(char c) {
    const auto p = interestchars.find(c);
    return p == std::string_view::npos ? 0 : static_cast<int>(p);
}

// Prints `text` into the next field of the form being read, in its colours.
void printfield(const forms::Screen& screen, std::string_view text) {
    forms::nextfield(screen);
    screen.console.print(text);
}

// Line r shows entry i with the years of its individuals.
void showline(const forms::Screen& screen, database::DatabaseFiles& db, const SurnameTable& table,
              int r, int i) {
    const Individual early = shownindividual(db, table.earlyindiv[i]);
    const Individual late = shownindividual(db, table.lateindiv[i]);
    const int f = table.tflags[i];
    screen.form.rowoffset = kLineRowBase + r;
    forms::positionform(screen, forms::start::browseline);
    printfield(screen, (f & tflag::kDeleted) ? "X" : " ");
    printfield(screen, rightaligned(numtext(table.RCNT[i]), kNumberWidth));
    printfield(screen, yeartext(early.year));
    printfield(screen, symbol((f & tflag::kAil) >> 2));
    printfield(screen, yeartext(late.year));
    printfield(screen, symbol(f & tflag::kDil));
    printfield(screen, early.surname.substr(0, kSurnameShown));
    screen.form.rowoffset = 0;
}

void showpage(const forms::Screen& screen, database::DatabaseFiles& db, const SurnameTable& table,
              Page& page) {
    const int ns = table.NS;
    screen.form.rowoffset = 0;
    forms::positionform(screen, forms::start::browsecounts);
    printfield(screen, rightaligned(numtext(page.topentry), kNumberWidth));
    printfield(screen, rightaligned(numtext(ns), kNumberWidth));
    page.pagerows = std::min(ns - page.topentry + 1, kLinesPerPage);
    for (int r = 1; r <= page.pagerows; ++r) showline(screen, db, table, r, page.topentry + r - 1);
    forms::colorpair(screen, 1);
    const std::string blanks(kLineRight - kLineLeft + 1, ' ');
    for (int r = page.pagerows + 1; r <= kLinesPerPage; ++r) {
        screen.console.locate(kLineRowBase + r, kLineLeft);
        screen.console.print(blanks);
    }
}

void editpage(const forms::Screen& screen, const Page& page) {
    const int top = kLineRowBase + 1;
    const int bottom = kLineRowBase + page.pagerows;
    forms::editwindow(screen, {top, bottom, kEditLeft, kEditRight, top, kEditLeft});
}

// Takes the delete mark and the two levels of line r back from the screen into
// the entry's flags, marking a changed level for the write-back.
void readbackline(const forms::Screen& screen, SurnameTable& table, int r, int i) {
    screen.form.rowoffset = kLineRowBase + r;
    forms::positionform(screen, forms::start::browseedit);
    forms::readfield(screen);
    const char dflag = screen.form.fieldvalue[0];
    forms::readfield(screen);
    const int newail = levelof(screen.form.fieldvalue[0]);
    forms::readfield(screen);
    const int newdil = levelof(screen.form.fieldvalue[0]);
    screen.form.rowoffset = 0;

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
        // Delete marks on dated entries are left as they are.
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
        // The thousands of the key give the letter's place in the alphabet: a key of 19530 gives
        // 19 + 64 = 83, the code of S. If no entry qualifies, the page stays where it is.
        if (table.sdxkey[i] / 1000 + 64 >= letter) {
            page.topentry = i;
            return;
        }
    }
}

void actonkey(const forms::Screen& screen, SurnameTable& table, Page& page, int key) {
    const int ns = table.NS;
    switch (key) {
        case keys::kPgUp:
            page.topentry -= kPageStep;
            if (page.topentry < 1) {
                forms::errortone(screen);
                page.topentry = 1;
            }
            break;
        case keys::kPgDn:
            page.topentry += kPageStep;
            if (page.topentry > ns) {
                forms::errortone(screen);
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
            toggleundated(table);
            break;
        default:
            if (char letter = keys::letterofalt(key)) gotoletter(table, page, letter);
            break;
    }
}

void drawscreen(const forms::Screen& screen) {
    forms::frameboxes(screen, true);
    forms::clearframe(screen, forms::kHeaderBox);
    forms::showform(screen, forms::start::browseheading);
    forms::showform(screen, forms::start::browsecounts);
    forms::colorpair(screen, 1);
    forms::statusmessage(screen, kBrowseKeys);
}

}  // namespace

void browsetable(const Names& names) {
    forms::colorpair(names, 1);
    if (names.table.NS == 0) {
        names.display.tell(database::Failure::about(kTableEmpty, fnames::kNameFile));
        return;
    }
    if (!database::opennamefile(names) || !database::openmiscfile(names)) return;
    drawscreen(names);
    Page page;
    for (;;) {
        showpage(names, names.db, names.table, page);
        // A page shown without its records would mislead: the visit ends there.
        if (names.db.readfailed()) {
            database::readfailure(names);
            break;
        }
        editpage(names, page);
        const int key = names.form.exitkey;
        if (key == keys::kEsc) break;  // the page's edits are not taken
        for (int r = 1; r <= page.pagerows; ++r)
            readbackline(names, names.table, r, page.topentry + r - 1);
        if (key == keys::kF1) break;
        actonkey(names, names.table, page, key);
    }
    writeback(names);
}

}  // namespace ttafel::surnames
