#include "session.h"

#include <chrono>
#include <deque>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string_view>

#include "platform/doubles/scripted.h"
#include "platform/handover_block.h"
#include "platform/key_codes.h"
#include "platform/default_block.h"
#include "shell/main_loop.h"
#include "shell/program.h"
#include "shell/startup.h"
#include "surnames/soundex_sort.h"
#include "tinytafel/report_messages.h"
#include "tinytafel/report_options.h"

namespace ttafel::bench {

namespace {

using platform::Key;

double millisecondssince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Hands the program its keys one at a time, each only when it waits for one,
// so that the polls of the long loops (the walk, the sort, the report lines)
// find no key, as when the user does not touch the keyboard. Remembers the
// status line of the last wait.
class KeyFeed {
  public:
    KeyFeed(platform::ScriptedKeyboard& keyboard, const platform::Console& console)
        : keyboard_(keyboard), console_(console) {
        keyboard_.onwait = [this] {
            lastshown_ = statusline();
            if (keys_.empty()) return;
            keyboard_.type(keys_.front());
            keys_.pop_front();
        };
    }
    ~KeyFeed() { keyboard_.onwait = nullptr; }
    KeyFeed(const KeyFeed&) = delete;
    KeyFeed& operator=(const KeyFeed&) = delete;

    // Queues the characters of each text; "\r" is Enter.
    void type(std::initializer_list<std::string_view> texts) {
        lastshown_.clear();
        for (std::string_view text : texts) {
            for (char c : text) keys_.push_back(platform::charkey(static_cast<unsigned char>(c)));
        }
    }
    // Every key was taken at a wait, and every wait had a key.
    bool usedup() const {
        return keys_.empty() && keyboard_.pending() == 0 && keyboard_.waitsafterend() == 0;
    }
    // The status line while the program waited for its last key, without trailing blanks.
    const std::string& lastshown() const { return lastshown_; }

  private:
    std::string statusline() const {
        std::string line;
        for (int c = 1; c <= 78; ++c)
            line += static_cast<char>(console_.charat(platform::kStatusRow, c));
        line.erase(line.find_last_not_of(' ') + 1);
        return line;
    }

    platform::ScriptedKeyboard& keyboard_;
    const platform::Console& console_;
    std::deque<Key> keys_;
    std::string lastshown_;
};

bool startswithtext(const std::string& shown, std::string_view text) {
    const auto first = shown.find_first_not_of(' ');
    return first != std::string::npos && std::string_view(shown).substr(first).starts_with(text);
}

long highwaterkb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
    }
    return 0;
}

constexpr std::string_view kEntriesMessage = "Surname Table contains";

// F3 over the base chosen by `basekey`, through to the entry count. Its time.
std::optional<double> build(Program& prog, KeyFeed& feed, std::string_view basekey,
                            std::string& problem) {
    closeallfiles(prog);
    // The largest table, every interest level, groups of one; a key for the entry count.
    const std::string limits = std::to_string(kMaxSurnames) + "\r0\r";
    feed.type({basekey, limits, "\r"});
    const auto start = std::chrono::steady_clock::now();
    shell::buildfrombase(prog);
    const double ms = millisecondssince(start);
    if (!feed.usedup() || !startswithtext(feed.lastshown(), kEntriesMessage) ||
        prog.table.NS == 0 || prog.table.maxsurnames != kMaxSurnames) {
        problem = "F3 " + std::string(basekey) + " ended with \"" + feed.lastshown() + "\"";
        return std::nullopt;
    }
    return ms;
}

bool soundexordered(const surnames::SurnameTable& t) {
    for (int k = 1; k < t.NS; ++k) {
        if (t.sdxkey[t.seq[k]] > t.sdxkey[t.seq[k + 1]]) return false;
    }
    return true;
}

}  // namespace

std::optional<Figures> runsession(const std::string& dir, std::string& problem) {
    Figures f;
    platform::ScriptedKeyboard keyboard;
    platform::RecordingTone tone;
    platform::FixedClock clock;
    platform::RecordingHandoff handoff;
    platform::DirectoryFileSystem files(dir);
    const std::string blocktext = formatblock(defaultblock());

    auto start = std::chrono::steady_clock::now();
    auto parsed = parseblock(blocktext);
    Program prog(Services{keyboard, tone, clock, files, handoff},
                 std::get<HandoverBlock>(std::move(parsed)));
    shell::startup(prog);
    f.startup = millisecondssince(start);

    KeyFeed feed(keyboard, prog.console);
    auto built = build(prog, feed, "A", problem);
    if (!built) return std::nullopt;
    f.buildA = *built;
    f.entries = prog.table.NS;

    // As F5 does when Soundex order is chosen; F5 then finds the table sorted.
    closeallfiles(prog);
    start = std::chrono::steady_clock::now();
    prog.table.curseq = 2;
    surnames::soundexsort(prog);
    f.sort = millisecondssince(start);
    if (!soundexordered(prog.table) || prog.table.curseq != 2) {
        problem = "the sort left the table out of order";
        return std::nullopt;
    }

    closeallfiles(prog);
    feed.type({"2", "0", "\r", "3", "\r"});  // Soundex order, every level and group, to the file
    start = std::chrono::steady_clock::now();
    tinytafel::createreport(prog);
    f.report = millisecondssince(start);
    if (!feed.usedup() || !startswithtext(feed.lastshown(), tinytafel::messages::kEnd.text)) {
        problem = "F5 ended with \"" + feed.lastshown() + "\"";
        return std::nullopt;
    }

    if (!(built = build(prog, feed, "B", problem))) return std::nullopt;
    f.buildB = *built;
    if (!(built = build(prog, feed, "C", problem))) return std::nullopt;
    f.buildC = *built;
    closeallfiles(prog);
    f.peakkb = highwaterkb();
    return f;
}

std::string formatfigures(const Figures& f) {
    std::ostringstream out;
    out << f.startup << ' ' << f.buildA << ' ' << f.sort << ' ' << f.report << ' ' << f.buildB
        << ' ' << f.buildC << ' ' << f.peakkb << ' ' << f.entries;
    return out.str();
}

std::optional<Figures> parsefigures(const std::string& line) {
    std::istringstream in(line);
    Figures f;
    if (in >> f.startup >> f.buildA >> f.sort >> f.report >> f.buildB >> f.buildC >> f.peakkb >>
        f.entries) {
        return f;
    }
    return std::nullopt;
}

}  // namespace ttafel::bench
