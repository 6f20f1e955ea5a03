#pragma once
// What reading the input costs, measured without the program's own code: the
// floors the benchmark sets each step against.
#include <optional>
#include <string>
#include <vector>

namespace ttafel::bench {

// The NAME and INDEX files of the database in `dir` read once with read()
// into fresh memory, every record touched, as a small C program would.
// Nothing when a file cannot be read.
struct ReadFloor {
    double ms = 0;
    unsigned checksum = 0;  // of the bytes touched, so that no compiler leaves the touching out
};
std::optional<ReadFloor> readfloor(const std::string& dir);

// The lines of a GEDCOM file and how many there are of each level, found by a
// plain split of its bytes read with read().
struct LineCounts {
    long lines = 0;
    std::vector<long> perlevel;  // index: the level number
};
std::optional<LineCounts> splitlines(const std::string& path);

}  // namespace ttafel::bench
