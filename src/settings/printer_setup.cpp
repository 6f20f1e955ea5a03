#include "settings/printer_setup.h"

#include "shell/program.h"

namespace ttafel::settings {

void changeprinter(Program&) {}

}  // namespace ttafel::settings
