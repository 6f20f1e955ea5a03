#include "forms/field_editor.h"

#include <algorithm>
#include <string>

#include "forms/form_tables.h"
#include "forms/status_line.h"
#include "platform/key_codes.h"
#include "shell/program.h"

namespace ttafel::forms {

namespace {

struct Cell {
    int row;
    int col;
};

// The window's cells counted row by row from its top-left corner.
struct Window {
    int top, bottom, left, right;

    int width() const { return right - left + 1; }
    int cells() const { return width() * (bottom - top + 1); }
    int indexof(Cell c) const {
        const int row = std::clamp(c.row, top, bottom);
        const int col = std::clamp(c.col, left, right);
        return (row - top) * width() + (col - left);
    }
    Cell cellat(int index) const { return {top + index / width(), left + index % width()}; }
};

// Keeps the window on the screen and the start cell inside the window, so that
// no cell off the screen is ever looked at.
void keepinside(FormState& form) {
    form.wintop = std::clamp(form.wintop, 1, platform::kRows);
    form.winbottom = std::clamp(form.winbottom, form.wintop, platform::kRows);
    form.winleft = std::clamp(form.winleft, 1, platform::kColumns);
    form.winright = std::clamp(form.winright, form.winleft, platform::kColumns);
    form.currow = std::clamp(form.currow, form.wintop, form.winbottom);
    form.curcol = std::clamp(form.curcol, form.winleft, form.winright);
}

bool isfieldcell(const Program& prog, Cell c) {
    return prog.console.attrat(c.row, c.col) != prog.normalattr;
}

// The first field cell met when walking the window from `from` in `step`
// direction (+1 forward, -1 back), wrapping round; false when there is none.
bool findfieldcell(const Program& prog, Cell from, int step, Cell& found) {
    const auto& form = prog.form;
    const Window win{form.wintop, form.winbottom, form.winleft, form.winright};
    const int n = win.cells();
    const int first = win.indexof(from);
    for (int k = 0; k < n; ++k) {
        const Cell c = win.cellat(((first + step * k) % n + n) % n);
        if (isfieldcell(prog, c)) {
            found = c;
            return true;
        }
    }
    return false;
}

bool windowhasfield(const Program& prog) {
    Cell ignored{};
    return findfieldcell(prog, {prog.form.wintop, prog.form.winleft}, 1, ignored);
}

// The field's colours and kind, from its attribute: the inverse of attrof.
void takefieldcolours(Program& prog) {
    auto& form = prog.form;
    const int a = form.fldattr;
    form.fieldfg = a % 16 + (a > 127 ? 16 : 0);
    form.fieldbg = (a % 128) / 16;
    prog.console.color(form.fieldfg, form.fieldbg);
    const auto& fg = prog.block.fgcolor;
    const auto& bg = prog.block.bgcolor;
    form.numericfld = a == platform::attrof(fg[itemtype::kNumeric], bg[itemtype::kNumeric]);
    form.upperfld = a == platform::attrof(fg[itemtype::kUpperCase], bg[itemtype::kUpperCase]);
}

// The field whose first cell is (currow, fldstart): its attribute, extent,
// colours (selected) and kind.
void findfield(Program& prog) {
    auto& form = prog.form;
    prog.console.showcursor(false);
    form.fldattr = prog.console.attrat(form.currow, form.fldstart);
    int col = form.fldstart;
    while (col <= form.winright && prog.console.attrat(form.currow, col) == form.fldattr) ++col;
    form.fldlen = col - form.fldstart;
    form.fldend = form.fldstart + form.fldlen - 1;
    takefieldcolours(prog);
}

// Tab: the next field of the window, wrapping round to the first.
void fieldforward(Program& prog) {
    auto& form = prog.form;
    colorpair(prog, 1);
    Cell from{form.currow, form.fldend + 1};
    if (from.col > form.winright) from = {form.currow + 1, form.winleft};
    if (from.row > form.winbottom) from.row = form.wintop;
    Cell found{};
    if (!findfieldcell(prog, from, +1, found)) return;
    form.currow = found.row;
    form.fldstart = form.curcol = found.col;
    findfield(prog);
}

// Shift+Tab: the first cell of the previous field, wrapping round to the last.
void fieldback(Program& prog) {
    auto& form = prog.form;
    colorpair(prog, 1);
    Cell from{form.currow, form.fldstart - 1};
    if (from.col < form.winleft) from = {form.currow - 1, form.winright};
    if (from.row < form.wintop) from.row = form.winbottom;
    Cell found{};
    if (!findfieldcell(prog, from, -1, found)) return;
    form.fldend = found.col;
    form.fldattr = prog.console.attrat(found.row, found.col);
    int col = found.col;
    while (col - 1 >= form.winleft && prog.console.attrat(found.row, col - 1) == form.fldattr) --col;
    form.currow = found.row;
    form.fldstart = form.curcol = col;
    form.fldlen = form.fldend - form.fldstart + 1;
    takefieldcolours(prog);
}

void writeatcursor(Program& prog, std::string_view text) {
    auto& form = prog.form;
    prog.console.color(form.fieldfg, form.fieldbg);
    prog.console.locate(form.currow, form.curcol);
    prog.console.print(text);
}

void cursorright(Program& prog) {
    if (prog.form.curcol < prog.form.fldend) {
        ++prog.form.curcol;
    } else {
        errortone(prog);
    }
}

void cursorleft(Program& prog) {
    if (prog.form.curcol > prog.form.fldstart) {
        --prog.form.curcol;
    } else {
        errortone(prog);
    }
}

// Del: the rest of the field moves one cell left and a blank enters at its end.
void deletechar(Program& prog) {
    auto& form = prog.form;
    std::string rest;
    for (int col = form.curcol + 1; col <= form.fldend; ++col) {
        rest += static_cast<char>(prog.console.charat(form.currow, col));
    }
    writeatcursor(prog, rest + ' ');
}

// Ctrl+End: blanks from the cursor to the end of the field.
void blanktoend(Program& prog) {
    const int count = prog.form.fldend - prog.form.curcol + 1;
    writeatcursor(prog, std::string(static_cast<size_t>(std::max(count, 0)), ' '));
}

// Writes a typed character, or refuses it with the tone; typing on the
// field's last cell runs on into the next field.
void typechar(Program& prog, int c) {
    auto& form = prog.form;
    const bool numericok = (c >= '(' && c <= ':') || c == ' ';
    if (form.numericfld && !numericok) {
        errortone(prog);
        return;
    }
    if (form.upperfld && c >= 'a' && c <= 'z') c -= 'a' - 'A';
    if (c < ' ') {
        errortone(prog);
        return;
    }
    writeatcursor(prog, std::string(1, static_cast<char>(c)));
    if (form.curcol < form.fldend) {
        ++form.curcol;
    } else {
        fieldforward(prog);
    }
}

// Handles an ordinary character; true when it ends the edit.
bool ordinarykey(Program& prog, int c) {
    auto& form = prog.form;
    if (c == keys::kEsc) {
        form.exitkey = keys::kEsc;
        return true;
    }
    prog.console.showcursor(false);
    switch (c) {
        case keys::kEnter:
            if (form.wintop == form.winbottom) {
                form.exitkey = keys::kEnter;
                return true;
            }
            form.fldend = form.winright;  // the search starts on the next row
            fieldforward(prog);
            break;
        case keys::kBackspace:
        case keys::kCursorLeftChar: cursorleft(prog); break;
        case keys::kTab: fieldforward(prog); break;
        case keys::kCursorRightChar: cursorright(prog); break;
        default: typechar(prog, c); break;
    }
    return false;
}

// Handles an extended key; true when it ends the edit.
bool extendedkey(Program& prog, int k) {
    auto& form = prog.form;
    form.exitkey = k;
    prog.console.showcursor(false);
    switch (k) {
        case keys::kDel: deletechar(prog); break;
        case keys::kShiftTab: fieldback(prog); break;
        case keys::kHome:
            form.currow = form.wintop;
            form.fldend = form.winleft - 1;
            fieldforward(prog);
            break;
        case keys::kRight: cursorright(prog); break;
        case keys::kLeft: cursorleft(prog); break;
        case keys::kEnd:
            form.currow = form.winbottom;
            form.fldstart = form.winright + 1;
            fieldback(prog);
            break;
        case keys::kCtrlEnd: blanktoend(prog); break;
        default: return true;
    }
    return false;
}

void keyloop(Program& prog) {
    keepinside(prog.form);
    prog.form.fldstart = prog.form.curcol;
    if (!windowhasfield(prog)) {
        prog.form.exitkey = keys::kEsc;  // nothing to edit: leave as Esc does
        return;
    }
    findfield(prog);
    for (;;) {
        prog.console.locate(prog.form.currow, prog.form.curcol);
        prog.console.showcursor(true);
        const platform::Key key = prog.io.keyboard.wait();
        const bool done = key.extended() ? extendedkey(prog, key.ext) : ordinarykey(prog, key.code);
        if (done) return;
    }
}

}  // namespace

void editwindow(Program& prog) { keyloop(prog); }

void editwindow(Program& prog, const EditArea& area) {
    auto& form = prog.form;
    form.wintop = area.top;
    form.winbottom = area.bottom;
    form.winleft = area.left;
    form.winright = area.right;
    form.currow = area.startrow;
    form.curcol = area.startcol;
    keyloop(prog);
}

void editline(Program& prog) {
    auto& form = prog.form;
    form.wintop = form.winbottom = form.currow;
    form.curcol = form.winleft;
    keyloop(prog);
}

}  // namespace ttafel::forms
