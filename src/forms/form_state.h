#pragma once
#include <cstdint>
#include <string>

namespace ttafel::forms {

struct FormItem;

// The shared working values of the form reader and the field editor.
struct FormState {
    // Form reader.
    const FormItem* nextitem = nullptr;  // the item the reader reads next
    int formleft = 0;                    // items that may still be read
    std::string fieldname;               // name of the item read last; empty: none left
    std::string fieldvalue;              // its template; after readfield, the screen text
    std::string fieldtext;               // characters copied by grabfield; never shrinks
    int rowoffset = 0;                   // added to item rows by nextfield and grabfield

    // Current field and cursor (also the editor's).
    int currow = 0;
    int curcol = 0;
    int fldstart = 0;
    int fldend = 0;
    int fldlen = 0;
    int fldattr = 0;
    int fieldfg = 0;
    int fieldbg = 0;
    bool numericfld = false;
    bool upperfld = false;

    // Editing window.
    int wintop = 0;
    int winbottom = 0;
    int winleft = 0;
    int winright = 0;

    // The key that ended the last edit or decision: 27 Esc, 13 Enter, otherwise
    // an extended code.
    int exitkey = 0;
};

}  // namespace ttafel::forms
