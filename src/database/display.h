#pragma once
// What the database routines show and ask while they work. The full-screen
// program puts it on its status line and waits for keys there; the default
// shows nothing and answers every question no, for a caller without a screen.
#include <string_view>

namespace ttafel::database {

struct Failure;

class Display {
  public:
    virtual ~Display() = default;
    // A message while the work goes on, from `column` on.
    virtual void show(int /*column*/, std::string_view /*text*/) {}
    // Blanks the status line.
    virtual void clear() {}
    // Tells why a routine failed and waits for a key.
    virtual void tell(const Failure& /*failure*/) {}
    // Tells the failure of a step that can be tried again and waits for a
    // key: true to try again, false (Esc) to give the work up.
    virtual bool retry(const Failure& /*failure*/) { return false; }
    // Asks a question that "Y" or "y" answers yes; any other key, no.
    virtual bool confirm(int /*column*/, std::string_view /*question*/) { return false; }
    // The export base area shows the selection's counts again.
    virtual void showselection() {}
};

// The display of a caller without a screen. It keeps nothing.
Display& nodisplay();

}  // namespace ttafel::database
