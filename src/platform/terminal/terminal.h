#pragma once
// The real console: mirrors the cell buffer to the terminal through ncursesw
// and decodes the terminal's key sequences. Nothing else in the program knows
// about the terminal.
//
// The terminal is in raw mode: Ctrl+C, Ctrl+\, Ctrl+S and Ctrl+Q arrive as keys.
// The backend keeps three keys for itself: Ctrl+L paints the whole screen again,
// Ctrl+Z stops the job (the terminal given back, everything redrawn on `fg`),
// and Esc leaves the program at the notice shown in a window smaller than 80x25.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/key_decoder.h"
#include "platform/keyboard.h"
#include "platform/tone.h"

namespace ttafel::platform {

class Terminal : public Keyboard, public Tone {
public:
    Terminal();
    ~Terminal() override;
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // The buffer to mirror. The terminal is taken over at the first key wait or
    // poll, so a program that only hands over never touches it.
    void attach(const Console& console) { console_ = &console; }

    std::optional<Key> poll() override;
    Key wait() override;
    bool closed() const override { return closed_; }
    void sound(int freq, int ticks) override;

    // Why the terminal cannot be used (it then counts as closed); empty while it can.
    const std::string& problem() const { return problem_; }

    // Gives the terminal back as it was found (before a hand-off); `resume`
    // takes it again and redraws everything.
    void suspend();
    void resume();

private:
    void begin();
    void setupglyphs();
    // Shows the console's changes; unless forced, at most every kPollRefresh
    // as of `now`.
    void present(bool force,
                 std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());
    void drawall();
    void drawtoosmall();
    int pairfor(int fg, int bg);
    // Reads what input is there into pending_, waiting up to `timeoutms`
    // (-1 for ever). Returns false when nothing arrived.
    bool readinput(int timeoutms);
    std::optional<Key> takekey(bool wait);
    void handleresize();
    void stopjob();
    // The user left at the size notice: no key can come any more.
    void leavesizenotice();

    const Console* console_ = nullptr;
    bool started_ = false;
    bool cursesready_ = false;  // curses has been set up on the terminal
    std::string problem_;
    bool closed_ = false;
    bool toosmall_ = false;
    int colours_ = 0;
    std::vector<Cell> shown_;  // what the terminal shows now
    std::vector<short> pairs_; // ncurses pair per (fg, bg), 0 = not yet made
    short nextpair_ = 1;
    std::uint64_t shownversion_ = ~0ull;
    std::chrono::steady_clock::time_point lastpresent_{};
    std::chrono::steady_clock::time_point lastinputcheck_{};
    std::string pending_;  // input bytes not yet decoded
    KeyDecoder decoder_;   // built-in sequences and the terminal's own key strings
    int escdelayms_ = kDefaultEscDelayMs;
    bool utf8_ = true;     // the locale's character set is UTF-8
    // How each code page 437 byte is drawn where the locale's character set
    // lacks it: a character of the locale, or one of the terminal's line-drawing
    // characters (the alternate character set).
    struct Glyph {
        wchar_t ch = L' ';
        bool alternate = false;  // drawn from the alternate character set
    };
    std::vector<Glyph> glyphs_;
};

}  // namespace ttafel::platform
