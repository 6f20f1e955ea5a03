#pragma once
#include "platform/handover_block.h"

namespace ttafel {

// The block the suite's initialisation writes for a new installation: the demo
// database's file names, readable colours, a double-line frame, a short tone and
// a plain-text printer.
HandoverBlock defaultblock();

}  // namespace ttafel
