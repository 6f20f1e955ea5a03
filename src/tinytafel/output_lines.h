#pragma once
#include <string_view>

#include "tinytafel/report_job.h"

namespace ttafel::tinytafel {

// Sends rptline up to the column before its first run of eleven blanks at or
// after the surname column, without the first rptoffset columns, with the
// destination's line end; pages the printer; blanks rptline again. exitkey 27
// on return means the user gave up the report.
void emitline(const ReportJob& job);

// Sends one line end and counts it in pageline.
void lineend(const ReportJob& job);

// Ends the current printer page: the eject text, or empty lines up to the form
// length when there is none; pauses when the eject text or the user asks for it.
void pageeject(const ReportJob& job);

// "WAITING at Surname #": waits for a key and sets exitkey; PgDn asks for a
// pause at the next printer page end.
void waitprompt(const ReportJob& job);

// Sends bytes to the output. A failed write is reported and sent again for as
// long as the user answers with a key other than Esc; Esc gives the report up
// (abandoned, exitkey 27) and the result is false.
bool sendoutput(const ReportJob& job, std::string_view bytes);

// The final page eject of a printer report, "END of REPORT..." and a key.
void endreport(const ReportJob& job);

// The last column of the line that emitline sends: the column before the
// first run of eleven blanks at or after column `from`.
int lastsentcolumn(std::string_view line, int from);

}  // namespace ttafel::tinytafel
