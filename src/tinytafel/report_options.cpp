#include "tinytafel/report_options.h"

#include "shell/program.h"

namespace ttafel::tinytafel {

void createreport(Program&) {}

}  // namespace ttafel::tinytafel
