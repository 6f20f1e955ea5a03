#include "shell/main_screen.h"

#include "forms/frames.h"
#include "shell/program.h"

namespace ttafel::shell {

void drawmain(Program& prog) {
    colorpair(prog, 11);
    forms::drawframe(prog, forms::kFullScreenBox);
    colorpair(prog, 10);
    forms::drawframe(prog, forms::kHeaderBox);
}

void showfiles(Program& prog) { showprinter(prog); }
void showprinter(Program& prog) { showbase(prog); }
void showbase(Program&) {}
void markbase(Program&) {}
void showheader(Program&) {}

}  // namespace ttafel::shell
