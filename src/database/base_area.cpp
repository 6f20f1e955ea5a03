#include "database/base_area.h"

#include "forms/form_reader.h"
#include "forms/form_tables.h"
#include "platform/text.h"
#include "shell/program.h"

namespace ttafel::database {

namespace {

// The letter of each export base (1-3) inside its option text on the main screen.
struct BaseLetter {
    const forms::FormItem& option;
    int offset;
};
const BaseLetter kBaseLetters[] = {
    {forms::mainitems[31], 0},   // "A.FullFile"
    {forms::mainitems[31], 12},  // "B.SELECT File"
    {forms::mainitems[32], 0},   // "C.RELative Work File"
};

}  // namespace

void showbase(Program& prog) {
    forms::positionform(prog, forms::start::exportbase);
    forms::shownext(prog, picture(prog.sel.slctcnt, 5));
    forms::shownext(prog, picture(prog.sel.filecnt, 5));
    colorpair(prog, 5);
    markbase(prog);
}

void markbase(Program& prog) {
    const int base = prog.sel.exportbase;
    if (base < 1 || base > static_cast<int>(std::size(kBaseLetters))) return;
    const BaseLetter& mark = kBaseLetters[base - 1];
    prog.console.locate(mark.option.row, mark.option.column + mark.offset);
    prog.console.print(mark.option.templ.substr(static_cast<size_t>(mark.offset), 1));
}

}  // namespace ttafel::database
