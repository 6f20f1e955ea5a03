#include "forms/status_line.h"

#include <algorithm>
#include <string>

#include "shell/program.h"

namespace ttafel::forms {

namespace {
constexpr int kLastStatusColumn = 78;
}

void statusmessageto(Program& prog, int column, std::string_view text, int lastcol) {
    lastcol = std::min(lastcol, kLastStatusColumn);
    column = std::clamp(column, 1, lastcol + 1);
    std::string line(static_cast<size_t>(column - 1), ' ');
    line += text.substr(0, static_cast<size_t>(lastcol - column + 1));
    line.resize(static_cast<size_t>(lastcol), ' ');
    auto& con = prog.console;
    con.showcursor(false);
    con.locate(platform::kStatusRow, 1);
    con.print(line);
}

void statusmessage(Program& prog, int column, std::string_view text) {
    statusmessageto(prog, column, text, kLastStatusColumn);
}

void clearstatus(Program& prog) { statusmessage(prog, 1, ""); }

platform::Key waitforkey(Program& prog) { return prog.io.keyboard.wait(); }

int waitkey(Program& prog) { return waitforkey(prog).code; }

void errortone(Program& prog) { prog.io.tone.sound(prog.block.tonefreq, prog.block.tonedur); }

}  // namespace ttafel::forms
