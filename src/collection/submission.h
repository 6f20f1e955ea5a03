#pragma once
// A Tiny Tafel made into a submission: read as `ttafel check` reads it, with
// its header lines kept and which of them are public.
#include <string_view>

#include "collection/store.h"
#include "matching/tafel_reader.h"

namespace ttafel::collection {

// Header line types the submitter may make public. N, F and W are always
// public; A, T, C and D never are.
inline constexpr std::string_view kMayBePublic = "SBR";

struct ReadSubmission {
    matching::TafelSummary summary;  // the findings, and whether it is usable
    NewSubmission submission;        // what a store keeps of it
};

// Reads a Tiny Tafel's bytes whole. `shown` names which of kMayBePublic the
// submitter makes public (as "S,B,R" or "SB"); other letters are ignored.
ReadSubmission readsubmission(std::string_view bytes, std::string_view shown);

}  // namespace ttafel::collection
