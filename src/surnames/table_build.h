#pragma once
#include "database/failure.h"
#include "surnames/names.h"

namespace ttafel::surnames {

// Builds the surname table from the selection table: opens the NAME, MISC and
// INDEX files, asks for the limits and walks the INDEX.
void buildtable(const Names& names);

// The limits F3 asks for.
struct BuildLimits {
    int maxsurnames = 1000;  // room in the table
    int minlevel = 0;        // 0-3: record groups with an interest level of at least this
    int mingroup = 1;        // with minlevel 0: the smallest group recorded
};

// What a build with its limits given gives back: true when the table is built.
struct Built : database::Result {
    bool full = false;  // a surname found no room: "Exceeded Surname Table Size" was told
};

// The build with its limits given: the same table as the questions answered
// so, without asking. The selection is the caller's: database::setupselection
// after setting sel.exportbase (database::base::kFullFile and so on), as F3
// does. A caller without a terminal gives the view a platform::NullKeyboard,
// which no key ever reaches, so the build runs to its end. True when the table
// is built (NS entries, possibly after "Exceeded Surname Table Size");
// otherwise the failure, told through the view's display.
Built buildtable(const Names& names, const BuildLimits& limits);

}  // namespace ttafel::surnames
