#pragma once
#include "surnames/names.h"

namespace ttafel::surnames {

// Arranges seq (which holds table order) so that the entries follow their
// Soundex keys; the entries themselves do not move. A key pressed meanwhile
// shows the sort's progress; Esc abandons it, puts seq back in table order,
// sets curseq to 1 and leaves exitkey 27. Otherwise exitkey is the first code
// of a key read at the last poll, or 0. On a platform::NullKeyboard no key
// comes, so the sort always runs to its end; a report in Soundex order asks
// for it through tinytafel::createreport.
void soundexsort(const Names& names);

}  // namespace ttafel::surnames
