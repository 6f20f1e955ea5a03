#pragma once
#include <string>

#include "database/database_state.h"
#include "database/work.h"
#include "forms/form_state.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/handoff.h"
#include "platform/handover_block.h"
#include "platform/keyboard.h"
#include "platform/tone.h"
#include "settings/settings_state.h"
#include "shell/status_display.h"
#include "surnames/surname_table.h"
#include "tinytafel/report_job.h"
#include "tinytafel/report_state.h"

namespace ttafel {

// The machine services a program runs on.
struct Services {
    platform::Keyboard& keyboard;
    platform::Tone& tone;
    platform::Clock& clock;
    platform::FileSystem& files;
    platform::Handoff& handoff;
};

// Everything one run of the program works with, grouped by owner. The shell
// hands each subsystem its view: a Program converts to the widest view, the
// report's, and each routine below sees only the part its own view names.
struct Program {
    // `blockfile`: where the hand-over block was read from and is handed on.
    Program(Services services, HandoverBlock handed,
            std::string blockfile = platform::blockpath(platform::Environment()))
        : io(services), block(std::move(handed)), blockpath(std::move(blockfile)) {}
    // Its display refers to it: a Program stays where it was made.
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    platform::Console console;
    Services io;

    // Start-up and main loop.
    HandoverBlock block;
    std::string blockpath;  // the hand-over block's file, which no report replaces
    int menukey = 0;     // extended code of the function key chosen last
    std::string today;   // 11-character date of the day the program started
    int normalattr = 0;  // attribute of colour pair 1: cells that are no field

    forms::FormState form;
    settings::PrinterParams printer;
    settings::HeaderInfo header;
    database::DatabaseFiles db;
    database::Selection sel;
    surnames::SurnameTable table;
    tinytafel::ReportState report;
    shell::StatusDisplay display{*this};

    operator tinytafel::ReportJob() {
        const forms::Screen screen{console, io.keyboard, io.tone, block, form, normalattr};
        const database::Work work{
            block.fname, io.files, io.clock, db, sel, database::kRelFieldWidth, display};
        const settings::Setup setup{screen, work, printer, header};
        return {{setup, table}, report, today, blockpath};
    }
};

// Closes every open database file and the report output.
void closeallfiles(Program& prog);

}  // namespace ttafel
