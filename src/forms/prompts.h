#pragma once
#include <optional>
#include <string_view>

#include "forms/status_line.h"

namespace ttafel {
struct Program;
}

namespace ttafel::forms {

// Asks `question` on the status line with `value` in a four-column numeric
// field and lets the user edit it. Gives the number typed (not yet made
// whole), or nothing when the user pressed Esc.
std::optional<double> numericprompt(Program& prog, const Message& question, int value);

// Reads a field's text as a decimal number: blanks skipped, optional sign,
// digits and one decimal point; anything else ends it; no digits gives 0.
double numberfromtext(std::string_view text);

// Rounds to the nearest whole number, halves away from zero.
int roundednumber(double value);

}  // namespace ttafel::forms
