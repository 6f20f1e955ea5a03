#pragma once
#include <string_view>

#include "forms/form_tables.h"
#include "forms/screen.h"

namespace ttafel::forms {

// Positions the reader at `where` and sets formleft to its item count.
void positionform(const Screen& screen, FormStart where);

// Draws every item of the table at `where` (rowoffset not added).
void showform(const Screen& screen, FormStart where);

// Reads on to the next named field; fieldname is empty when none is left.
// Otherwise the cursor stands, hidden, on the field's first cell in its colours.
void nextfield(const Screen& screen);

// nextfield, then prints `text` at the field in its colours; a longer text runs on to the right.
void shownext(const Screen& screen, std::string_view text);

// Copies the current field's cells from the screen into fieldtext.
void grabfield(const Screen& screen);

// nextfield, then grabfield; fieldvalue becomes the screen text fitted to the template.
void readfield(const Screen& screen);

}  // namespace ttafel::forms
