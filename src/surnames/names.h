#pragma once
// The view of the surname routines: the settings view and the surname table.
#include "settings/setup.h"

namespace ttafel::surnames {

struct SurnameTable;

struct Names : settings::Setup {
    SurnameTable& table;
};

}  // namespace ttafel::surnames
