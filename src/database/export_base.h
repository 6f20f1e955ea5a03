#pragma once

namespace ttafel {
struct Program;
}

namespace ttafel::database {

// F3: asks for the export base, builds the selection table and goes on to the
// surname table build. Esc at the prompt returns with everything as it was.
void chooseexportbase(Program& prog);

// Builds the selection table for the chosen export base from the NAME file (A),
// the select work file (B) or the relative work file (C); shows the counts.
// Reports through openok; on failure the message has been shown.
void setupselection(Program& prog);

// Checks the open select work file against the NAME file and loads its
// selection bytes into the table, announcing each data record.
void loadselectfile(Program& prog);

}  // namespace ttafel::database
