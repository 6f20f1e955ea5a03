#pragma once
// Status-line messages of the database and work files, each with its start column.
#include <string_view>

#include "platform/messages.h"

namespace ttafel::database::messages {

using platform::Message;

// Each followed by the stored name and "...", at the column of each routine.
inline constexpr Message kUnableName{25, "Unable to open file "};
inline constexpr Message kUnableMisc{22, kUnableName.text};
inline constexpr Message kUnableIndex{23, "Unable to Open File "};
inline constexpr Message kUnableRel{25, kUnableName.text};
inline constexpr Message kUnableSelect{25, kUnableName.text};

// A record of an open file could not be read; followed by the stored name and "...".
inline constexpr Message kReadError{28, "Error reading "};

inline constexpr Message kInvalidName{30, "Invalid NAME File..."};
inline constexpr Message kInvalidMisc{30, "Invalid MISC File..."};
inline constexpr Message kUnmatchedMisc{25, "Unmatched NAME & MISC Files..."};
inline constexpr Message kInvalidIndex{30, "Invalid INDEX File..."};
inline constexpr Message kUnmatchedIndex{25, "Unmatched NAME & INDEX Files..."};
inline constexpr Message kIndexIncomplete{14, "INDEX File is incomplete...Continue (Y/N)?"};
// + the individuals the file holds + kNameIncompleteOf + indivcount + kNameIncompleteEnd.
inline constexpr Message kNameIncomplete{8, "NAME File is incomplete..."};
inline constexpr std::string_view kNameIncompleteOf = " of ";
inline constexpr std::string_view kNameIncompleteEnd = " Individuals...Continue (Y/N)?";
inline constexpr Message kInvalidWork{29, "Invalid Work File..."};
inline constexpr Message kUnmatchedWork{25, "Unmatched NAME & WORK Files..."};

// Export base and selection table.
inline constexpr Message kSelectBase{10, "Select BASE:  A) Full File  B) Select File  C) Relative File"};
inline constexpr Message kNoIndividuals{27, "No Individuals to Select..."};
inline constexpr Message kInitializing{26, "Initializing Selection Table"};
inline constexpr Message kInvalidSelect{27, "Invalid SELECT Work File..."};
inline constexpr Message kUnmatchedSelect{21, "Unmatched NAME & Select Work Files..."};
// Followed by the time of day.
inline constexpr Message kLoadingSelectFile{22, "Loading Select Work File at "};
inline constexpr Message kLoadingSelectionSet{24, "Loading Selection Set at "};
// "Selection Set #" + number with a blank before and after + "Loaded at " + time.
inline constexpr Message kSelectionSetLoaded{22, "Selection Set #"};
inline constexpr std::string_view kLoadedAt = "Loaded at ";

}  // namespace ttafel::database::messages
