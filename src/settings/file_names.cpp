#include "settings/file_names.h"

#include <string>

#include "forms/field_editor.h"
#include "forms/form_reader.h"
#include "forms/status_line.h"
#include "platform/key_codes.h"
#include "platform/text.h"
#include "database/base_area.h"
#include "settings/settings_areas.h"
#include "shell/program.h"

namespace ttafel::settings {

namespace {

constexpr forms::Message kChangeFiles{24, "Change FILE Names, then Press F1"};

// The window over the six file-name fields, starting on NFS.
constexpr forms::EditArea kFileNamesArea{6, 11, 19, 32, 6, 19};

// Reads the next file-name field into `stored`, fitted to the element's own
// width. True when the text differed from what was stored: a whole-text
// comparison, so an element whose width is not the field's always differs.
bool takename(Program& prog, std::string& stored) {
    forms::readfield(prog);
    const std::string& typed = prog.form.fieldvalue;
    const bool changed = typed != stored;
    if (changed) stored = fitted(typed, stored.size());
    return changed;
}

// Takes the export base's mark off the screen and forgets the choice.
void dropexportbase(Program& prog) {
    colorpair(prog, 1);
    database::markbase(prog);
    prog.sel.exportbase = database::base::kNone;
}

}  // namespace

void changefilenames(Program& prog) {
    forms::statusmessage(prog, kChangeFiles);
    forms::editwindow(prog, kFileNamesArea);
    if (prog.form.exitkey == keys::kEsc) {
        settings::showfiles(prog);
        return;
    }

    forms::positionform(prog, forms::start::mainwhole);
    colorpair(prog, 1);
    forms::clearstatus(prog);
    auto& fname = prog.block.fname;
    auto& sel = prog.sel;
    // Another NAME file is another database: nothing built from the old one holds.
    if (takename(prog, fname[fnames::kNameFile])) {
        prog.table.NS = 0;
        sel.slctcnt = 0;
        sel.filecnt = 0;
        sel.selflag.clear();
        dropexportbase(prog);
    }
    takename(prog, fname[fnames::kMiscFile]);
    takename(prog, fname[fnames::kIndexFile]);
    takename(prog, fname[fnames::kRelFile]);
    // Another SELECT file voids only a selection taken from the SELECT file.
    if (takename(prog, fname[fnames::kSelectFile]) &&
        sel.exportbase == database::base::kSelectFile) {
        dropexportbase(prog);
        sel.slctcnt = 0;
        prog.table.NS = 0;
    }
    takename(prog, fname[fnames::kTtafelFile]);
    settings::showfiles(prog);
}

}  // namespace ttafel::settings
