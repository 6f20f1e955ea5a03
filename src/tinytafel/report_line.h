#pragma once
// Composing the report line: texts put at columns counted from 1.
#include <string>
#include <string_view>

namespace ttafel::tinytafel {

// Column of the surname, counted from the margin; a line's trailing blanks are
// cut from here on.
inline constexpr int kSurnameColumn = 16;

// Replaces columns `column` on with the first characters of `text`, at most
// `width` of them and never past the end of the line.
void puttext(std::string& line, int column, std::string_view text, int width);

// The first column p >= `from` where k blanks begin; columns past the end of
// the line count as blanks, so a line without such a run gives the column
// after its last non-blank one (at most the line's length + 1).
int firstblankrun(std::string_view line, int from, int k);

}  // namespace ttafel::tinytafel
