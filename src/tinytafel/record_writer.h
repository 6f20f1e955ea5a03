#pragma once
#include "tinytafel/report_job.h"

namespace ttafel::tinytafel {

// Writes the whole report to the open output: the header lines, the F and Z
// lines, one line per reported surname-table entry in seq order and the W
// line, then ends it with endreport. Stops early when the user gives up.
void writereport(const ReportJob& job);

// Composes and emits the line of table entry e, or nothing when both its
// interest levels are below minlevel.
void writeentry(const ReportJob& job, int e);

}  // namespace ttafel::tinytafel
