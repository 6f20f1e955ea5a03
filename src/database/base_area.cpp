/*
 * Shows the selection counts and export base on the main screen and runs the question that sets
 * the base. chooseexportbase gets a key through askbase, moves the highlight with two markbase
 * calls and passes the chosen base to setupselection, asking again if that fails. markbase prints
 * in whatever colour pair is current, so callers set the pair first.
 */
#include "database/base_area.h"

#include "database/database_messages.h"
#include "database/database_state.h"
#include "database/export_base.h"
#include "database/work.h"
#include "forms/form_reader.h"
#include "forms/form_tables.h"
#include "forms/status_line.h"
#include "platform/console.h"
#include "platform/key_codes.h"
#include "platform/text.h"

namespace ttafel::database {

namespace {

// The letter of each export base (1-3) inside its option text on the main screen.
struct BaseLetter {
    const forms::FormItem& option;
    int offset;
};
const BaseLetter kBaseLetters[] = {
    {forms::item(forms::mainitems, "A.FullFile  B.SELECT File"), 0},
    {forms::item(forms::mainitems, "A.FullFile  B.SELECT File"), 12},
    {forms::item(forms::mainitems, "C.RELative Work File"), 0},
};

// The base key pressed at the prompt, 1 to 3; 0 for Esc. Other keys get the tone.
int askbase(const forms::Screen& screen) {
    for (;;) {
        int code = forms::waitkey(screen);
        if (code == keys::kEsc) return 0;
        // Folds lower case onto upper: 'b' is 98, becomes 66 and gives base 2.
        if (code > 96) code -= 32;
        if (code >= 'A' && code <= 'C') return code - 'A' + 1;
        forms::errortone(screen);
    }
}

}  // namespace

void showbase(const forms::Screen& screen, const Selection& sel) {
    forms::positionform(screen, forms::start::exportbase);
    forms::shownext(screen, picture(sel.slctcnt, 5));
    forms::shownext(screen, picture(sel.filecnt, 5));
    forms::colorpair(screen, 5);
    markbase(screen, sel.exportbase);
}

void markbase(const forms::Screen& screen, int base) {
    // Base 0, none chosen yet, marks nothing.
    if (base < 1 || base > static_cast<int>(std::size(kBaseLetters))) return;
    const BaseLetter& mark = kBaseLetters[base - 1];
    screen.console.locate(mark.option.row, mark.option.column + mark.offset);
    // Reprints a single letter in place: base 2 has offset 12, the "B" after "A.FullFile" and two
    // blanks.
    screen.console.print(mark.option.templ.substr(static_cast<size_t>(mark.offset), 1));
}

bool chooseexportbase(const forms::Screen& screen, const Work& work) {
    auto& s = work.sel;
    for (;;) {
        forms::colorpair(screen, 1);
        forms::statusmessage(screen, messages::kSelectBase);
        int base = askbase(screen);
        if (base == 0) return false;
        if (s.exportbase != 0) {
            forms::colorpair(screen, 1);
            markbase(screen, s.exportbase);
        }
        s.exportbase = base;
        forms::colorpair(screen, 5);
        markbase(screen, s.exportbase);
        // With an empty NAME file setupselection succeeds without touching slctcnt, so an earlier
        // count must go first.
        s.slctcnt = 0;
        if (setupselection(work)) return true;
        // A failed setup can return with files still open; they are closed before the question
        // comes again.
        closefiles(work.db);
    }
}

}  // namespace ttafel::database
