#include "settings/header_info.h"

#include "shell/program.h"

namespace ttafel::settings {

void editheader(Program&) {}

}  // namespace ttafel::settings
