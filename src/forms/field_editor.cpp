#include "forms/field_editor.h"

#include <algorithm>
#include <string>

#include "forms/form_state.h"
#include "forms/form_tables.h"
#include "forms/screen.h"
#include "forms/status_line.h"
#include "platform/console.h"
#include "platform/handover_block.h"
#include "platform/key_codes.h"
#include "platform/keyboard.h"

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

bool isfieldcell(const Screen& screen, Cell c) {
    return screen.console.attrat(c.row, c.col) != screen.normalattr;
}

// The first field cell met when walking the window from `from` in `step`
// direction (+1 forward, -1 back), wrapping round; false when there is none.
bool findfieldcell(const Screen& screen, Cell from, int step, Cell& found) {
    const auto& form = screen.form;
    const Window win{form.wintop, form.winbottom, form.winleft, form.winright};
    const int n = win.cells();
    const int first = win.indexof(from);
    for (int k = 0; k < n; ++k) {
        const Cell c = win.cellat(((first + step * k) % n + n) % n);
        if (isfieldcell(screen, c)) {
            found = c;
            return true;
        }
    }
    return false;
}

bool windowhasfield(const Screen& screen) {
    Cell ignored{};
    return findfieldcell(screen, {screen.form.wintop, screen.form.winleft}, 1, ignored);
}

// The field's colours and kind, from its attribute: the inverse of attrof.
void takefieldcolours(const Screen& screen) {
    auto& form = screen.form;
    const int a = form.fldattr;
    form.fieldfg = a % 16 + (a > 127 ? 16 : 0);
    form.fieldbg = (a % 128) / 16;
    screen.console.color(form.fieldfg, form.fieldbg);
    const auto& fg = screen.block.fgcolor;
    const auto& bg = screen.block.bgcolor;
    form.numericfld = a == platform::attrof(fg[itemtype::kNumeric], bg[itemtype::kNumeric]);
    form.upperfld = a == platform::attrof(fg[itemtype::kUpperCase], bg[itemtype::kUpperCase]);
}

// The field whose first cell is (currow, fldstart): its attribute, extent,
// colours (selected) and kind.
void findfield(const Screen& screen) {
    auto& form = screen.form;
    screen.console.showcursor(false);
    form.fldattr = screen.console.attrat(form.currow, form.fldstart);
    int col = form.fldstart;
    while (col <= form.winright && screen.console.attrat(form.currow, col) == form.fldattr) ++col;
    form.fldlen = col - form.fldstart;
    form.fldend = form.fldstart + form.fldlen - 1;
    takefieldcolours(screen);
}

// Tab: the next field of the window, wrapping round to the first.
void fieldforward(const Screen& screen) {
    auto& form = screen.form;
    colorpair(screen, 1);
    Cell from{form.currow, form.fldend + 1};
    if (from.col > form.winright) from = {form.currow + 1, form.winleft};
    if (from.row > form.winbottom) from.row = form.wintop;
    Cell found{};
    if (!findfieldcell(screen, from, +1, found)) return;
    form.currow = found.row;
    form.fldstart = form.curcol = found.col;
    findfield(screen);
}

// Shift+Tab: the first cell of the previous field, wrapping round to the last.
void fieldback(const Screen& screen) {
    auto& form = screen.form;
    colorpair(screen, 1);
    Cell from{form.currow, form.fldstart - 1};
    if (from.col < form.winleft) from = {form.currow - 1, form.winright};
    if (from.row < form.wintop) from.row = form.winbottom;
    Cell found{};
    if (!findfieldcell(screen, from, -1, found)) return;
    form.fldend = found.col;
    form.fldattr = screen.console.attrat(found.row, found.col);
    int col = found.col;
    while (col - 1 >= form.winleft && screen.console.attrat(found.row, col - 1) == form.fldattr)
        --col;
    form.currow = found.row;
    form.fldstart = form.curcol = col;
    form.fldlen = form.fldend - form.fldstart + 1;
    takefieldcolours(screen);
}

void writeatcursor(const Screen& screen, std::string_view text) {
    auto& form = screen.form;
    screen.console.color(form.fieldfg, form.fieldbg);
    screen.console.locate(form.currow, form.curcol);
    screen.console.print(text);
}

void cursorright(const Screen& screen) {
    if (screen.form.curcol < screen.form.fldend) {
        ++screen.form.curcol;
    } else {
        errortone(screen);
    }
}

void cursorleft(const Screen& screen) {
    if (screen.form.curcol > screen.form.fldstart) {
        --screen.form.curcol;
    } else {
        errortone(screen);
    }
}

// Del: the rest of the field moves one cell left and a blank enters at its end.
void deletechar(const Screen& screen) {
    auto& form = screen.form;
    std::string rest;
    for (int col = form.curcol + 1; col <= form.fldend; ++col) {
        rest += static_cast<char>(screen.console.charat(form.currow, col));
    }
    writeatcursor(screen, rest + ' ');
}

// Ctrl+End: blanks from the cursor to the end of the field.
void blanktoend(const Screen& screen) {
    const int count = screen.form.fldend - screen.form.curcol + 1;
    writeatcursor(screen, std::string(static_cast<size_t>(std::max(count, 0)), ' '));
}

// Writes a typed character, or refuses it with the tone; typing on the
// field's last cell runs on into the next field.
void typechar(const Screen& screen, int c) {
    auto& form = screen.form;
    if (form.numericfld && !numericcharacter(c)) {
        errortone(screen);
        return;
    }
    if (form.upperfld && c >= 'a' && c <= 'z') c -= 'a' - 'A';
    if (c < ' ') {
        errortone(screen);
        return;
    }
    writeatcursor(screen, std::string(1, static_cast<char>(c)));
    if (form.curcol < form.fldend) {
        ++form.curcol;
    } else {
        fieldforward(screen);
    }
}

// Handles an ordinary character; true when it ends the edit.
bool ordinarykey(const Screen& screen, int c) {
    auto& form = screen.form;
    if (c == keys::kEsc) {
        form.exitkey = keys::kEsc;
        return true;
    }
    screen.console.showcursor(false);
    switch (c) {
        case keys::kEnter:
            if (form.wintop == form.winbottom) {
                form.exitkey = keys::kEnter;
                return true;
            }
            form.fldend = form.winright;  // the search starts on the next row
            fieldforward(screen);
            break;
        case keys::kBackspace:
        case keys::kCursorLeftChar:
            cursorleft(screen);
            break;
        case keys::kTab:
            fieldforward(screen);
            break;
        case keys::kCursorRightChar:
            cursorright(screen);
            break;
        default:
            typechar(screen, c);
            break;
    }
    return false;
}

// Handles an extended key; true when it ends the edit.
bool extendedkey(const Screen& screen, int k) {
    auto& form = screen.form;
    form.exitkey = k;
    screen.console.showcursor(false);
    switch (k) {
        case keys::kDel:
            deletechar(screen);
            break;
        case keys::kShiftTab:
            fieldback(screen);
            break;
        case keys::kHome:
            form.currow = form.wintop;
            form.fldend = form.winleft - 1;
            fieldforward(screen);
            break;
        case keys::kRight:
            cursorright(screen);
            break;
        case keys::kLeft:
            cursorleft(screen);
            break;
        case keys::kEnd:
            form.currow = form.winbottom;
            form.fldstart = form.winright + 1;
            fieldback(screen);
            break;
        case keys::kCtrlEnd:
            blanktoend(screen);
            break;
        default: return true;
    }
    return false;
}

void keyloop(const Screen& screen) {
    keepinside(screen.form);
    screen.form.fldstart = screen.form.curcol;
    if (!windowhasfield(screen)) {
        screen.form.exitkey = keys::kEsc;  // nothing to edit: leave as Esc does
        return;
    }
    findfield(screen);
    for (;;) {
        screen.console.locate(screen.form.currow, screen.form.curcol);
        screen.console.showcursor(true);
        const platform::Key key = screen.keyboard.wait();
        const bool done =
            key.extended() ? extendedkey(screen, key.ext) : ordinarykey(screen, key.code);
        if (done) return;
    }
}

}  // namespace

void editwindow(const Screen& screen) {
    keyloop(screen);
}

void editwindow(const Screen& screen, const EditArea& area) {
    auto& form = screen.form;
    form.wintop = area.top;
    form.winbottom = area.bottom;
    form.winleft = area.left;
    form.winright = area.right;
    form.currow = area.startrow;
    form.curcol = area.startcol;
    keyloop(screen);
}

void editline(const Screen& screen) {
    auto& form = screen.form;
    form.wintop = form.winbottom = form.currow;
    form.curcol = form.winleft;
    keyloop(screen);
}

}  // namespace ttafel::forms
