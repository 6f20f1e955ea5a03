/*
 * Closes and frees the report's output channel; a second call does nothing.
 */
#include "tinytafel/report_job.h"

#include "tinytafel/report_state.h"

namespace ttafel::tinytafel {

void closeoutput(ReportState& report) {
    if (report.output) report.output->close();
    report.output.reset();
}

}  // namespace ttafel::tinytafel
