#pragma once
#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/keyboard.h"

namespace ttafel::platform {

// How long to wait after an Esc for the rest of a key sequence: $ESCDELAY
// milliseconds, or 25. A lone Esc, or Esc followed by a key only after this
// time, is the Esc key; Esc followed at once by a letter is Alt+letter.
int escdelayms();

struct Decoded {
    enum class Status {
        Key,         // `key` decoded from the first `consumed` bytes
        Skip,        // the first `consumed` bytes mean no key of this program
        Incomplete,  // the bytes may be the start of a longer sequence: wait for more
    };
    Status status = Status::Incomplete;
    Key key{};
    std::size_t consumed = 0;
};

// Decodes the first key press in `bytes` (terminal input: UTF-8 text and the
// escape sequences of xterm, tmux, screen, rxvt and the Linux console).
// `more_may_follow` is false once the Esc delay has passed with no further input:
// an unfinished sequence is then taken as Esc on its own.
//
// Besides the keys of the old keyboard, Alt+1 .. Alt+9 stand for F1 .. F9, for
// terminals that keep function keys for themselves. Alt+0 stays Alt+0.
Decoded decodekey(std::string_view bytes, bool more_may_follow);

}  // namespace ttafel::platform
