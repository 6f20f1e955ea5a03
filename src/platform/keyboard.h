#pragma once
#include <optional>

#include "platform/key_codes.h"

namespace ttafel::platform {

// One key press: an ordinary character (code 1-255, ext 0) or an extended key
// (code 0, ext = its extended code).
struct Key {
    int code = 0;
    int ext = 0;
    bool extended() const { return code == 0; }
    bool operator==(const Key&) const = default;
};

inline Key charkey(int c) { return Key{c, 0}; }
inline Key extkey(int e) { return Key{0, e}; }

class Keyboard {
public:
    virtual ~Keyboard() = default;
    // Returns a key if one is waiting, without waiting.
    virtual std::optional<Key> poll() = 0;
    // Waits for one key press, without echo.
    virtual Key wait() = 0;
    // True once no key can ever arrive again (a test script used up, the terminal gone).
    // wait() then answers Esc, which every prompt of the program takes as "give up".
    virtual bool closed() const = 0;
};

// The keyboard of a program without a terminal: no key ever arrives, so every
// question is answered with Esc and every "press a key" ends at once.
class NullKeyboard : public Keyboard {
  public:
    std::optional<Key> poll() override { return std::nullopt; }
    Key wait() override { return charkey(keys::kEsc); }
    bool closed() const override { return true; }
};

}  // namespace ttafel::platform
