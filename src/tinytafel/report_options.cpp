#include "tinytafel/report_options.h"

#include <algorithm>
#include <string>

#include "database/database_messages.h"
#include "database/open_files.h"
#include "forms/prompts.h"
#include "forms/status_line.h"
#include "platform/key_codes.h"
#include "platform/output_channels.h"
#include "shell/main_screen.h"
#include "shell/program.h"
#include "surnames/soundex_sort.h"
#include "surnames/surname_table.h"
#include "tinytafel/record_writer.h"
#include "tinytafel/report_messages.h"

namespace ttafel::tinytafel {

namespace {

constexpr int kSurnameOrder = 1;
constexpr int kSoundexOrder = 2;
constexpr int kMaxLevel = 3;
constexpr char kLineFeed = '\n';

// The digit a key stands for; 0 for any key that is no digit.
int digitvalue(int code) {
    return code >= '0' && code <= '9' ? code - '0' : 0;
}

bool isscreen(std::string_view name) {
    return platform::trimname(name) == platform::kScreenDevice;
}

// The user's database, which a report must never overwrite.
constexpr int kDatabaseFiles[] = {fnames::kNameFile,   fnames::kMiscFile, fnames::kIndexFile,
                                  fnames::kSelectFile, fnames::kRelFile,  fnames::kSetupTable};

bool overwritesdatabase(Program& prog, std::string_view name) {
    for (int f : kDatabaseFiles) {
        if (prog.io.files.samefile(name, prog.block.fname[f])) return true;
    }
    return false;
}

// Sequence: sorts only when the order asked for is not the one seq holds.
// False when the user left with Esc (at the question or during the sort).
bool choosesequence(Program& prog) {
    auto& table = prog.table;
    forms::statusmessage(prog, msg::kSequence);
    const int key = forms::waitkey(prog);
    if (key == keys::kEsc) return false;
    const int choice = digitvalue(key) == kSoundexOrder ? kSoundexOrder : kSurnameOrder;
    if (choice == table.curseq) return true;
    table.curseq = choice;
    if (choice == kSoundexOrder) {
        surnames::soundexsort(prog);
        return prog.form.exitkey != keys::kEsc;
    }
    for (int k = 1; k <= table.NS; ++k) table.seq[k] = static_cast<std::int16_t>(k);
    return true;
}

bool chooseinterestlevel(Program& prog) {
    forms::statusmessage(prog, msg::kInterestLevel);
    const int key = forms::waitkey(prog);
    if (key == keys::kEsc) return false;
    prog.table.minlevel = std::min(digitvalue(key), kMaxLevel);
    return true;
}

// rptmingroup, never below the build's mingroup; asked only when every
// interest level is reported.
bool choosegroupsize(Program& prog) {
    const int mingroup = prog.table.mingroup;
    prog.report.rptmingroup = mingroup;
    if (prog.table.minlevel > 0) return true;
    const auto typed = forms::numericprompt(prog, msg::kGroupSize, mingroup);
    colorpair(prog, 1);
    if (!typed) return false;
    prog.report.rptmingroup = std::max(forms::roundednumber(*typed), mingroup);
    return true;
}

// The SELECT question; false on Esc. Sets rptdest, rptname and eolextra.
bool choosedestination(Program& prog) {
    auto& rpt = prog.report;
    forms::statusmessage(prog, msg::kSelect);
    for (;;) {
        const int key = forms::waitkey(prog);
        if (key == keys::kEsc) return false;
        rpt.rptdest = digitvalue(key);
        if (rpt.rptdest >= dest::kScreen && rpt.rptdest <= dest::kFile) break;
        forms::errortone(prog);
    }
    forms::clearstatus(prog);
    const std::string& pdest = prog.block.fname[fnames::kPrinterDest];
    rpt.rptname = rpt.rptdest == dest::kScreen ? std::string(platform::kScreenDevice) : pdest;
    rpt.eolextra.clear();
    if (rpt.rptdest == dest::kFile) {
        rpt.rptname = prog.block.fname[fnames::kTtafelFile];
        if (prog.block.pstring[3].find(kLineFeed) == std::string::npos) rpt.eolextra = std::string(1, kLineFeed);
    }
    return true;
}

// Opens rptname and sends what starts the output. A channel left open by an
// earlier attempt (its start-up strings failed) is closed first.
bool opendestination(Program& prog) {
    auto& rpt = prog.report;
    if (rpt.output) rpt.output->close();
    rpt.output.reset();
    if (isscreen(rpt.rptname)) {
        rpt.output = std::make_unique<platform::ScreenOutput>(prog.console);
    } else if (!overwritesdatabase(prog, rpt.rptname)) {
        rpt.output = prog.io.files.openoutput(rpt.rptname);
    }
    if (!rpt.output) return false;
    // Every channel passes lines through whole, so devices need no line-width setting.
    if (rpt.rptdest == dest::kPrinter) {
        const auto& p = prog.block.pstring;
        return rpt.output->write(p[1] + p[2] + p[3] + rpt.eolextra);
    }
    prog.console.locate(1, 1);
    return rpt.output->write("\r");
}

}  // namespace

void openoutput(Program& prog) {
    auto& rpt = prog.report;
    prog.db.openok = false;
    rpt.abandoned = false;
    rpt.pausereq = false;
    const std::string& pdest = prog.block.fname[fnames::kPrinterDest];
    bool ask = pdest != platform::kScreenDevice;
    if (!ask) {
        rpt.rptname = pdest;
        rpt.rptdest = dest::kScreen;
        rpt.eolextra.clear();
    }
    for (;;) {
        if (ask && !choosedestination(prog)) {
            rpt.rptdest = dest::kNone;
            break;
        }
        forms::statusmessage(prog, msg::kOpening.column,
                             std::string(msg::kOpening.text) + rpt.rptname);
        if (opendestination(prog)) {
            prog.db.openok = true;
            break;
        }
        forms::errortone(prog);
        const std::string unable =
            std::string(database::messages::kUnableToOpen) + rpt.rptname + std::string(msg::kEllipsis);
        forms::statusmessageto(prog, msg::kUnableToOpenColumn, unable, msg::kUnableToOpenLastColumn);
        forms::waitkey(prog);
        if (rpt.rptdest == dest::kScreen) break;
        ask = true;
    }
    const bool margined = rpt.rptdest == dest::kPrinter || rpt.rptdest == dest::kFile;
    rpt.rptmargin = margined ? std::max(prog.printer.fmargin, 0) : 0;
}

void createreport(Program& prog) {
    auto& rpt = prog.report;
    colorpair(prog, 1);
    if (prog.table.NS == 0) {
        forms::statusmessage(prog, surnames::kTableEmpty);
        forms::waitkey(prog);
        return;
    }
    database::opennamefile(prog);
    if (!prog.db.openok) return;
    // A negative offset has no meaning: taken as none.
    rpt.rptoffset = std::max(prog.printer.foffset, 0);
    rpt.pageline = 0;
    database::openmiscfile(prog);
    if (!prog.db.openok) return;
    if (!choosesequence(prog) || !chooseinterestlevel(prog) || !choosegroupsize(prog)) return;
    openoutput(prog);
    if (!prog.db.openok) return;

    const bool screen = rpt.rptdest == dest::kScreen;
    colorpair(prog, 1);
    if (screen) prog.console.cls();
    forms::statusmessage(prog, msg::kCreating);
    prog.form.exitkey = 0;
    if (screen) prog.console.locate(1, 1);
    writereport(prog);
    closeallfiles(prog);
    if (screen) {
        prog.console.cls();
        shell::drawmain(prog);
    }
}

}  // namespace ttafel::tinytafel
