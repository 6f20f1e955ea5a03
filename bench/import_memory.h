#pragma once
// The import's memory as its peak of anonymous memory, heap and stacks, with
// the pages of code left out.
#include <optional>
#include <string>

namespace ttafel::bench {

// velmora-db import --married-names of the GEDCOM file into `dir`, run in
// this process once every page that comes from a file (the program's code
// and the libraries') is resident: the growth of the resident set's
// high-water mark is then that of the anonymous memory alone. In KB; nothing
// when the import failed or the system cannot tell.
std::optional<long> importanonymouskb(const std::string& gedcom, const std::string& dir);

}  // namespace ttafel::bench
