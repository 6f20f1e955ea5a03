#pragma once
// The view of the settings routines: the screen and the database view, and
// the printer parameters and header F2 and F4 change. The routines that change
// the hand-over block (F1 and F2) take it as it is handed on, beside the view.
#include "database/work.h"
#include "forms/screen.h"

namespace ttafel::settings {

struct PrinterParams;
struct HeaderInfo;

struct Setup : forms::Screen, database::Work {
    PrinterParams& printer;
    HeaderInfo& header;
};

}  // namespace ttafel::settings
