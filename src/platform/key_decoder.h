#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keyboard.h"

namespace ttafel::platform {

// The Esc delay: how long to wait after an Esc for the rest of a key sequence,
// from the value of $ESCDELAY in milliseconds (0-1000); anything else, or no
// value, gives the default of 25. A lone Esc, or Esc followed by a key only
// after this time, is the Esc key; Esc followed at once by a letter is Alt+letter.
int escdelayms(const char* value);
inline constexpr int kDefaultEscDelayMs = 25;

// The function-key fallback for terminals that keep F1-F10 for themselves:
// this prefix, then a digit, at any speed (1-9 for F1-F9, 0 for F10).
inline constexpr char kFunctionKeyPrefix = 0x06;
inline constexpr char kFunctionKeyPrefixName[] = "Ctrl+F";
// Keys the terminal backend keeps for itself and never hands to the program.
inline constexpr char kRedrawKey = 0x0C;   // Ctrl+L: paint the whole screen again
inline constexpr char kSuspendKey = 0x1A;  // Ctrl+Z: stop the job, as the shell expects

struct Decoded {
    enum class Status {
        Key,          // `key` decoded from the first `consumed` bytes
        Skip,         // the first `consumed` bytes mean no key of this program
        Incomplete,   // the bytes may be the start of a longer sequence: wait for more
        AwaitingKey,  // the function-key prefix: wait for the next key press, however long
        Redraw,       // the redraw key, `consumed` bytes
        Suspend,      // the suspend key, `consumed` bytes
    };
    Status status = Status::Incomplete;
    Key key{};
    std::size_t consumed = 0;
};

// Decodes the first key press in `bytes` (terminal input: UTF-8 text and the
// escape sequences of xterm, tmux, screen, rxvt, st, alacritty and the Linux
// console). `more_may_follow` is false once the Esc delay has passed with no
// further input: an unfinished sequence is then taken as Esc on its own.
//
// Besides the keys of the old keyboard, Alt+1 .. Alt+9 stand for F1 .. F9, and
// so does the function-key prefix followed by the digit (0 for F10). Alt+0
// stays Alt+0. Where terminals disagree, the built-in reading is: ESC [ P
// without parameters is Del (st), ESC O p .. ESC O y are the keypad's digits;
// a terminal whose description says otherwise is read by KeyDecoder below.
Decoded decodekey(std::string_view bytes, bool more_may_follow);

// A key string of the terminal's own description and the key it stands for.
struct TerminalKey {
    std::string bytes;
    Key key;
};

// The key strings that `capability` (a terminfo capability name to its string,
// or null) gives for the keys this program uses. Only strings that begin with
// Esc are taken: single control bytes keep their meaning.
std::vector<TerminalKey> terminalkeys(const std::function<const char*(const char*)>& capability);

// The built-in reading with the terminal's own key strings on top: where the
// terminal's description names a sequence, its meaning wins (a VT100 sends
// ESC O t for F5, not for the keypad's 4).
//
// A terminal of a single-byte character set (ISO-8859-1) sends its letters as
// one byte each: `highbytes` then gives the characters of bytes 128-255 (0 for
// none); without it such bytes are read as UTF-8.
class KeyDecoder {
public:
    KeyDecoder() = default;
    explicit KeyDecoder(std::vector<TerminalKey> keys, std::vector<char32_t> highbytes = {})
        : keys_(std::move(keys)), highbytes_(std::move(highbytes)) {}
    Decoded decode(std::string_view bytes, bool more_may_follow) const;

private:
    std::vector<TerminalKey> keys_;
    std::vector<char32_t> highbytes_;
};

}  // namespace ttafel::platform
