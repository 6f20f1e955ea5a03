#pragma once
// The view of the settings routines: the database view, and the values F1, F2
// and F4 change.
#include "database/work.h"

namespace ttafel::settings {

struct PrinterParams;
struct HeaderInfo;

struct Setup : database::Work {
    HandoverBlock& handed;  // the block handed on; F1 and F2 change its names and strings
    PrinterParams& printer;
    HeaderInfo& header;
};

}  // namespace ttafel::settings
