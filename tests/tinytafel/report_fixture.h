#pragma once
// The Tiny Tafel example: a researcher's header, a NAME file of 1234
// individuals and a surname table of JONES (12 individuals, no years, no
// places) and SMITH (45, earliest 1750 in Boston, latest 1920 in Chicago).
#include <string>

#include "test_program.h"

namespace ttafel::testing {

// Writes the example's NAME and MISC files (NAME file MYTREE.NAM) and sets the
// block's NAME file name, the header information and the surname table.
void setupexample(TestProgram& t);

// The example report's ten lines, each ending in CR LF.
std::string examplereport();

}  // namespace ttafel::testing
