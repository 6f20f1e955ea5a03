#include "shell/main_loop.h"

#include <string_view>

#include "database/base_area.h"
#include "database/export_base.h"
#include "forms/form_tables.h"
#include "forms/status_line.h"
#include "platform/key_codes.h"
#include "settings/file_names.h"
#include "settings/header_info.h"
#include "settings/printer_setup.h"
#include "settings/settings_areas.h"
#include "shell/main_screen.h"
#include "shell/program.h"
#include "shell/return_to_menu.h"
#include "surnames/browse.h"
#include "surnames/table_build.h"
#include "tinytafel/report_options.h"

namespace ttafel::shell {

namespace {

// F2, F4 and F6 run their subsystem's routine as it is.
void changeprinter(Program& prog) {
    settings::changeprinter(prog, prog.block);
}
void editheader(Program& prog) {
    settings::editheader(prog);
}
void browsetable(Program& prog) {
    surnames::browsetable(prog);
}

// A function key of the main menu, its line on the menu and what it runs.
struct MenuKey {
    int code;  // extended key code
    const forms::FormItem& label;
    void (*run)(Program& prog);
};

constexpr const forms::FormItem& menuline(std::string_view text) {
    return forms::item(forms::mainitems, text);
}

constexpr MenuKey kMenuKeys[] = {
    {keys::kF1, menuline("F1  Change FILE Names"), changefiles},
    {keys::kF2, menuline("F2  Change PRINTER Parameters"), changeprinter},
    {keys::kF3, menuline("F3  Build  SURNAME Table"), buildfrombase},
    {keys::kF4, menuline("F4  Change HEADER Information"), editheader},
    {keys::kF5, menuline("F5  Create TTAFEL Report/File"), report},
    {keys::kF6, menuline("F6  View/Update SURNAME Table"), browsetable},
};
constexpr const forms::FormItem& kF9Line = menuline("F9  RETURN to MAIN MENU");

const MenuKey* findmenukey(int code) {
    for (const MenuKey& key : kMenuKeys) {
        if (key.code == code) return &key;
    }
    return nullptr;
}

// Prints the key's name ("F1".."F6", "F9") at its line of the menu, in the colours selected.
void printlabel(Program& prog, int code) {
    const MenuKey* key = findmenukey(code);
    const forms::FormItem& line = key ? key->label : kF9Line;
    prog.console.locate(line.row, line.column);
    prog.console.print(line.templ.substr(0, line.templ.find(' ')));
}

// Takes the export base's mark off the screen and forgets the choice.
void dropexportbase(Program& prog) {
    forms::colorpair(prog, 1);
    database::markbase(prog, prog.sel.exportbase);
    prog.sel.exportbase = database::base::kNone;
}

}  // namespace

void changefiles(Program& prog) {
    const settings::FileNameChanges changed = settings::changefilenames(prog, prog.block);
    auto& sel = prog.sel;
    if (changed.namefile) {
        // Another NAME file is another database: nothing built from the old one holds.
        prog.table.NS = 0;
        sel.slctcnt = 0;
        sel.filecnt = 0;
        sel.selflag.clear();
        dropexportbase(prog);
    } else if (changed.selectfile && sel.exportbase == database::base::kSelectFile) {
        // Another SELECT file voids only a selection taken from the SELECT file.
        dropexportbase(prog);
        sel.slctcnt = 0;
        prog.table.NS = 0;
    }
    settings::showfiles(prog);
}

void buildfrombase(Program& prog) {
    const tinytafel::ReportJob view = prog;
    if (database::chooseexportbase(view, view)) surnames::buildtable(view);
}

void report(Program& prog) {
    if (!tinytafel::createreport(prog)) return;
    prog.console.cls();
    drawmain(prog);
}

int mainloop(Program& prog) {
    for (;;) {
        closeallfiles(prog);
        forms::colorpair(prog, 1);
        prog.console.showcursor(false);
        forms::clearstatus(prog);
        if (prog.menukey != 0) printlabel(prog, prog.menukey);
        forms::colorpair(prog, 6);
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
            const MenuKey* chosen = findmenukey(key.ext);
            if (!chosen) {
                forms::errortone(prog);
                continue;
            }
            prog.console.showcursor(false);
            printlabel(prog, key.ext);
            forms::colorpair(prog, 1);
            chosen->run(prog);
            break;
        }
    }
}

}  // namespace ttafel::shell
