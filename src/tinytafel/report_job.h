#pragma once
// The view of the report routines: the surname view, the report's own values
// and the day the report is dated.
#include <string>

#include "surnames/names.h"

namespace ttafel::tinytafel {

struct ReportState;

struct ReportJob : surnames::Names {
    ReportState& report;
    const std::string& today;  // 11-character date of the day the program started
    const std::string& blockpath;  // the hand-over block's file, which no report replaces
};

// Closes the report's output channel, if one is open.
void closeoutput(ReportState& report);

}  // namespace ttafel::tinytafel
