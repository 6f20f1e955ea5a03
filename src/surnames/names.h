#pragma once
// The view of the surname routines' entry points: the surname table, on the
// settings view. The report's view is built on it, so a routine of a folder
// above takes the views below as they are; the helpers of the folder take
// only the parts they touch (the screen, the database files, the table).
#include "settings/setup.h"

namespace ttafel::surnames {

struct SurnameTable;

struct Names : settings::Setup {
    SurnameTable& table;
};

}  // namespace ttafel::surnames
