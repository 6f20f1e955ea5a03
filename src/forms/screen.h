#pragma once
// The view of the form routines: everything drawing, reading and editing on
// the screen touches, and nothing of what the screen shows.

namespace ttafel {
struct HandoverBlock;
}

namespace ttafel::platform {
class Console;
class Keyboard;
class Tone;
}  // namespace ttafel::platform

namespace ttafel::forms {

struct FormState;

// A caller without a terminal passes a Console of its own (a buffer nobody
// shows), a platform::NullKeyboard and a platform::NullTone: every prompt then
// answers Esc at once and every message stays in the buffer's status line.
struct Screen {
    platform::Console& console;
    platform::Keyboard& keyboard;
    platform::Tone& tone;
    const HandoverBlock& block;  // colour pairs, frame characters, error tone
    FormState& form;
    int& normalattr;  // attribute of colour pair 1: cells that are no field
};

// Selects colour pair n (1-11) of the hand-over block.
void colorpair(const Screen& screen, int n);

}  // namespace ttafel::forms
