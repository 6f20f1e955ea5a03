/*
 * Draws and blanks the boxes, which share their bottom and right edges and differ in the top-left
 * corner. drawframe prints in the colours already selected, so frameboxes picks a pair before each
 * call; clearframe selects pair 1 itself and leaves it selected.
 */
#include "forms/frames.h"

#include <string>

#include "forms/screen.h"
#include "platform/console.h"
#include "platform/handover_block.h"

namespace ttafel::forms {

namespace {
constexpr int kBoxBottom = 24;
constexpr int kBoxRight = 79;

// The top or bottom line of a frame: a corner, `inner` edge characters, a corner.
std::string frameline(char first, char edge, char last, std::size_t inner) {
    std::string line(inner + 2, edge);
    line.front() = first;
    line.back() = last;
    return line;
}
}  // namespace

void drawframe(const Screen& screen, BoxCorner box) {
    const std::string& f = screen.block.framechars;
    auto& con = screen.console;
    con.showcursor(false);
    // The header box at column 43 gives 79 - 43 - 1 = 35, so with both corners the line fills
    // columns 43 to 79.
    const auto inner = static_cast<size_t>(kBoxRight - box.col - 1);
    con.locate(box.row, box.col);
    con.print(frameline(f[0], f[1], f[2], inner));
    for (int row = box.row + 1; row < kBoxBottom; ++row) {
        con.locate(row, box.col);
        con.print(std::string(1, f[3]));
        con.locate(row, kBoxRight);
        con.print(std::string(1, f[4]));
    }
    con.locate(kBoxBottom, box.col);
    con.print(frameline(f[5], f[6], f[7], inner));
}

void frameboxes(const Screen& screen, bool headerworked) {
    colorpair(screen, headerworked ? kOtherFramePair : kWorkedFramePair);
    drawframe(screen, kFullScreenBox);
    colorpair(screen, headerworked ? kWorkedFramePair : kOtherFramePair);
    drawframe(screen, kHeaderBox);
}

void clearframe(const Screen& screen, BoxCorner box) {
    colorpair(screen, 1);
    const std::string blanks(static_cast<size_t>(kBoxRight - box.col - 1), ' ');
    // The box's own frame is spared, but blanking the full-screen box also wipes the header box's
    // top and left edges.
    for (int row = box.row + 1; row < kBoxBottom; ++row) {
        screen.console.showcursor(false);
        screen.console.locate(row, box.col + 1);
        screen.console.print(blanks);
    }
}

}  // namespace ttafel::forms
