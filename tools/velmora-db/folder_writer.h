#pragma once
// Writes a database model into a folder of the disk, as the create and
// generate commands do.
#include <string>

#include "gedcom/database_model.h"

namespace ttafel::dbtool {

// Writes every file the model has into `dir` (created if missing) under the
// model's file names. Returns false and says why in `error`; a model with a
// problem writes nothing.
bool writedatabase(const gedcom::DatabaseModel& model, const std::string& dir, std::string& error);

}  // namespace ttafel::dbtool
