#include "database/export_base.h"

#include "shell/program.h"

namespace ttafel::database {

void chooseexportbase(Program&) {}

}  // namespace ttafel::database
