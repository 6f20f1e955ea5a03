#include "platform/terminal/terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <term.h>
#include <unistd.h>

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "platform/cp437.h"
#include "platform/key_codes.h"
#include "platform/terminal/glyphs.h"

namespace ttafel::platform {

namespace {

// While the program waits in a polling loop, the terminal is refreshed at most this often.
constexpr auto kPollRefresh = std::chrono::milliseconds(50);
// Long loops poll before every step; the terminal is asked for input at most
// this often, so a loop of a hundred thousand polls costs no system call each.
constexpr auto kPollInterval = std::chrono::milliseconds(1);

// xterm's "Alt sends Escape" (private mode 1036): saved, switched on, restored at the end.
constexpr char kAltSendsEscapeOn[] = "\033[?1036s\033[?1036h";
constexpr char kAltSendsEscapeRestore[] = "\033[?1036r";

// What a signal handler writes to give the terminal back: kept ready at start,
// since a handler may only call async-signal-safe functions.
struct RestoreState {
    bool active = false;
    termios saved{};    // the modes the terminal was found in
    termios program{};  // the program's own modes, taken again after a stop
    char sequence[256] = {};
    size_t length = 0;
};
// Process-wide by nature: a signal handler can reach nothing else. It holds only
// the terminal's saved modes, never program state.
RestoreState g_restore;
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_continued = 0;  // the job went on after a stop: take the terminal again
// A resize or a continued job also writes a byte here, so that a key wait that
// began just after the flags were looked at still wakes up.
int g_wakepipe[2] = {-1, -1};

bool hascapability(const char* cap) {
    const char* s = tigetstr(const_cast<char*>(cap));
    return s && s != reinterpret_cast<const char*>(-1);
}

void appendcap(std::string& out, const char* cap) {
    if (hascapability(cap)) out += tigetstr(const_cast<char*>(cap));
}

void putcap(const char* cap) {
    if (hascapability(cap)) putp(tigetstr(const_cast<char*>(cap)));
}

void restorefromsignal() {
    if (!g_restore.active) return;
    tcsetattr(STDIN_FILENO, TCSANOW, &g_restore.saved);
    ssize_t ignored = write(STDOUT_FILENO, g_restore.sequence, g_restore.length);
    (void)ignored;
}

void onfatalsignal(int sig) {
    restorefromsignal();
    signal(sig, SIG_DFL);
    raise(sig);
}

void wake() {
    if (g_wakepipe[1] >= 0) {
        ssize_t ignored = write(g_wakepipe[1], "", 1);
        (void)ignored;
    }
}

void onresize(int) {
    g_resized = 1;
    wake();
}

void installstophandler();

// A stop from outside (kill -TSTP): the terminal is given back before the job
// stops and taken again when it goes on.
void onstop(int) {
    const int savederrno = errno;
    const bool wasactive = g_restore.active;
    restorefromsignal();
    signal(SIGTSTP, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    raise(SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // the job stops here until `fg`
    installstophandler();
    if (wasactive) tcsetattr(STDIN_FILENO, TCSANOW, &g_restore.program);
    g_continued = 1;
    wake();
    errno = savederrno;
}

void installstophandler() {
    struct sigaction sa {};
    sa.sa_handler = onstop;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTSTP, &sa, nullptr);
}

void installhandlers() {
    struct sigaction sa {};
    sa.sa_handler = onfatalsignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) {
        sigaction(sig, &sa, nullptr);
    }
    if (g_wakepipe[0] < 0 && pipe2(g_wakepipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_wakepipe[0] = g_wakepipe[1] = -1;
    }
    installstophandler();
    struct sigaction wa {};
    wa.sa_handler = onresize;
    wa.sa_flags = SA_RESTART;  // a resize does not cut file and device writes short
    sigemptyset(&wa.sa_mask);
    sigaction(SIGWINCH, &wa, nullptr);
}

// Without any colour, the light backgrounds (green, cyan, brown, light grey),
// where the fields are, read as reverse video; the dark ones as normal text.
bool islightbackground(int bg) { return bg == 2 || bg == 3 || bg == 6 || bg == 7; }

// DOS colour numbers to ANSI: red and blue swap places.
short ansicolour(int dos) { return static_cast<short>((dos & 8) | ((dos & 1) << 2) | (dos & 2) | ((dos & 4) >> 2)); }

// Whether the locale's character set has the character.
bool representable(char32_t ch) {
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    return std::wcrtomb(bytes, static_cast<wchar_t>(ch), &state) != static_cast<size_t>(-1);
}

// The characters of bytes 128-255 in the locale's character set when it has
// one byte for each (ISO-8859-1); empty for UTF-8, and for ASCII, where the
// terminal most likely sends UTF-8 all the same.
std::vector<char32_t> singlebytecharacters() {
    if (MB_CUR_MAX != 1) return {};
    std::vector<char32_t> high(128, 0);
    bool any = false;
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        const char c = static_cast<char>(byte);
        wchar_t wc = 0;
        std::mbstate_t state{};
        if (std::mbrtowc(&wc, &c, 1, &state) == 1) {
            high[byte - 0x80] = static_cast<char32_t>(wc);
            any = true;
        }
    }
    return any ? high : std::vector<char32_t>{};
}

// "80x25"
std::string sizetext(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

// The text in lines of at most `width` columns, broken between words.
std::vector<std::string> wrapped(const std::string& text, int width) {
    std::vector<std::string> broken(1);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = std::min(text.find(' ', start), text.size());
        std::string word = text.substr(start, end - start);
        if (!broken.back().empty() && static_cast<int>(broken.back().size() + 1 + word.size()) > width) {
            broken.emplace_back();
        }
        broken.back() += (broken.back().empty() ? "" : " ") + word;
        start = end + 1;
    }
    return broken;
}

}  // namespace

Terminal::Terminal()
    : shown_(kRows * kColumns), pairs_(16 * 8, 0), escdelayms_(escdelayms(std::getenv("ESCDELAY"))) {}

Terminal::~Terminal() { suspend(); }

void Terminal::setupglyphs() {
    utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    glyphs_.assign(256, Glyph{});
    for (int byte = 0; byte < 256; ++byte) {
        Glyph& glyph = glyphs_[byte];
        const char32_t ch = cp437tounicode(static_cast<std::uint8_t>(byte));
        if (utf8_ || representable(ch)) {
            glyph.ch = static_cast<wchar_t>(ch);
        } else if (char line = linedrawing(static_cast<std::uint8_t>(byte))) {
            // Set up by curses for the terminal: with its line-drawing characters,
            // or ASCII where it has none.
            const cchar_t* drawn = NCURSES_WACS(line);
            wchar_t chars[CCHARW_MAX + 1] = {};
            attr_t attrs = 0;
            short pair = 0;
            getcchar(drawn, chars, &attrs, &pair, nullptr);
            glyph.ch = chars[0];
            glyph.alternate = (attrs & A_ALTCHARSET) != 0;
        } else {
            glyph.ch = static_cast<wchar_t>(asciistandin(static_cast<std::uint8_t>(byte)));
        }
    }
}

void Terminal::begin() {
    if (started_ || !problem_.empty()) return;
    // The terminal's character set is the locale's. Only the character type is
    // taken from the environment, so numbers keep their form.
    setlocale(LC_CTYPE, "");
    tcgetattr(STDIN_FILENO, &g_restore.saved);
    if (!cursesready_) {
        // A terminal that terminfo does not know, or that cannot place the
        // cursor, cannot show the screen: it is left as it is and counts as gone.
        cursesready_ = newterm(nullptr, stdout, stdin) != nullptr;
        if (!cursesready_ || !hascapability("cup")) {
            if (cursesready_) endwin();
            const char* term = std::getenv("TERM");
            problem_ = std::string("this terminal (TERM=") + (term ? term : "") + ") cannot show the screen";
            closed_ = true;
            return;
        }
        setupglyphs();
        decoder_ = KeyDecoder(terminalkeys([](const char* cap) {
                                  return hascapability(cap) ? tigetstr(const_cast<char*>(cap)) : nullptr;
                              }),
                              singlebytecharacters());
    }
    started_ = true;
    // Raw, with flow control off: Ctrl+C, Ctrl+\, Ctrl+S and Ctrl+Q are keys.
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, FALSE);  // key sequences are decoded by decoder_, not by curses
    // NO_COLOR set to anything: no colours, the fields told apart by reverse and bold.
    const char* nocolour = std::getenv("NO_COLOR");
    if (has_colors() && !(nocolour && *nocolour)) {
        start_color();
        colours_ = COLORS;
    }
    tcgetattr(STDIN_FILENO, &g_restore.program);
    std::string restore;
    appendcap(restore, "rmkx");
    appendcap(restore, "sgr0");
    appendcap(restore, "cnorm");
    appendcap(restore, "rmcup");
    restore += kAltSendsEscapeRestore;
    restore.resize(std::min(restore.size(), sizeof g_restore.sequence));
    std::memcpy(g_restore.sequence, restore.data(), restore.size());
    g_restore.length = restore.size();
    g_restore.active = true;
    installhandlers();
    g_continued = 0;
    // Keypad transmit: the terminal sends the key strings its description names.
    putcap("smkx");
    putp(kAltSendsEscapeOn);
    fflush(stdout);
    handleresize();
}

void Terminal::suspend() {
    if (!started_) return;
    putcap("rmkx");
    putp(kAltSendsEscapeRestore);
    fflush(stdout);
    endwin();
    g_restore.active = false;
    started_ = false;
}

void Terminal::resume() { begin(); }

int Terminal::pairfor(int fg, int bg) {
    if (colours_ < 8) return 0;
    int index = (colours_ >= 16 ? fg : (fg & 7)) * 8 + bg;
    if (pairs_[index] == 0) {
        if (nextpair_ >= COLOR_PAIRS) return 0;  // out of pairs: the terminal's default colours
        short n = nextpair_++;
        short f = colours_ >= 16 ? ansicolour(fg) : static_cast<short>(ansicolour(fg & 7));
        init_pair(n, f, ansicolour(bg));
        pairs_[index] = n;
    }
    return pairs_[index];
}

void Terminal::drawall() {
    std::fill(shown_.begin(), shown_.end(), Cell{0, 0xFF});
    shownversion_ = ~0ull;
    clearok(curscr, TRUE);
    present(true);
}

void Terminal::drawtoosmall() {
    erase();
    clearok(curscr, TRUE);
    const std::string prefix = kFunctionKeyPrefixName;
    const std::string paragraphs[] = {
        "ttafel needs a terminal of at least " + sizetext(kColumns, kRows) + "; this one is " +
            sizetext(COLS, LINES) + ".",
        "Make the window at least 80 columns wide and 25 rows high to go on, or press Esc to "
        "leave without changing anything.",
        "Function keys the terminal keeps for itself: press " + prefix + ", then the digit (" +
            prefix + " 1 for F1 ... " + prefix + " 9 for F9, " + prefix + " 0 for F10).",
    };
    // A blank row between the paragraphs; what does not fit is left out.
    int row = 0;
    for (const std::string& text : paragraphs) {
        for (const std::string& line : wrapped(text, COLS)) {
            if (row < LINES) mvaddnstr(row, 0, line.c_str(), COLS);
            ++row;
        }
        ++row;
    }
    curs_set(0);
    refresh();
}

void Terminal::handleresize() {
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        resizeterm(ws.ws_row, ws.ws_col);
    }
    toosmall_ = LINES < kRows || COLS < kColumns;
    if (toosmall_) {
        drawtoosmall();
    } else {
        drawall();
    }
}

void Terminal::present(bool force, std::chrono::steady_clock::time_point now) {
    if (!started_ || !console_ || toosmall_) return;
    if (!force && now - lastpresent_ < kPollRefresh) return;
    lastpresent_ = now;
    if (console_->version() == shownversion_) return;
    shownversion_ = console_->version();
    for (int row = 1; row <= kRows; ++row) {
        for (int col = 1; col <= kColumns; ++col) {
            const Cell& cell = console_->cell(row, col);
            Cell& shown = shown_[(row - 1) * kColumns + (col - 1)];
            if (cell == shown) continue;
            shown = cell;
            int fg = cell.attr & 15, bg = (cell.attr >> 4) & 7;
            attr_t attrs = A_NORMAL;
            if (cell.attr & 128) attrs |= A_BLINK;
            if (colours_ < 16 && (fg & 8)) attrs |= A_BOLD;
            if (colours_ < 8 && islightbackground(bg)) attrs |= A_REVERSE;
            const Glyph& shape = glyphs_[cell.ch];
            if (shape.alternate) attrs |= A_ALTCHARSET;
            wchar_t glyph[2] = {shape.ch, 0};
            cchar_t cc;
            setcchar(&cc, glyph, attrs, static_cast<short>(pairfor(fg, bg)), nullptr);
            // The bottom-right cell is written with insertion, so the terminal does not scroll.
            if (row == kRows && col == kColumns) {
                mvins_wch(row - 1, col - 1, &cc);
            } else {
                mvadd_wch(row - 1, col - 1, &cc);
            }
        }
    }
    int crow = console_->cursorrow(), ccol = std::min(console_->cursorcol(), kColumns);
    move(crow - 1, ccol - 1);
    curs_set(console_->cursorvisible() ? 1 : 0);
    refresh();
}

bool Terminal::readinput(int timeoutms) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {g_wakepipe[0], POLLIN, 0}};
    int rc = ::poll(fds, g_wakepipe[0] >= 0 ? 2 : 1, timeoutms);
    if (rc <= 0) return false;  // nothing, or EINTR: a signal, handled by the caller
    if (fds[1].revents & POLLIN) {
        char drained[64];
        while (read(g_wakepipe[0], drained, sizeof drained) > 0) {
        }
        if (!(fds[0].revents & POLLIN)) return false;
    }
    const pollfd& pfd = fds[0];
    if (pfd.revents & (POLLHUP | POLLERR | POLLNVAL) && !(pfd.revents & POLLIN)) {
        closed_ = true;
        return false;
    }
    char buf[256];
    ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) {
        if (n == 0 || (errno != EINTR && errno != EAGAIN)) closed_ = true;
        return false;
    }
    pending_.append(buf, static_cast<size_t>(n));
    return true;
}

void Terminal::stopjob() {
    suspend();
    kill(0, SIGTSTP);  // the whole job, as the terminal's own Ctrl+Z would; back here on `fg`
    resume();
}

void Terminal::leavesizenotice() {
    closed_ = true;
    problem_ = "left at the notice that the window (" + sizetext(COLS, LINES) + ") is smaller than " +
               sizetext(kColumns, kRows) + "; the hand-over block was not changed";
}

std::optional<Key> Terminal::takekey(bool wait) {
    using Status = Decoded::Status;
    for (;;) {
        if (g_continued) {
            // Stopped from outside and gone on: the terminal shows the shell's screen.
            suspend();
            resume();
        }
        if (g_resized) {
            g_resized = 0;
            handleresize();
        }
        while (!pending_.empty() && !closed_) {
            Decoded d = decoder_.decode(pending_, true);
            if (d.status == Status::Incomplete) {
                // Part of a sequence: wait briefly for the rest, then take it as it is.
                if (readinput(escdelayms_)) continue;
                d = decoder_.decode(pending_, false);
            }
            if (d.status == Status::AwaitingKey) break;  // the key after the prefix comes at any speed
            pending_.erase(0, d.consumed);
            switch (d.status) {
                case Status::Redraw:
                    handleresize();
                    break;
                case Status::Suspend:
                    stopjob();
                    break;
                case Status::Key:
                    if (!toosmall_) return d.key;
                    if (d.key == charkey(keys::kEsc)) leavesizenotice();
                    break;
                default:
                    break;
            }
        }
        if (closed_) return std::nullopt;
        if (!readinput(wait ? -1 : 0) && !wait) {
            if (g_resized || g_continued) continue;
            return std::nullopt;
        }
    }
}

std::optional<Key> Terminal::poll() {
    begin();
    // One reading of the clock for both: the sort polls at every comparison.
    const auto now = std::chrono::steady_clock::now();
    present(false, now);
    if (pending_.empty() && !g_resized && now - lastinputcheck_ < kPollInterval) {
        return std::nullopt;
    }
    lastinputcheck_ = now;
    return takekey(false);
}

Key Terminal::wait() {
    begin();
    for (;;) {
        present(true);
        if (closed_) return charkey(keys::kEsc);  // a closed terminal leaves every prompt
        if (auto key = takekey(true)) return *key;
    }
}

void Terminal::sound(int, int) {
    begin();
    if (started_ && !closed_) beep();
}

}  // namespace ttafel::platform
