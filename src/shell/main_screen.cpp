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

}  // namespace ttafel::shell
