#pragma once
#include "database/failure.h"
#include "database/work.h"
// The open routines of the database and work files. Each takes its file's name
// from the hand-over block, sets openok, and on success leaves the file open in
// work.db for record reads (database/records.h). A failed routine has told its
// message and waited for a key, and gives the failure back; the caller closes
// all files.

namespace ttafel::database {

// NAME file, for reading and writing (read-only when the file may not be
// written). Sets indivcount and the database stamp the other files must match.
Result opennamefile(const Work& work);
// An open NAME file that holds fewer individuals' records than its header
// counts is asked about with both numbers: "Y" or "y" clears the status line
// and goes on, any other key stops and leaves the question there. True for a
// whole file or a "Y".
Result namefilewhole(const Work& work);
// MISC file. Needs an open NAME file.
Result openmiscfile(const Work& work);
// INDEX file; sets marriedidx, entrycount, surnamefirst and idxhdrrecs. Needs an
// open NAME file.
Result openindexfile(const Work& work);
// Relative work file; sets lastlist. Needs an open NAME file.
Result openrelfile(const Work& work);
// Select work file; its header is checked by loadselectfile.
Result openselectfile(const Work& work);

// After a failed record read (work.db.readfailed()): tells "Error reading " +
// the file's stored name + "..." and gives it back; the failure is then
// forgotten. The caller gives up what it was doing.
Result readfailure(const Work& work);

}  // namespace ttafel::database
