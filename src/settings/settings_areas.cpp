/*
 * Prints the stored settings into their fields on the main screen. Each routine positions the form
 * at the start of its own area and then steps from field to field. File names and printer values
 * therefore have to come in the form's order, while header values are looked up by field name.
 */
#include "settings/settings_areas.h"

#include <string>

#include "database/base_area.h"
#include "database/database_state.h"
#include "forms/form_reader.h"
#include "forms/form_state.h"
#include "forms/form_tables.h"
#include "platform/console.h"
#include "platform/handover_block.h"
#include "platform/text.h"
#include "settings/settings_state.h"
#include "settings/setup.h"

namespace ttafel::settings {

namespace {

// The fname elements shown in NFS, MFS, IFS, RFW, SFW and TFW, in table order.
constexpr int kFileFields[] = {fnames::kNameFile, fnames::kMiscFile,   fnames::kIndexFile,
                               fnames::kRelFile,  fnames::kSelectFile, fnames::kTtafelFile};

}  // namespace

// changefilenames reads the same elements back in this order from the same start, so the two have
// to change together.
void showfiles(const Setup& setup) {
    setup.console.showcursor(false);
    forms::positionform(setup, forms::start::mainwhole);
    for (int element : kFileFields) forms::shownext(setup, setup.block.fname[element]);
    showprinter(setup);
}

// Sets its own start, so changeprinter can call it alone after an edit; changeprinter also reads
// the fields in this order.
void showprinter(const Setup& setup) {
    const auto& p = setup.printer;
    forms::positionform(setup, forms::start::printerparams);
    forms::shownext(setup, setup.block.fname[fnames::kPrinterDest]);
    forms::shownext(setup, picture(p.psetup, 1));
    forms::shownext(setup, picture(p.fwidth, 3));
    forms::shownext(setup, picture(p.flength, 3));
    forms::shownext(setup, picture(p.fmargin, 2));
    forms::shownext(setup, picture(p.foffset, 3));
    database::showbase(setup, setup.sel);
}

void showheader(const Setup& setup) {
    forms::positionform(setup, forms::start::headerwhole);
    for (;;) {
        forms::nextfield(setup);
        if (setup.form.fieldname.empty()) return;
        // Each value is as wide as its field, so printing it covers the text left there by an
        // abandoned edit.
        if (const std::string* value = headerfield(setup.header, setup.form.fieldname)) {
            setup.console.print(*value);
        }
    }
}

}  // namespace ttafel::settings
