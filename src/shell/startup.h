#pragma once

namespace ttafel {
struct Program;
}

namespace ttafel::shell {

inline constexpr const char* kInitProgram = "velinit";

// Runs the program on its hand-over block: with an empty block (tonefreq 0)
// it only starts velinit in its place; otherwise start-up, the main screen and
// the main loop. Returns the process exit status for the cases in which the
// program ends without handing over (velinit could not be started, the
// keyboard is gone).
int runprogram(Program& prog);

// Start-up: today's date, the working values, the cleared box and the main screen.
void startup(Program& prog);

}  // namespace ttafel::shell
