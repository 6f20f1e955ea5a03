#include "tinytafel/output_lines.h"

#include <algorithm>
#include <string>

#include "forms/status_line.h"
#include "platform/key_codes.h"
#include "platform/text.h"
#include "shell/program.h"
#include "tinytafel/report_line.h"
#include "tinytafel/report_messages.h"

namespace ttafel::tinytafel {

namespace {

constexpr int kTrailingBlankRun = 11;
constexpr char kPauseMark =
    '\xFE';  // in the page eject: end of the eject text, pause after each page

const std::string& pstring(const Program& prog, int n) {
    return prog.block.pstring[n];
}

bool abandon(Program& prog) {
    prog.report.abandoned = true;
    prog.form.exitkey = keys::kEsc;
    return false;
}

void showwriteerror(Program& prog) {
    forms::statusmessage(
        prog, msg::kWriteError.column,
        std::string(msg::kWriteError.text) + prog.report.rptname + std::string(msg::kEllipsis));
}

// A write to the output failed: asks the user whether to try it again.
// Returns true when the write is to be repeated.
bool writeerror(Program& prog) {
    showwriteerror(prog);
    prog.form.exitkey = forms::waitkey(prog);
    forms::clearstatus(prog);
    if (prog.form.exitkey == keys::kEsc) return abandon(prog);
    forms::statusmessage(prog, msg::kCreating);
    return true;
}

std::string lineendtext(const Program& prog) {
    if (prog.report.rptdest == dest::kScreen) return "\r";
    return pstring(prog, 3) + prog.report.eolextra;
}

}  // namespace

int lastsentcolumn(std::string_view line, int from) {
    return std::min(firstblankrun(line, from, kTrailingBlankRun),
                    static_cast<int>(line.size()) + 1) -
           1;
}

bool sendoutput(Program& prog, std::string_view bytes) {
    for (;;) {
        if (prog.report.output && prog.report.output->write(bytes)) return true;
        if (!writeerror(prog)) return false;
    }
}

void lineend(Program& prog) {
    ++prog.report.pageline;
    sendoutput(prog, lineendtext(prog));
}

void pageeject(Program& prog) {
    auto& rpt = prog.report;
    if (rpt.abandoned) {
        rpt.pageline = 0;
        return;
    }
    std::string_view eject = pstring(prog, 4);
    if (size_t mark = eject.find(kPauseMark); mark != std::string_view::npos) {
        eject = eject.substr(0, mark);
        rpt.pausereq = true;
    }
    if (!eject.empty()) {
        if (!sendoutput(prog, eject)) return;
    } else {
        const std::string fill = pstring(prog, 3) + rpt.eolextra;
        while (rpt.pageline < prog.printer.flength) {
            if (!sendoutput(prog, fill)) return;
            ++rpt.pageline;
        }
    }
    if (rpt.pausereq) {
        rpt.pausereq = false;
        waitprompt(prog);
    }
    rpt.pageline = 0;
}

void waitprompt(Program& prog) {
    auto& con = prog.console;
    auto& rpt = prog.report;
    const int row = con.cursorrow(), col = con.cursorcol();
    forms::statusmessageto(
        prog, msg::kWaiting.column,
        std::string(msg::kWaiting.text) + numtext(rpt.rptentry) + std::string(msg::kEllipsis),
        msg::kWaitingLastColumn);
    const platform::Key key = forms::waitforkey(prog);
    prog.form.exitkey = key.extended() ? key.ext : key.code;
    if (!rpt.pausereq) rpt.pausereq = key.extended() && key.ext == keys::kPgDn;
    if (prog.form.exitkey != keys::kEsc) forms::statusmessage(prog, msg::kCreating);
    con.locate(row, col);
}

void emitline(Program& prog) {
    auto& rpt = prog.report;
    const int last = lastsentcolumn(rpt.rptline, rpt.rptmargin + kSurnameColumn);
    // More than nine tenths of the form length used. The page test comes first:
    // a line that the offset drops still starts a new page.
    const bool pagefull = rpt.pageline * 10 > prog.printer.flength * 9;
    if (rpt.rptdest == dest::kPrinter && pagefull) {
        pageeject(prog);
        if (!rpt.abandoned) lineend(prog);
        if (!rpt.abandoned) lineend(prog);
    }
    if (!rpt.abandoned && rpt.rptoffset < last) {
        const std::string_view line(rpt.rptline);
        if (sendoutput(prog, line.substr(rpt.rptoffset, last - rpt.rptoffset))) lineend(prog);
    }
    rpt.rptline.assign(kLineWidth, ' ');
    if (rpt.rptdest == dest::kScreen) prog.console.locate(prog.console.cursorrow(), 1);
}

void endreport(Program& prog) {
    auto& rpt = prog.report;
    if (rpt.rptdest == dest::kPrinter && rpt.pageline > 0) pageeject(prog);
    // What the output holds back (a spooler's job, a device's buffer) is only
    // known to have arrived once it is closed.
    if (rpt.output) {
        const bool closed = rpt.output->close();
        rpt.output.reset();
        if (!closed && !rpt.abandoned) {
            showwriteerror(prog);
            forms::waitkey(prog);
        }
    }
    forms::statusmessage(prog, msg::kEnd);
    forms::waitkey(prog);
    prog.console.locate(platform::kStatusRow, msg::kEnd.column);
    prog.console.print(std::string(msg::kEndLastColumn - msg::kEnd.column + 1, ' '));
    if (rpt.rptdest == dest::kScreen) prog.console.cls();
}

}  // namespace ttafel::tinytafel
