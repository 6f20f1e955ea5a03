#include "shell/main_loop.h"

#include <string>

#include "database/export_base.h"
#include "forms/status_line.h"
#include "platform/key_codes.h"
#include "settings/file_names.h"
#include "settings/header_info.h"
#include "settings/printer_setup.h"
#include "platform/text.h"
#include "shell/program.h"
#include "shell/return_to_menu.h"
#include "surnames/browse.h"
#include "tinytafel/report_options.h"

namespace ttafel::shell {

namespace {

constexpr int kLabelColumn = 8;
constexpr int kF9Row = 21;

// Prints "F1".."F6" or "F9" at the key's place on the menu, in the colours selected.
void printlabel(Program& prog, int code) {
    prog.console.locate(code == keys::kF9 ? kF9Row : menukeyrow(code), kLabelColumn);
    prog.console.print(std::string("F").append(numtext(code - 58)));
}

void runfunction(Program& prog, int code) {
    switch (code) {
        case keys::kF1: settings::changefilenames(prog); break;
        case keys::kF2: settings::changeprinter(prog); break;
        case keys::kF3: database::chooseexportbase(prog); break;
        case keys::kF4: settings::editheader(prog); break;
        case keys::kF5: tinytafel::createreport(prog); break;
        case keys::kF6: surnames::browsetable(prog); break;
        default: break;
    }
}

}  // namespace

int menukeyrow(int code) { return code - 45; }  // F1 row 14 .. F6 row 19

int mainloop(Program& prog) {
    for (;;) {
        closeallfiles(prog);
        colorpair(prog, 1);
        prog.console.showcursor(false);
        forms::clearstatus(prog);
        if (prog.menukey != 0) printlabel(prog, prog.menukey);
        colorpair(prog, 6);
        for (;;) {
            if (prog.io.keyboard.closed()) return 1;
            platform::Key key = prog.io.keyboard.wait();
            if (!key.extended()) {
                forms::errortone(prog);
                continue;
            }
            prog.menukey = key.ext;
            if (key.ext == keys::kF9) {
                printlabel(prog, keys::kF9);
                if (returntomenu(prog)) return 0;
                return 1;
            }
            if (key.ext < keys::kF1 || key.ext > keys::kF6) {
                forms::errortone(prog);
                continue;
            }
            prog.console.showcursor(false);
            printlabel(prog, key.ext);
            colorpair(prog, 1);
            runfunction(prog, key.ext);
            break;
        }
    }
}

}  // namespace ttafel::shell
