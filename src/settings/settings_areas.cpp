#include "settings/settings_areas.h"

#include <string>

#include "database/base_area.h"
#include "forms/form_reader.h"
#include "forms/form_tables.h"
#include "platform/text.h"
#include "settings/settings_state.h"
#include "shell/program.h"

namespace ttafel::settings {

namespace {

// The fname elements shown in NFS, MFS, IFS, RFW, SFW and TFW, in table order.
constexpr int kFileFields[] = {fnames::kNameFile, fnames::kMiscFile,   fnames::kIndexFile,
                               fnames::kRelFile,  fnames::kSelectFile, fnames::kTtafelFile};

}  // namespace

void showfiles(Program& prog) {
    prog.console.showcursor(false);
    forms::positionform(prog, forms::start::mainwhole);
    for (int element : kFileFields) forms::shownext(prog, prog.block.fname[element]);
    showprinter(prog);
}

void showprinter(Program& prog) {
    const auto& p = prog.printer;
    forms::positionform(prog, forms::start::printerparams);
    forms::shownext(prog, prog.block.fname[fnames::kPrinterDest]);
    forms::shownext(prog, picture(p.psetup, 1));
    forms::shownext(prog, picture(p.fwidth, 3));
    forms::shownext(prog, picture(p.flength, 3));
    forms::shownext(prog, picture(p.fmargin, 2));
    forms::shownext(prog, picture(p.foffset, 3));
    database::showbase(prog);
}

void showheader(Program& prog) {
    forms::positionform(prog, forms::start::headerwhole);
    for (;;) {
        forms::nextfield(prog);
        if (prog.form.fieldname.empty()) return;
        if (const std::string* value = headerfield(prog.header, prog.form.fieldname)) {
            prog.console.print(*value);
        }
    }
}

}  // namespace ttafel::settings
