#pragma once
#include "surnames/names.h"

namespace ttafel::surnames {

// F6: browses the surname table, edits delete marks and interest levels, then offers the write-back.
void browsetable(const Names& names);

}  // namespace ttafel::surnames
