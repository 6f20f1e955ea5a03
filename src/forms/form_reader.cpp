/*
 * Walks a table of form items in order and keeps what it finds in the shared FormState.
 * positionform sets the start and the item count; nextfield then consumes items until it meets a
 * named one, which readfield copies back from the screen and shownext prints at. showform draws a
 * table without moving that reading position, though it overwrites the current row, column, name
 * and value.
 */
#include "forms/form_reader.h"

#include "forms/form_state.h"
#include "forms/screen.h"
#include "platform/console.h"
#include "platform/handover_block.h"
#include "platform/text.h"

namespace ttafel::forms {

namespace {

// Column 0 centres the text in the full-screen box; halves round up.
int itemcolumn(const FormItem& item) {
    if (item.column != 0) return item.column;
    // A text of 34 characters gives (79 - 34 + 1) / 2 = 23; the added 1 turns 22.5 into 23.
    return (79 - static_cast<int>(item.templ.size()) + 1) / 2;
}

void takeitem(FormState& form, const FormItem& item) {
    form.currow = item.row;
    form.curcol = itemcolumn(item);
    form.fieldname = item.name;
    form.fieldvalue = item.templ;
}

}  // namespace

void positionform(const Screen& screen, FormStart where) {
    screen.form.nextitem = where.first;
    screen.form.formleft = where.count;
}

void showform(const Screen& screen, FormStart where) {
    auto& form = screen.form;
    for (int i = 0; i < where.count; ++i) {
        const FormItem& item = where.first[i];
        takeitem(form, item);
        colorpair(screen, item.type);
        screen.console.showcursor(false);
        screen.console.locate(form.currow, form.curcol);
        screen.console.print(item.templ);
    }
}

void nextfield(const Screen& screen) {
    auto& form = screen.form;
    while (true) {
        // formleft counts fixed texts as well as fields. When it runs out only fieldname is
        // cleared, so the other values still describe the last item read.
        if (form.formleft <= 0) {
            form.fieldname.clear();
            return;
        }
        const FormItem& item = *form.nextitem++;
        --form.formleft;
        takeitem(form, item);
        if (item.name.empty()) continue;
        form.fldstart = form.curcol;
        form.fldlen = static_cast<int>(item.templ.size());
        form.fieldfg = screen.block.fgcolor[item.type];
        form.fieldbg = screen.block.bgcolor[item.type];
        screen.console.color(form.fieldfg, form.fieldbg);
        screen.console.showcursor(false);
        screen.console.locate(form.rowoffset + form.currow, form.curcol);
        return;
    }
}

void grabfield(const Screen& screen) {
    auto& form = screen.form;
    // The buffer is blanked at its full size: a 1-cell field read after a 14-cell one leaves 13
    // blanks behind its character, not old text.
    if (static_cast<int>(form.fieldtext.size()) < form.fldlen) {
        form.fieldtext.assign(form.fldlen, ' ');
    } else {
        form.fieldtext.assign(form.fieldtext.size(), ' ');
    }
    const int row = form.rowoffset + form.currow;
    screen.console.showcursor(false);
    screen.console.locate(row, form.fldstart);
    for (int i = 0; i < form.fldlen; ++i) {
        const int col = form.fldstart + i;
        // Cells past the last screen column stay blank.
        if (col > platform::kColumns) break;
        form.fieldtext[i] = static_cast<char>(screen.console.charat(row, col));
    }
}

void readfield(const Screen& screen) {
    auto& form = screen.form;
    nextfield(screen);
    if (form.fieldname.empty()) return;
    const std::size_t width = form.fieldvalue.size();
    grabfield(screen);
    form.fieldvalue = fitted(form.fieldtext, width);
}

void shownext(const Screen& screen, std::string_view text) {
    nextfield(screen);
    screen.console.print(text);
}

}  // namespace ttafel::forms
