#pragma once
#include "database/work.h"

namespace ttafel::database {

// F3: asks for the export base and builds the selection table; true once it is
// built, which is when the surname table build follows. Esc at the prompt
// returns false with everything as it was.
bool chooseexportbase(const Work& work);

// Builds the selection table for the chosen export base from the NAME file (A),
// the select work file (B) or the relative work file (C); shows the counts.
// Reports through openok; on failure the message has been shown. A caller
// without a terminal sets sel.exportbase (base::kFullFile, kSelectFile or
// kRelFile) and calls this with the block's file names naming the database;
// with openok the selection is ready for surnames::buildtable.
void setupselection(const Work& work);

// Checks the open select work file against the NAME file and loads its
// selection bytes into the table, announcing each data record.
void loadselectfile(const Work& work);

}  // namespace ttafel::database
