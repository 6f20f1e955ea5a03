#pragma once
#include <string>

#include "database/records.h"
#include "surnames/names.h"

namespace ttafel::surnames {

// The 20-character surname under which individual n, whose NAME record is
// `rec`, is grouped. When the INDEX is married-name indexed, a woman who has a
// marriage record and has not asked to keep her own surname is grouped under
// her spouse's. A marriage record or spouse that cannot be read leaves her own.
std::string groupsurname(const Names& names, int n, const database::NameRecord& rec);

// The NAME record whose surname that is: `rec` itself or the spouse's record.
// Lets a caller that compares many surnames look at the bytes without a copy.
database::NameRecord groupingrecord(const Names& names, int n, const database::NameRecord& rec);

}  // namespace ttafel::surnames
