#pragma once

namespace ttafel {
struct Program;
}

namespace ttafel::database {

// F3: asks for the export base, builds the selection table and goes on to the surname table build.
void chooseexportbase(Program& prog);

}  // namespace ttafel::database
