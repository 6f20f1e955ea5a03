#pragma once
#include "database/failure.h"
#include "tinytafel/report_job.h"
#include "tinytafel/report_state.h"

namespace ttafel::tinytafel {

// F5: asks for the report's sequence, limits and destination, then writes the
// Tiny Tafel report. True when it went to the screen, which then holds the
// report instead of the main screen.
bool createreport(const ReportJob& job);

// The answers to the questions of F5.
struct ReportAnswers {
    int sequence = 1;  // 1 surname order, 2 Soundex order
    int minlevel = 0;  // 0-3: report groups of at least this interest level
    int mingroup = 1;  // with minlevel 0: the smallest group reported (at least the build's)
    int destination = dest::kFile;  // dest::kScreen, kPrinter or kFile
};

// F5 with its answers given: the same report as the questions answered so,
// without asking. For a caller without a terminal: the view's keyboard is a
// platform::NullKeyboard (so every message that waits for a key ends at once),
// the destination dest::kFile with the block's fname[fnames::kTtafelFile]
// naming the report file. The destination is taken as given, also where F5
// would not ask (a printer destination that is the screen). True when the
// whole report reached its output and the output closed without error;
// otherwise why not, which has been told.
database::Result createreport(const ReportJob& job, const ReportAnswers& answers);

// Asks where the report goes (unless the printer destination is the screen)
// and opens it; openok tells whether it is open. Sets rptdest, rptname,
// eolextra and rptmargin.
void openoutput(const ReportJob& job);

}  // namespace ttafel::tinytafel
