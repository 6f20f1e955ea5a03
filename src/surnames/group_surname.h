#pragma once
#include <string>

#include "database/records.h"

namespace ttafel::surnames {

// The 20-character surname under which individual n, whose NAME record is
// `rec`, is grouped. When the INDEX is married-name indexed, a woman who has a
// marriage record and has not asked to keep her own surname is grouped under
// her spouse's. A marriage record or spouse that cannot be read leaves her own.
std::string groupsurname(database::DatabaseFiles& db, int n, database::NameView rec);

// The NAME record whose surname that is: `rec` itself or the spouse's record
// in place, valid until the next write or close of the NAME file. Lets a
// caller that compares many surnames look at the bytes without a copy.
database::NameView groupingrecord(database::DatabaseFiles& db, int n, database::NameView rec);

}  // namespace ttafel::surnames
