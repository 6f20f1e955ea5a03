#pragma once

namespace ttafel {
struct Program;
}

namespace ttafel::surnames {

// F6: browses the surname table, edits delete marks and interest levels, then offers the write-back.
void browsetable(Program& prog);

}  // namespace ttafel::surnames
