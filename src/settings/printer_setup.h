#pragma once
#include "settings/setup.h"

namespace ttafel::settings {

// F2: the printer parameters, loading control strings from the printer setup table.
// The destination and the setup's strings are stored into `handed`, the block
// the view shows.
void changeprinter(const Setup& setup, HandoverBlock& handed);

// Takes psetup, fwidth and flength from the packed printer bytes of the
// block's pstring[0], as the program does at start-up.
void takeblockprinter(PrinterParams& printer, const HandoverBlock& block);

// Loads setup number psetup from the printer setup table into pstring: its
// number, printer byte, width and length into pstring[0], its control strings
// into pstring[1] to [5]. A setup not initialised in the table, or a table the
// user gives up on at the disk prompt, leaves pstring as it was.
void loadsetup(const Setup& setup, HandoverBlock& handed);

}  // namespace ttafel::settings
