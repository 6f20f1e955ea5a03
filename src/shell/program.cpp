#include "shell/program.h"

namespace ttafel {

void colorpair(Program& prog, int n) {
    prog.console.color(prog.block.fgcolor[n], prog.block.bgcolor[n]);
}

void closeallfiles(Program& prog) {
    auto closeone = [](auto& file) {
        if (file) file->close();
        file.reset();
    };
    closeone(prog.db.namefile);
    closeone(prog.db.miscfile);
    closeone(prog.db.indexfile);
    closeone(prog.db.relfile);
    closeone(prog.db.selectfile);
    closeone(prog.report.output);
}

}  // namespace ttafel
