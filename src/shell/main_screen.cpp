#include "shell/main_screen.h"

#include <string>

#include "forms/form_reader.h"
#include "forms/form_tables.h"
#include "forms/frames.h"
#include "settings/settings_state.h"
#include "shell/program.h"

namespace ttafel::shell {

namespace {

// The fname elements shown in NFS, MFS, IFS, RFW, SFW and TFW, in table order.
constexpr int kFileFields[] = {fnames::kNameFile, fnames::kMiscFile,   fnames::kIndexFile,
                               fnames::kRelFile,  fnames::kSelectFile, fnames::kTtafelFile};

// Moves to the next named field of the current table and prints `text` there,
// in the field's colours; a longer text runs on to the right.
void shownext(Program& prog, std::string_view text) {
    forms::nextfield(prog);
    prog.console.print(text);
}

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

std::string picture(int value, int width) {
    const std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) > width) return "%" + digits;
    return std::string(static_cast<size_t>(width) - digits.size(), ' ') + digits;
}

void drawmain(Program& prog) {
    colorpair(prog, forms::kWorkedFramePair);
    forms::drawframe(prog, forms::kFullScreenBox);
    forms::showform(prog, forms::start::mainwhole);
    colorpair(prog, forms::kOtherFramePair);
    forms::drawframe(prog, forms::kHeaderBox);
    forms::showform(prog, forms::start::headerwhole);
    showheader(prog);
    showfiles(prog);
}

void showfiles(Program& prog) {
    prog.console.showcursor(false);
    forms::positionform(prog, forms::start::mainwhole);
    for (int element : kFileFields) shownext(prog, prog.block.fname[element]);
    showprinter(prog);
}

void showprinter(Program& prog) {
    const auto& p = prog.printer;
    forms::positionform(prog, forms::start::printerparams);
    shownext(prog, prog.block.fname[fnames::kPrinterDest]);
    shownext(prog, picture(p.psetup, 1));
    shownext(prog, picture(p.fwidth, 3));
    shownext(prog, picture(p.flength, 3));
    shownext(prog, picture(p.fmargin, 2));
    shownext(prog, picture(p.foffset, 3));
    showbase(prog);
}

void showbase(Program& prog) {
    forms::positionform(prog, forms::start::exportbase);
    shownext(prog, picture(prog.sel.slctcnt, 5));
    shownext(prog, picture(prog.sel.filecnt, 5));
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

void showheader(Program& prog) {
    forms::positionform(prog, forms::start::headerwhole);
    for (;;) {
        forms::nextfield(prog);
        if (prog.form.fieldname.empty()) return;
        if (const std::string* value = settings::headerfield(prog.header, prog.form.fieldname)) {
            prog.console.print(*value);
        }
    }
}

}  // namespace ttafel::shell
