#pragma once
// The collection's connections to an SQLite file.
#include <memory>
#include <string>

#include "collection/database.h"

namespace ttafel::collection {

// Opens (creating it when missing) the file in WAL mode: readers are never
// blocked, writers take turns, waiting up to a few seconds for each other.
std::unique_ptr<Connection> opensqlite(const std::string& path);

}  // namespace ttafel::collection
