#pragma once
// The collection that `ttafel serve` and `ttafel collection` work on, as
// their --db option names it.
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "collection/store.h"
#include "commands/arguments.h"

namespace ttafel::commands {

inline constexpr OptionEntry kDatabaseOption = {
    "db", 0, "DB", "an SQLite file (default collection.sqlite) or postgresql://..."};

// The store --db names, its schema brought up to date; nothing, with why
// told on `err` after `prefix`, when it cannot be opened.
std::unique_ptr<collection::Store> opencollection(const Arguments& args, std::string_view prefix, std::ostream& err);

// How a collection is named in messages: printable, and a password in a
// PostgreSQL URI as "***".
std::string shownwhere(std::string_view where);

}  // namespace ttafel::commands
