#pragma once
#include "settings/setup.h"
// The main-screen areas of the settings: file names, printer parameters, header.

namespace ttafel::settings {

// Shows the six file names, then continues into showprinter.
void showfiles(const Setup& setup);

// Shows the six printer parameters, then continues into the export base area.
void showprinter(const Setup& setup);

// Prints the ten header information values into their fields.
void showheader(const Setup& setup);

}  // namespace ttafel::settings
