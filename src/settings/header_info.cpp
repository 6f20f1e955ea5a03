#include "settings/header_info.h"

#include "forms/field_editor.h"
#include "forms/form_reader.h"
#include "forms/frames.h"
#include "forms/status_line.h"
#include "platform/key_codes.h"
#include "settings/settings_areas.h"
#include "shell/program.h"

namespace ttafel::settings {

namespace {

constexpr forms::Message kChangeHeader{24, "Change HEADER INFO, then Press F1"};

// The window over the ten fields, starting on NAME.
constexpr forms::EditArea kHeaderArea{15, 23, 48, 78, 15, 50};

// Stores every field's text as it stands on the screen, blanks included.
void readheader(Program& prog) {
    forms::positionform(prog, forms::start::headerwhole);
    for (;;) {
        forms::readfield(prog);
        if (prog.form.fieldname.empty()) return;
        if (std::string* value = headerfield(prog.header, prog.form.fieldname)) {
            *value = prog.form.fieldvalue;
        }
    }
}

}  // namespace

void editheader(Program& prog) {
    forms::frameboxes(prog, true);
    colorpair(prog, 1);
    forms::statusmessage(prog, kChangeHeader);
    forms::editwindow(prog, kHeaderArea);
    if (prog.form.exitkey == keys::kEsc) {
        settings::showheader(prog);
    } else {
        readheader(prog);
    }
    colorpair(prog, 1);
    forms::clearstatus(prog);
    forms::frameboxes(prog, false);
}

}  // namespace ttafel::settings
