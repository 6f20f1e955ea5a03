/*
 * Runs programs inside a private tmux server and turns what its pane shows into cells that a test
 * can compare. The tmux commands go through runcommand as separate client processes, so the
 * session lives in the server and the calls are tied together by the socket path alone. start has
 * to come before keys, captures and queries, because it creates the session "e2e" that they name.
 * Captured text goes through PaneCapture::parse, which replays colour sequences and characters
 * into a grid. Waiting means capturing again and again until a condition holds or kTimeout has
 * passed.
 */
#include "tmux_terminal.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace ttafel::e2e {

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(20);

struct CommandResult {
    // Stays -1 when the pipe or the spawn fails, which no program that ran can give: those yield 0
    // to 255, or 128 plus a signal number.
    int status = -1;
    std::string output;
};

// The environment for tmux itself: without TMUX, so that tests also run from
// inside a tmux session.
std::vector<std::string> clientenvironment() {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string_view entry(*e);
        // The = belongs to the match, so that a longer name such as TMUX_TMPDIR stays in the
        // environment.
        if (entry.starts_with("TMUX=") || entry.starts_with("TMUX_PANE=")) continue;
        env.emplace_back(entry);
    }
    return env;
}

// Runs a program without a shell and returns its status and standard output.
CommandResult runcommand(const std::vector<std::string>& args, const std::string& dir = {}) {
    CommandResult result;
    int out[2];
    if (pipe(out) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The child carries out these actions in the order they were added, so the write end has to be
    // copied onto standard output before both pipe ends are closed. Standard error is left as it
    // is and goes where the test's own goes.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());

    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> envstrings = clientenvironment();
    std::vector<char*> envp;
    // The pointers refer into envstrings, which must stay alive and unchanged until the spawn call
    // has returned.
    for (std::string& e : envstrings) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = -1;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // While the parent holds a write end, read never reports end of file and the loop below would
    // not finish.
    close(out[1]);
    if (rc == 0) {
        char buf[4096];
        ssize_t n;
        // The output is drained before waitpid: a child that fills the pipe blocks in write, and
        // waiting for it first would hang both sides. An interrupted read is simply tried again.
        while ((n = read(out[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR)) {
            if (n > 0) result.output.append(buf, static_cast<size_t>(n));
        }
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // Death by a signal follows the shell's convention, for example 128 + 9 = 137 for SIGKILL.
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    close(out[0]);
    return result;
}

// In single quotes a shell takes everything literally but the quote itself, so each one closes the
// string, adds an escaped quote and opens it again: it's becomes 'it'\''s'. An empty string
// becomes '', which still counts as one argument.
std::string shellquote(std::string_view s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') {
            q += "'\\''";
        } else {
            q += c;
        }
    }
    return q + "'";
}

std::filesystem::path maketempdir() {
    std::string templ = (std::filesystem::temp_directory_path() / "ttafel-e2e-XXXXXX").string();
    // mkdtemp creates the directory and writes the chosen name over the six X in place, so templ
    // holds the real path afterwards.
    if (!mkdtemp(templ.data())) throw std::runtime_error("cannot make a temporary directory");
    return templ;
}

std::string hexbyte(unsigned char c) {
    char buf[3];
    std::snprintf(buf, sizeof buf, "%02x", c);
    return buf;
}

// The colour of an SGR colour parameter run starting at params[i] (30-37,
// 90-97, 38;5;n and the background forms); advances i past it.
int sgrcolour(const std::vector<int>& params, size_t& i, int base) {
    int p = params[i];
    // For {38, 5, 196} with base 30, i ends on the 196, which is the colour, and the caller's ++i
    // then steps past it. A run that is cut short fails the size check and falls through to
    // kDefaultColour.
    if (p == base + 8 && i + 2 < params.size() && params[i + 1] == 5) {
        i += 2;
        return params[i];
    }
    if (p == base + 8 && i + 4 < params.size() && params[i + 1] == 2) {
        i += 4;  // direct colour: not used by the program
        // One past the palette's 0 to 255, so a direct colour never equals an indexed one.
        return 256;
    }
    if (p >= base && p <= base + 7) return p - base;
    // The bright colours become 8 to 15: 91 with base 30 and 101 with base 40 both give 9.
    if (p >= base + 60 && p <= base + 67) return p - base - 60 + 8;
    return kDefaultColour;
}

// Applies one sequence to the pen from left to right, so a later parameter overrides an earlier
// one and unknown ones change nothing. sgrcolour moves i over the operands of an extended colour;
// without that the 5 in 38;5;n would be taken for blink.
void applysgr(ShownCell& pen, const std::vector<int>& params) {
    for (size_t i = 0; i < params.size(); ++i) {
        int p = params[i];
        if (p == 0) {
            pen = ShownCell{};
        } else if (p == 1) {
            pen.bold = true;
        } else if (p == 5) {
            pen.blink = true;
        } else if (p == 7) {
            pen.reverse = true;
        } else if (p == 22) {
            pen.bold = false;
        } else if (p == 25) {
            pen.blink = false;
        } else if (p == 27) {
            pen.reverse = false;
        } else if (p == 39) {
            pen.fg = kDefaultColour;
        } else if (p == 49) {
            pen.bg = kDefaultColour;
        } else if ((p >= 30 && p <= 38) || (p >= 90 && p <= 97)) {
            pen.fg = sgrcolour(params, i, 30);
        } else if ((p >= 40 && p <= 48) || (p >= 100 && p <= 107)) {
            pen.bg = sgrcolour(params, i, 40);
        }
    }
}

// The box-drawing character a line-drawing letter shows as.
std::string linedrawingglyph(const std::string& letter) {
    static const std::pair<char, const char*> kGlyphs[] = {
        {'l', "┌"}, {'k', "┐"}, {'m', "└"}, {'j', "┘"}, {'q', "─"}, {'x', "│"},
        {'t', "├"}, {'u', "┤"}, {'w', "┬"}, {'v', "┴"}, {'n', "┼"},
    };
    for (const auto& [c, glyph] : kGlyphs) {
        if (letter.size() == 1 && letter[0] == c) return glyph;
    }
    // Characters without an entry pass through unchanged, so ordinary text between SO and SI
    // survives.
    return letter;
}

}  // namespace

// Goes through the capture once: SO and SI switch the character set, a newline moves down, an
// escape sequence may change the pen, and other characters fill cells. The grid has the requested
// size whatever the text holds: cells it does not reach keep their defaults with reported false,
// and text past the last row or column is dropped.
PaneCapture PaneCapture::parse(std::string_view captured, int columns, int rows) {
    PaneCapture pane;
    pane.cells_.assign(rows, std::vector<ShownCell>(columns));
    ShownCell pen;  // the attributes carry on from one line to the next
    bool linedrawing = false;  // between SO and SI: the terminal's line-drawing set
    int row = 0, col = 0;
    size_t i = 0;
    while (i < captured.size() && row < rows) {
        unsigned char c = static_cast<unsigned char>(captured[i]);
        if (c == 0x0E || c == 0x0F) {
            linedrawing = c == 0x0E;
            ++i;
        } else if (c == '\n') {
            ++row;
            col = 0;
            ++i;
        } else if (c == 0x1b && i + 1 < captured.size() && captured[i + 1] == '[') {
            // The sequence runs up to the first byte from 0x40 to 0x7e. Those that do not end in m
            // are skipped whole, so their parameters do not land in cells.
            size_t end = i + 2;
            while (end < captured.size() && !(captured[end] >= 0x40 && captured[end] <= 0x7e)) ++end;
            if (end < captured.size() && captured[end] == 'm') {
                std::vector<int> params;
                std::string_view body = captured.substr(i + 2, end - i - 2);
                int value = 0;
                for (char b : body) {
                    if (b == ';' || b == ':') {
                        params.push_back(value);
                        value = 0;
                    } else if (b >= '0' && b <= '9') {
                        value = value * 10 + (b - '0');
                    }
                }
                // No separator follows the last parameter, so it is added here. An empty body
                // therefore gives {0}, a reset, and "1;31" gives {1, 31}.
                params.push_back(value);
                applysgr(pen, params);
            }
            // For a sequence that is cut off, end is the size of the capture, so i moves past it
            // and the loop stops.
            i = end + 1;
        } else {
            // The first byte tells the UTF-8 length, 3 for the 0xE2 that opens a box-drawing
            // character. Each character counts as one column.
            size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            if (col < columns) {
                ShownCell& cell = pane.cells_[row][col];
                // The whole pen is copied first because it brings its own ch and reported, which
                // the next lines then set.
                cell = pen;
                cell.ch = std::string(captured.substr(i, length));
                if (linedrawing) cell.ch = linedrawingglyph(cell.ch);
                cell.reported = true;
            }
            ++col;
            i += length;
        }
    }
    return pane;
}

// Stops at the right edge, so fewer than len cells may come back, while the string can be longer
// than len bytes because a cell holds a whole UTF-8 character. row and col must be on the pane, as
// cell() does not check them.
std::string PaneCapture::textat(int row, int col, int len) const {
    std::string out;
    for (int c = col; c < col + len && c <= columns(); ++c) out += cell(row, c).ch;
    return out;
}

std::string PaneCapture::rowtext(int row) const { return textat(row, 1, columns()); }

// Rows are searched one at a time, so text that wraps onto the next row is not found.
bool PaneCapture::contains(std::string_view text) const {
    for (int r = 1; r <= rows(); ++r) {
        if (rowtext(r).find(text) != std::string::npos) return true;
    }
    return false;
}

// Works on a copy of a in which everything that cannot be seen takes b's value, and leaves the
// rest to the plain comparison. Two blanks with different backgrounds match if either is
// unreported; bold, blink and reverse still have to agree.
bool looksalike(const ShownCell& a, const ShownCell& b) {
    ShownCell seen = a;
    if (a.ch == " " && b.ch == " ") {
        seen.fg = b.fg;
        if (!a.reported || !b.reported) seen.bg = b.bg;
    }
    seen.reported = b.reported;
    return seen == b;
}

bool PaneCapture::looksalike(const PaneCapture& other) const {
    // Equal sizes also keep the cell() calls below within the other capture.
    if (rows() != other.rows() || columns() != other.columns()) return false;
    for (int r = 1; r <= rows(); ++r) {
        for (int c = 1; c <= columns(); ++c) {
            // The namespace is needed: inside the class the plain name finds the member, which
            // hides the free function.
            if (!e2e::looksalike(cell(r, c), other.cell(r, c))) return false;
        }
    }
    return true;
}

std::string PaneCapture::text() const {
    std::string out;
    for (int r = 1; r <= rows(); ++r) out += rowtext(r) + "\n";
    return out;
}

// The program's standard output is collected and dropped, and the result is -1 if it could not be
// started.
int runprogram(const std::vector<std::string>& argv, const std::filesystem::path& dir) {
    return runcommand(argv, dir.string()).status;
}

void PrintTo(const PaneCapture& pane, std::ostream* out) { *out << "\n" << pane.text(); }

bool TmuxTerminal::available() { return runcommand({"tmux", "-V"}).status == 0; }

std::string TmuxTerminal::built(std::string_view name) {
    return (std::filesystem::path(TTAFEL_BINARY_DIR) / name).string();
}

// The socket and the configuration lie beside work, not in it, so the program starts in an empty
// directory. Other methods find them through dir_.parent_path(). No server runs until start.
TmuxTerminal::TmuxTerminal() {
    std::filesystem::path root = maketempdir();
    dir_ = root / "work";
    std::filesystem::create_directory(dir_);
    // The server's socket lives in the test's own directory, so no other tmux
    // can reach it and nothing is left behind.
    socket_ = (root / "tmux.sock").string();
    // Exactly 80x25, nothing of tmux's own on the screen, and bells noted.
    std::ofstream(root / "tmux.conf") << "set -g status off\n"
                                         "set -g monitor-bell on\n"
                                         "set -g bell-action any\n"
                                         "set -g default-size 80x25\n"
                                         "set -g history-limit 0\n";
}

TmuxTerminal::~TmuxTerminal() {
    // The server must end before the directory goes, since this command reaches it through the
    // socket in there.
    if (started_) runcommand({"tmux", "-S", socket_, "kill-server"});
    std::error_code ignored;
    // Errors go to ignored because the throwing form must not be used in a destructor.
    std::filesystem::remove_all(dir_.parent_path(), ignored);
}

// The configuration takes effect only with the command that starts the server, new-session in
// start; later commands find it running. Only the output is returned, so a failed command looks
// like an empty answer.
std::string TmuxTerminal::tmux(std::vector<std::string> args) const {
    args.insert(args.begin(), {"tmux", "-u", "-S", socket_, "-f", (dir_.parent_path() / "tmux.conf").string()});
    return runcommand(args).output;
}

void TmuxTerminal::start(const Launch& launch) {
    std::string command = "env -u VELMORA_BLOCK -u VELMORA_BIN -u ESCDELAY TERM=" + shellquote(launch.term) +
                          " LC_ALL=C.UTF-8";
    // Names are not quoted and must be plain variable names. env lets the last assignment win, so
    // launch.env can override TERM and LC_ALL, and all assignments must stand before the program.
    for (const auto& [name, value] : launch.env) command += " " + name + "=" + shellquote(value);
    for (const std::string& arg : launch.argv) command += " " + shellquote(arg);
    // The echo must follow the program directly, or $? would hold another command's status. The
    // sleep keeps the pane and its text there for 600 seconds.
    command += "; echo \"[exit $?]\"; stty -a; exec sleep 600";
    tmux({"new-session", "-d", "-s", "e2e", "-x", "80", "-y", "25", "-c", dir_.string(), command});
    started_ = true;
}

void TmuxTerminal::keys(std::initializer_list<std::string_view> names) {
    std::vector<std::string> args = {"send-keys", "-t", "e2e"};
    for (std::string_view n : names) args.emplace_back(n);
    tmux(args);
}

// With -l tmux does not look up key names, so "Enter" is typed as five letters.
void TmuxTerminal::type(std::string_view text) { tmux({"send-keys", "-t", "e2e", "-l", std::string(text)}); }

void TmuxTerminal::sendbytes(std::string_view bytes) {
    std::vector<std::string> args = {"send-keys", "-t", "e2e", "-H"};
    // Each byte becomes its own hexadecimal argument: ESC [ A is sent as 1b 5b 41.
    for (unsigned char c : bytes) args.push_back(hexbyte(c));
    tmux(args);
}

void TmuxTerminal::resize(int columns, int rows) {
    tmux({"resize-window", "-t", "e2e", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

// The size is asked for first so that the grid fits after a resize; if tmux answers nothing, 80
// and 25 stand. Size and text come from two commands and thus from two moments.
PaneCapture TmuxTerminal::capture() const {
    std::string size = tmux({"display-message", "-p", "-t", "e2e", "#{pane_width} #{pane_height}"});
    int columns = 80, rows = 25;
    std::istringstream(size) >> columns >> rows;
    return PaneCapture::parse(tmux({"capture-pane", "-p", "-e", "-N", "-t", "e2e"}), columns, rows);
}

PaneCapture TmuxTerminal::shown() const {
    const std::string viewer = (dir_.parent_path() / "viewer.sock").string();
    const std::string conf = (dir_.parent_path() / "tmux.conf").string();
    // The viewer's server sets TMUX in its pane, and tmux refuses to attach from inside another
    // session while that is set.
    const std::string attach =
        "env -u TMUX TERM=screen-256color tmux -u -S " + shellquote(socket_) + " attach -r -t e2e";
    const PaneCapture pane = capture();
    const std::string columns = std::to_string(pane.columns()), rows = std::to_string(pane.rows());
    runcommand({"tmux", "-u", "-S", viewer, "-f", conf, "new-session", "-d", "-s", "viewer", "-x",
                columns, "-y", rows, attach});
    PaneCapture drawn;
    const auto deadline = std::chrono::steady_clock::now() + kTimeout;
    // The viewer needs time to attach and draw, so it is captured until its text equals that of
    // the first capture. Colours are not waited for, and after the timeout the last drawing is
    // returned as it is. The pane should be at rest before this call, since it is captured only
    // once.
    do {
        std::this_thread::sleep_for(kPollInterval);
        const CommandResult captured = runcommand(
            {"tmux", "-u", "-S", viewer, "capture-pane", "-p", "-e", "-N", "-t", "viewer"});
        drawn = PaneCapture::parse(captured.output, pane.columns(), pane.rows());
    } while (drawn.text() != pane.text() && std::chrono::steady_clock::now() < deadline);
    // This ends the read-only client with its server; the session "e2e" runs on.
    runcommand({"tmux", "-S", viewer, "kill-server"});
    return drawn;
}

::testing::AssertionResult TmuxTerminal::waituntil(const std::function<bool(const PaneCapture&)>& ready,
                                                   std::string_view what) {
    auto deadline = std::chrono::steady_clock::now() + kTimeout;
    PaneCapture last;
    for (;;) {
        last = capture();
        // The condition is tested before the deadline, so at least one capture is judged however
        // late it is.
        if (ready(last)) return ::testing::AssertionSuccess();
        if (std::chrono::steady_clock::now() > deadline) break;
        std::this_thread::sleep_for(kPollInterval);
    }
    return ::testing::AssertionFailure() << "the terminal did not show " << what << "; it shows:\n"
                                         << last.text();
}

::testing::AssertionResult TmuxTerminal::waitfor(std::string_view text) {
    // Text left over from an earlier screen satisfies this at once, so wait for something that
    // only the new screen shows.
    return waituntil([&](const PaneCapture& pane) { return pane.contains(text); },
                     "\"" + std::string(text) + "\"");
}

bool TmuxTerminal::bellrang() const {
    return tmux({"display-message", "-p", "-t", "e2e", "#{window_bell_flag}"}).starts_with("1");
}

bool TmuxTerminal::keypadtransmit() const {
    // Both flags must be set: "10" or "01" gives false.
    return tmux({"display-message", "-p", "-t", "e2e", "#{keypad_cursor_flag}#{keypad_flag}"}).starts_with("11");
}

std::string TmuxTerminal::title() const {
    std::string title = tmux({"display-message", "-p", "-t", "e2e", "#{pane_title}"});
    while (!title.empty() && (title.back() == '\n' || title.back() == '\r')) title.pop_back();
    return title;
}

pid_t TmuxTerminal::programpid() const {
    // The pane's own process is the shell that runs the command line from start, and the program
    // is its child. env replaces itself with the program, so the process number is the program's.
    // With no child to read the result stays -1, as after the final exec, when sleep has taken the
    // shell's place.
    std::string shell = tmux({"display-message", "-p", "-t", "e2e", "#{pane_pid}"});
    pid_t shellpid = std::atoi(shell.c_str());
    std::ifstream children("/proc/" + std::to_string(shellpid) + "/task/" + std::to_string(shellpid) +
                           "/children");
    pid_t child = -1;
    children >> child;
    return child;
}

std::string TmuxTerminal::panetty() const {
    std::string tty = tmux({"display-message", "-p", "-t", "e2e", "#{pane_tty}"});
    while (!tty.empty() && (tty.back() == '\n' || tty.back() == '\r')) tty.pop_back();
    return tty;
}

}  // namespace ttafel::e2e
