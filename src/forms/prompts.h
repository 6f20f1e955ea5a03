#pragma once
#include <optional>
#include <string_view>

#include "forms/screen.h"
#include "forms/status_line.h"

namespace ttafel::forms {

// Asks `question` on the status line (nothing blanked after it) with `value`
// right-aligned in the four-column numeric field that follows, and lets the
// user edit it with editline. Gives the number typed (not yet made whole), or
// nothing when the user pressed Esc; exitkey tells which key ended the edit.
std::optional<double> numericprompt(const Screen& screen, const Message& question, int value);

// Reads a field's text as a decimal number: blanks skipped, optional sign,
// digits and one decimal point; anything else ends it; no digits gives 0.
double numberfromtext(std::string_view text);

// Rounds to the nearest whole number, halves away from zero (2.5 gives 3,
// -2.5 gives -3); beyond the 16-bit range the nearest end of it.
int roundednumber(double value);

// The whole part (12.7 gives 12, -12.7 gives -12), kept within the 16-bit range.
int truncatednumber(double value);

}  // namespace ttafel::forms
