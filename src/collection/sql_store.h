#pragma once
// The store on any database the collection speaks to: the schema, the
// statements and the transactions, over a pool of connections.
#include <cstddef>
#include <memory>

#include "collection/database.h"
#include "collection/store.h"

namespace ttafel::collection {

// Opens the first connection and brings the schema up to date; throws
// DatabaseError when that fails.
std::unique_ptr<Store> makesqlstore(ConnectionPool::Opener opener, std::size_t connections);

}  // namespace ttafel::collection
