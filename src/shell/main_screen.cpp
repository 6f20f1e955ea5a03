/*
 * Draws the main screen from the frames inwards: each box, then its form texts, then the values in
 * the fields.
 */
#include "shell/main_screen.h"

#include <string>

#include "forms/form_reader.h"
#include "forms/form_tables.h"
#include "forms/frames.h"
#include "settings/settings_areas.h"
#include "shell/program.h"

namespace ttafel::shell {

void drawmain(Program& prog) {
    forms::colorpair(prog, forms::kWorkedFramePair);
    forms::drawframe(prog, forms::kFullScreenBox);
    forms::showform(prog, forms::start::mainwhole);
    forms::colorpair(prog, forms::kOtherFramePair);
    forms::drawframe(prog, forms::kHeaderBox);
    forms::showform(prog, forms::start::headerwhole);
    settings::showheader(prog);
    // This one call also brings up the printer parameters and the export base.
    settings::showfiles(prog);
}

}  // namespace ttafel::shell
