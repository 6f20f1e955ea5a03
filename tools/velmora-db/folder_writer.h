#pragma once
// Writes a database model into a folder of the disk, as the create, generate
// and import commands do.
#include <string>

#include "gedcom/database_model.h"
#include "platform/files.h"

namespace ttafel::dbtool {

// Creates `dir` where it is missing; why it cannot, empty when it is there.
std::string makefolder(const std::string& dir);

// Writes every file the model has into the set's folder under the model's
// file names, all of them or none (a model with a problem writes none).
// Gives why not, empty when they were written. The caller says so while the
// set still holds the stop signals back.
std::string writedatabase(const gedcom::DatabaseModel& model, platform::FileSetReplacement& files);

// The same into `dir`, created if missing, for a caller with nothing to say
// before a stop signal that came takes its course. False, and why in `error`,
// when the files were not written.
bool writedatabase(const gedcom::DatabaseModel& model, const std::string& dir, std::string& error);

}  // namespace ttafel::dbtool
