/*
 * Chooses between starting velinit and running the program proper. startup takes the printer
 * values from the block before it draws, because the main screen shows them.
 */
#include "shell/startup.h"

#include "forms/frames.h"
#include "platform/text.h"
#include "settings/printer_setup.h"
#include "shell/main_loop.h"
#include "shell/main_screen.h"
#include "shell/program.h"

namespace ttafel::shell {

void startup(Program& prog) {
    platform::Date date = prog.io.clock.today();
    // Month and day are packed into one number: 7 March becomes 307.
    prog.today = makedate(date.year, date.month * 100 + date.day);

    settings::takeblockprinter(prog.printer, prog.block);
    prog.normalattr = platform::attrof(prog.block.fgcolor[1], prog.block.bgcolor[1]);

    forms::clearframe(prog, forms::kFullScreenBox);
    drawmain(prog);
}

int runprogram(Program& prog) {
    if (prog.block.tonefreq == 0) {
        return prog.io.handoff.start(kInitProgram, formatblock(prog.block)) ? 0 : 1;
    }
    startup(prog);
    return mainloop(prog);
}

}  // namespace ttafel::shell
