#include "forms/form_reader.h"

#include "platform/text.h"
#include "shell/program.h"

namespace ttafel::forms {

namespace {

// Column 0 centres the text in the full-screen box; halves round up.
int itemcolumn(const FormItem& item) {
    if (item.column != 0) return item.column;
    return (79 - static_cast<int>(item.templ.size()) + 1) / 2;
}

void takeitem(FormState& form, const FormItem& item) {
    form.currow = item.row;
    form.curcol = itemcolumn(item);
    form.fieldname = item.name;
    form.fieldvalue = item.templ;
}

}  // namespace

void positionform(Program& prog, FormStart where) {
    prog.form.nextitem = where.first;
    prog.form.formleft = where.count;
}

void showform(Program& prog, FormStart where) {
    auto& form = prog.form;
    for (int i = 0; i < where.count; ++i) {
        const FormItem& item = where.first[i];
        takeitem(form, item);
        colorpair(prog, item.type);
        prog.console.showcursor(false);
        prog.console.locate(form.currow, form.curcol);
        prog.console.print(item.templ);
    }
}

void nextfield(Program& prog) {
    auto& form = prog.form;
    while (true) {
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
        form.fieldfg = prog.block.fgcolor[item.type];
        form.fieldbg = prog.block.bgcolor[item.type];
        prog.console.color(form.fieldfg, form.fieldbg);
        prog.console.showcursor(false);
        prog.console.locate(form.rowoffset + form.currow, form.curcol);
        return;
    }
}

void grabfield(Program& prog) {
    auto& form = prog.form;
    if (static_cast<int>(form.fieldtext.size()) < form.fldlen) {
        form.fieldtext.assign(form.fldlen, ' ');
    } else {
        form.fieldtext.assign(form.fieldtext.size(), ' ');
    }
    const int row = form.rowoffset + form.currow;
    prog.console.showcursor(false);
    prog.console.locate(row, form.fldstart);
    for (int i = 0; i < form.fldlen; ++i) {
        const int col = form.fldstart + i;
        if (col > platform::kColumns) break;
        form.fieldtext[i] = static_cast<char>(prog.console.charat(row, col));
    }
}

void readfield(Program& prog) {
    auto& form = prog.form;
    nextfield(prog);
    if (form.fieldname.empty()) return;
    const std::size_t width = form.fieldvalue.size();
    grabfield(prog);
    form.fieldvalue = fitted(form.fieldtext, width);
}

void shownext(Program& prog, std::string_view text) {
    nextfield(prog);
    prog.console.print(text);
}

}  // namespace ttafel::forms
