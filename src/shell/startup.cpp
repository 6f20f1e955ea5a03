#include "shell/startup.h"

#include "forms/frames.h"
#include "platform/text.h"
#include "shell/main_loop.h"
#include "shell/main_screen.h"
#include "shell/program.h"

namespace ttafel::shell {

void startup(Program& prog) {
    platform::Date date = prog.io.clock.today();
    prog.today = makedate(date.year, date.month * 100 + date.day);

    const std::string& packed = prog.block.pstring[0];
    prog.printer.psetup = static_cast<unsigned char>(packed[pstring0::kSetup]);
    prog.printer.fwidth = static_cast<unsigned char>(packed[pstring0::kWidth]);
    prog.printer.flength = static_cast<unsigned char>(packed[pstring0::kLength]);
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
