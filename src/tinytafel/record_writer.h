#pragma once
#include <string>

#include "settings/settings_state.h"
#include "tinytafel/report_job.h"

namespace ttafel::tinytafel {

// The header lines in report order, each written when its field is filled.
struct HeaderLine {
    char tag;
    std::string settings::HeaderInfo::*field;
};
inline constexpr HeaderLine kHeaderLines[] = {
    {'N', &settings::HeaderInfo::NAME},  {'A', &settings::HeaderInfo::ADDR1},
    {'A', &settings::HeaderInfo::ADDR2}, {'A', &settings::HeaderInfo::ADDR3},
    {'T', &settings::HeaderInfo::PHONE}, {'S', &settings::HeaderInfo::SVC},
    {'B', &settings::HeaderInfo::BBS},   {'R', &settings::HeaderInfo::REM1},
    {'R', &settings::HeaderInfo::REM2},  {'R', &settings::HeaderInfo::REM3},
};

// Writes the whole report to the open output: the header lines, the F and Z
// lines, one line per reported surname-table entry in seq order and the W
// line, then ends it with endreport. Stops early when the user gives up.
void writereport(const ReportJob& job);

// Composes and emits the line of table entry e, or nothing when both its
// interest levels are below minlevel.
void writeentry(const ReportJob& job, int e);

}  // namespace ttafel::tinytafel
