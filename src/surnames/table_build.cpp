#include "surnames/table_build.h"

#include "shell/program.h"

namespace ttafel::surnames {

void buildtable(Program&) {}

}  // namespace ttafel::surnames
