/*
 * Ends the program's run by passing its block on to VELMENU. Files are closed before the first
 * attempt, and the block is turned into text once, so every retry hands over the same text.
 */
#include "shell/return_to_menu.h"

#include <string>

#include "forms/frames.h"
#include "forms/status_line.h"
#include "shell/program.h"

namespace ttafel::shell {

namespace {
constexpr forms::Message kProgramDisk{22, "Put PROGRAM disk in default drive..."};
constexpr std::string_view kMenuProgram = "VELMENU";
}  // namespace

bool returntomenu(Program& prog) {
    forms::colorpair(prog, 1);
    closeallfiles(prog);
    forms::colorpair(prog, forms::kWorkedFramePair);
    forms::drawframe(prog, forms::kFullScreenBox);
    const std::string block = formatblock(prog.block);
    while (!prog.io.handoff.start(kMenuProgram, block)) {
        // The prompt keeps the colours of the frame.
        forms::statusmessage(prog, kProgramDisk);
        // No key can answer the prompt once the keyboard is closed, so the retries stop here.
        if (prog.io.keyboard.closed()) return false;
        forms::waitkey(prog);
        forms::clearstatus(prog);
    }
    return true;
}

}  // namespace ttafel::shell
