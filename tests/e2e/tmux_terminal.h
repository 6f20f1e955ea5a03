#pragma once
// The real binaries in a real terminal: each TmuxTerminal is a private tmux
// server (its own socket file) with one pane of exactly 80x25, a fresh working
// directory, keys sent as the terminal sends them and the pane read back with
// its colours.
#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <ostream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ttafel::e2e {

inline constexpr int kDefaultColour = -1;

// One cell as the terminal shows it: its character (UTF-8) and colours
// (0-255, or kDefaultColour for the terminal's own).
struct ShownCell {
    std::string ch = " ";
    int fg = kDefaultColour;
    int bg = kDefaultColour;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
    // False for a cell the capture leaves out: tmux does not report cells that
    // were only erased, so their background is not known.
    bool reported = false;
    bool operator==(const ShownCell&) const = default;
};

// The same character in the same colours. A blank's foreground is not seen
// (terminals erase with the background alone), nor is the background of a
// blank the capture leaves out.
bool looksalike(const ShownCell& a, const ShownCell& b);

// A captured pane. Rows and columns count from 1.
class PaneCapture {
public:
    // Parses the output of capture-pane -p -e -N (text with SGR sequences).
    static PaneCapture parse(std::string_view captured, int columns, int rows);

    int rows() const { return static_cast<int>(cells_.size()); }
    int columns() const { return cells_.empty() ? 0 : static_cast<int>(cells_[0].size()); }
    const ShownCell& cell(int row, int col) const { return cells_[row - 1][col - 1]; }
    std::string textat(int row, int col, int len) const;
    std::string rowtext(int row) const;
    bool contains(std::string_view text) const;
    // The whole pane as text, one line per row, for failure messages.
    std::string text() const;
    // Every cell looks alike (above).
    bool looksalike(const PaneCapture& other) const;

private:
    std::vector<std::vector<ShownCell>> cells_;
};

// Runs a program outside the terminal, in `dir`, and gives its exit status.
int runprogram(const std::vector<std::string>& argv, const std::filesystem::path& dir);

// Shows a capture as its text in failure messages.
void PrintTo(const PaneCapture& pane, std::ostream* out);

// Program and arguments, the TERM of the pane and further environment.
struct Launch {
    std::vector<std::string> argv;
    std::string term = "xterm-256color";
    std::vector<std::pair<std::string, std::string>> env;
};

class TmuxTerminal {
public:
    // False when tmux is not installed; the tests then skip.
    static bool available();
    // Path of a program built with the project.
    static std::string built(std::string_view name);

    TmuxTerminal();
    ~TmuxTerminal();
    TmuxTerminal(const TmuxTerminal&) = delete;
    TmuxTerminal& operator=(const TmuxTerminal&) = delete;

    // The pane's working directory, removed with the terminal.
    const std::filesystem::path& dir() const { return dir_; }

    // Runs the program in the pane. When it ends the pane shows "[exit N]"
    // and the terminal modes (stty -a), and stays open.
    void start(const Launch& launch);

    // Sends keys by tmux key name ("F1", "BTab", "C-PPage", "M-a", "Escape",
    // "Enter"), each as the terminal's own byte sequence.
    void keys(std::initializer_list<std::string_view> names);
    // Types text literally.
    void type(std::string_view text);
    // Sends raw bytes, for sequences of other terminals.
    void sendbytes(std::string_view bytes);

    void resize(int columns, int rows);

    PaneCapture capture() const;
    // The pane as a terminal shows it, blanks that were only erased included,
    // which capture() leaves out: drawn by a second, read-only tmux client on a
    // terminal without back-colour erase, where tmux writes every blank.
    PaneCapture shown() const;
    // Waits until the pane shows `text` anywhere, or `ready` holds; fails with
    // the pane's contents after kTimeout.
    ::testing::AssertionResult waitfor(std::string_view text);
    ::testing::AssertionResult waituntil(const std::function<bool(const PaneCapture&)>& ready,
                                         std::string_view what);

    // Whether the terminal's bell has rung since the pane started.
    bool bellrang() const;
    // Whether the program in the pane has switched the keypad to sending its
    // application sequences (keypad transmit).
    bool keypadtransmit() const;

    // The pane's title, as the programs in it have set it.
    std::string title() const;

    // The process running in the pane (the program, or whatever it handed over to).
    pid_t programpid() const;
    std::string panetty() const;

    static constexpr std::chrono::seconds kTimeout{20};

private:
    std::string tmux(std::vector<std::string> args) const;

    std::filesystem::path dir_;
    std::string socket_;
    bool started_ = false;
};

// Lets the test skip cleanly where tmux is missing.
#define TTAFEL_REQUIRE_TMUX()                                           \
    do {                                                                \
        if (!::ttafel::e2e::TmuxTerminal::available())                  \
            GTEST_SKIP() << "tmux is not installed";                    \
    } while (0)

}  // namespace ttafel::e2e
