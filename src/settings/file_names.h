#pragma once
#include "settings/setup.h"

namespace ttafel::settings {

// Which file names an edit changed.
struct FileNameChanges {
    bool namefile = false;
    bool selectfile = false;
};

// F1: the six file names edited on the main screen; Esc keeps them all. What
// was built from a file whose name changed is for the caller to drop, and the
// file-name area is for it to show again.
// The names are stored into `handed`, the block the view shows.
FileNameChanges changefilenames(const Setup& setup, HandoverBlock& handed);

}  // namespace ttafel::settings
