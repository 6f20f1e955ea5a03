#include "surnames/browse.h"

#include "shell/program.h"

namespace ttafel::surnames {

void browsetable(Program&) {}

}  // namespace ttafel::surnames
