#pragma once
// Status-line texts of the Tiny Tafel report with their start columns.
#include <string_view>

#include "database/database_messages.h"
#include "platform/messages.h"

namespace ttafel::tinytafel::messages {

using platform::Message;

inline constexpr Message kSequence{20, "Select Sequence:  1) Surname  2) Soundex"};
inline constexpr Message kInterestLevel{21, "Minimum Interest Level to Report (0-3)"};
inline constexpr Message kGroupSize{17, "Enter Minimum Size Surname Group to Report:"};
inline constexpr Message kSelect{20, "SELECT:  (1)SCREEN  (2)PRINTER  (3)FILE"};
inline constexpr Message kOpening{31, "Opening file "};              // + rptname
// The database files' "Unable to open file ", at its own column; + rptname + "...".
inline constexpr Message kUnableToOpen{26, database::messages::kUnableName.text};
inline constexpr int kUnableToOpenLastColumn = 71;
inline constexpr Message kCreating{27, "Creating TINY TAFEL Output"};
inline constexpr Message kWaiting{28, "WAITING at Surname #"};  // + entry + "..."
inline constexpr int kWaitingLastColumn = 71;
inline constexpr Message kWriteError{28, "Error writing to "};  // + rptname + "..."
inline constexpr Message kEnd{32, "END of REPORT..."};
inline constexpr int kEndLastColumn = 49;  // blanked from kEnd's column to here afterwards

}  // namespace ttafel::tinytafel::messages
