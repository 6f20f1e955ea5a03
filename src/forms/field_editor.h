#pragma once
#include <algorithm>

#include "forms/form_tables.h"
#include "forms/screen.h"

namespace ttafel::forms {

// Edits the fields inside the window wintop..winbottom, winleft..winright,
// starting at the field whose first cell is (currow, curcol); ends with exitkey
// set: 27 Esc, 13 Enter (one-row windows only), otherwise an extended code.
// A field is a run of cells on one row sharing an attribute other than
// normalattr; a window without any field cell ends at once with exitkey 27.
void editwindow(const Screen& screen);

// A character a numeric field takes: a digit, the blank or one of ( ) * + , - . / :.
// Other fields take every character from the blank up.
constexpr bool numericcharacter(int c) {
    return (c >= '(' && c <= ':') || c == ' ';
}

// A screen area whose fields an owner edits, and the first cell of the field
// the cursor starts in.
struct EditArea {
    int top, bottom, left, right;
    int startrow, startcol;
};

// The area just holding the fields of the items at `where`, starting in the first.
constexpr EditArea fieldarea(FormStart where) {
    EditArea area{};
    bool first = true;
    for (const FormItem* i = where.first; i != where.first + where.count; ++i) {
        if (i->name.empty()) continue;
        const int right = i->column + static_cast<int>(i->templ.size()) - 1;
        if (first) {
            area = {i->row, i->row, i->column, right, i->row, i->column};
            first = false;
        }
        area.top = std::min(area.top, i->row);
        area.bottom = std::max(area.bottom, i->row);
        area.left = std::min(area.left, i->column);
        area.right = std::max(area.right, right);
    }
    return area;
}

// Makes `area` the editing window, puts the cursor on its start cell and edits it.
void editwindow(const Screen& screen, const EditArea& area);

// Edits the one-row window currow, winleft..winright; the field starts at winleft.
void editline(const Screen& screen);

}  // namespace ttafel::forms
