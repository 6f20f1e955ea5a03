/*
 * Lets the user edit the header fields on the screen, and copies them into the stored header only
 * when the edit ends with a key other than Esc.
 */
#include "settings/header_info.h"

#include "forms/field_editor.h"
#include "forms/form_reader.h"
#include "forms/form_state.h"
#include "forms/frames.h"
#include "forms/status_line.h"
#include "platform/key_codes.h"
#include "platform/messages.h"
#include "settings/settings_areas.h"
#include "settings/settings_state.h"
#include "settings/setup.h"

namespace ttafel::settings {

namespace {

constexpr platform::Message kChangeHeader{24, "Change HEADER INFO, then Press F1"};

// The window over the ten fields, starting on NAME.
constexpr forms::EditArea kHeaderArea = forms::fieldarea(forms::start::headerwhole);

// Stores every field's text as it stands on the screen, blanks included.
void readheader(const forms::Screen& screen, HeaderInfo& header) {
    forms::positionform(screen, forms::start::headerwhole);
    // The form ends the loop, not a count: an empty field name means no field is left. A name
    // headerfield does not know is passed over.
    for (;;) {
        forms::readfield(screen);
        if (screen.form.fieldname.empty()) return;
        if (std::string* value = headerfield(header, screen.form.fieldname))
            *value = screen.form.fieldvalue;
    }
}

}  // namespace

void editheader(const Setup& setup) {
    forms::frameboxes(setup, true);
    forms::colorpair(setup, 1);
    forms::statusmessage(setup, kChangeHeader);
    forms::editwindow(setup, kHeaderArea);
    if (setup.form.exitkey == keys::kEsc) {
        // Nothing typed has reached the stored header yet, so printing the stored values over the
        // fields undoes the edit.
        settings::showheader(setup);
    } else {
        readheader(setup, setup.header);
    }
    forms::colorpair(setup, 1);
    forms::clearstatus(setup);
    forms::frameboxes(setup, false);
}

}  // namespace ttafel::settings
