#include "settings/file_names.h"

#include "shell/program.h"

namespace ttafel::settings {

void changefilenames(Program&) {}

}  // namespace ttafel::settings
