#include "forms/field_editor.h"

#include "shell/program.h"

namespace ttafel::forms {

// Placeholder until the editor lands: every edit ends at once with Esc.
void editwindow(Program& prog) { prog.form.exitkey = 27; }
void editline(Program& prog) { prog.form.exitkey = 27; }

}  // namespace ttafel::forms
