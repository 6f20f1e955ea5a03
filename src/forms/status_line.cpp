/*
 * Writes and blanks the status line and waits for keys. The message routines all end in
 * statusmessageto, which builds the line as one string and prints it in one call, in whatever
 * colours are selected beforehand.
 */
#include "forms/status_line.h"

#include <algorithm>
#include <string>

#include "forms/screen.h"
#include "platform/console.h"
#include "platform/handover_block.h"
#include "platform/keyboard.h"
#include "platform/tone.h"

namespace ttafel::forms {

namespace {
constexpr int kLastStatusColumn = 78;
}

void statusmessageto(const Screen& screen, int column, std::string_view text, int lastcol) {
    lastcol = std::min(lastcol, kLastStatusColumn);
    // A column past the end becomes lastcol + 1, which leaves no room for text: column 90 with
    // lastcol 78 becomes 79, giving 78 blanks. lastcol must not be negative, or clamp's bounds
    // would cross.
    column = std::clamp(column, 1, lastcol + 1);
    std::string line(static_cast<size_t>(column - 1), ' ');
    line += text.substr(0, static_cast<size_t>(lastcol - column + 1));
    line.resize(static_cast<size_t>(lastcol), ' ');
    auto& con = screen.console;
    con.showcursor(false);
    con.locate(platform::kStatusRow, 1);
    con.print(line);
}

void statusmessage(const Screen& screen, int column, std::string_view text) {
    statusmessageto(screen, column, text, kLastStatusColumn);
}

void clearstatus(const Screen& screen) {
    statusmessage(screen, 1, "");
}

int tell(const Screen& screen, const Message& m) {
    colorpair(screen, 1);
    statusmessage(screen, m);
    return waitkey(screen);
}

platform::Key waitforkey(const Screen& screen) {
    return screen.keyboard.wait();
}

int waitkey(const Screen& screen) {
    return waitforkey(screen).code;
}

void errortone(const Screen& screen) {
    screen.tone.sound(screen.block.tonefreq, screen.block.tonedur);
}

}  // namespace ttafel::forms
