#pragma once
// The collection's connections to a PostgreSQL server.
#include <memory>
#include <string>

#include "collection/database.h"

namespace ttafel::collection {

// Connects with a libpq connection URI (postgresql://USER@HOST/DATABASE?...).
std::unique_ptr<Connection> openpostgres(const std::string& uri);

}  // namespace ttafel::collection
