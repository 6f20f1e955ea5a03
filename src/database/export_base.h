#pragma once
#include "database/failure.h"
#include "database/work.h"

namespace ttafel::database {

// Builds the selection table for the chosen export base from the NAME file (A),
// the select work file (B) or the relative work file (C); shows the counts.
// Also reports through openok; a failure has been told. A caller without a
// terminal sets sel.exportbase (base::kFullFile, kSelectFile or kRelFile) and
// calls this with the block's file names naming the database; with openok the
// selection is ready for surnames::buildtable.
Result setupselection(const Work& work);

// Checks the open select work file against the NAME file and loads its
// selection bytes into the table, announcing each data record.
Result loadselectfile(const Work& work);

}  // namespace ttafel::database
