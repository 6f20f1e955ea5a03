#pragma once
// The collection's tables, created and brought up to date on open: each
// version of the schema is one step, applied in a transaction and recorded
// in the table schema_version.
#include "collection/database.h"

namespace ttafel::collection {

// The newest version this program knows.
int schemaversion();

// Applies the steps the database lacks. Throws DatabaseError when the
// database's schema is newer than this program knows.
void migrate(Connection& connection);

}  // namespace ttafel::collection
