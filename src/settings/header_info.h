#pragma once
#include "settings/setup.h"

namespace ttafel::settings {

// F4: the researcher's header information, edited in its box.
void editheader(const Setup& setup);

}  // namespace ttafel::settings
