#pragma once
// A Tiny Tafel made into a submission: the data lines the reader gave, and
// the header lines, which the reader does not give, read here from the bytes.
#include <string_view>
#include <vector>

#include "collection/store.h"
#include "matching/tafel_reader.h"

namespace ttafel::collection {

// Header line types the submitter may make public; the others are N, F and
// W, always public, and A, T, C and D, never.
inline constexpr std::string_view kMayBePublic = "SBR";

// The submission of a Tiny Tafel read whole by a TafelReader (its summary
// and the data lines it gave). `shown` holds which of kMayBePublic the
// submitter made public; other letters in it are ignored.
NewSubmission makesubmission(std::string_view bytes, const matching::TafelSummary& summary,
                             std::vector<matching::DataLine> lines, std::string_view shown);

}  // namespace ttafel::collection
