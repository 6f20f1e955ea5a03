#pragma once
// The view of the surname routines: the surname table, on the settings view.
// The views form one chain from the report's down to the screen's, so that
// each routine of a folder takes the views of the folders below it as they are.
#include "settings/setup.h"

namespace ttafel::surnames {

struct SurnameTable;

struct Names : settings::Setup {
    SurnameTable& table;
};

}  // namespace ttafel::surnames
