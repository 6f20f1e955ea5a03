/*
 * Draws the two selection counts and highlights the letter of the chosen base by printing that one
 * character again over the option text. showbase sets the colour itself, while markbase uses
 * whatever pair the caller selected, so the same call can also take a mark away.
 */
#include "database/base_area.h"

#include "database/database_state.h"
#include "database/work.h"
#include "forms/form_reader.h"
#include "forms/form_tables.h"
#include "platform/console.h"
#include "platform/text.h"

namespace ttafel::database {

namespace {

// The letter of each export base (1-3) inside its option text on the main screen.
struct BaseLetter {
    const forms::FormItem& option;
    int offset;
};
// Indexed by base - 1, so the order must follow the base numbers. A and B share one item, with B
// at offset 12.
const BaseLetter kBaseLetters[] = {
    {forms::item(forms::mainitems, "A.FullFile  B.SELECT File"), 0},
    {forms::item(forms::mainitems, "A.FullFile  B.SELECT File"), 12},
    {forms::item(forms::mainitems, "C.RELative Work File"), 0},
};

}  // namespace

void showbase(const Work& work) {
    forms::positionform(work, forms::start::exportbase);
    forms::shownext(work, picture(work.sel.slctcnt, 5));
    forms::shownext(work, picture(work.sel.filecnt, 5));
    forms::colorpair(work, 5);
    markbase(work);
}

void markbase(const Work& work) {
    const int base = work.sel.exportbase;
    // Base 0, none chosen, leaves the screen as it is.
    if (base < 1 || base > static_cast<int>(std::size(kBaseLetters))) return;
    const BaseLetter& mark = kBaseLetters[base - 1];
    work.console.locate(mark.option.row, mark.option.column + mark.offset);
    work.console.print(mark.option.templ.substr(static_cast<size_t>(mark.offset), 1));
}

}  // namespace ttafel::database
