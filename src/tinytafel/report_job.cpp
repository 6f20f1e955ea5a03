#include "tinytafel/report_job.h"

#include "database/database_state.h"
#include "forms/form_state.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/handover_block.h"
#include "platform/keyboard.h"
#include "platform/tone.h"
#include "settings/settings_state.h"
#include "surnames/surname_table.h"
#include "tinytafel/report_state.h"

namespace ttafel::tinytafel {

void closeoutput(ReportState& report) {
    if (report.output) report.output->close();
    report.output.reset();
}

}  // namespace ttafel::tinytafel
