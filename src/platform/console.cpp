/*
 * Keeps a text screen in memory: output goes to the cell under the cursor in the colours selected
 * last, and changes to cells or cursor position raise the version.
 */
#include "platform/console.h"

#include <algorithm>

namespace ttafel::platform {

Console::Console() { cells_.fill(Cell{' ', 7}); }

void Console::color(int fg, int bg) { attr_ = attrof(fg, bg); }

void Console::locate(int row, int col) {
    row_ = std::clamp(row, 1, kRows);
    // Column 81 is allowed: it is where the cursor rests after a full row, and print stores
    // nothing there.
    col_ = std::clamp(col, 1, kColumns + 1);
    ++version_;
}

void Console::print(std::string_view text) {
    for (char c : text) {
        if (col_ <= kColumns) {
            cells_[index(row_, col_)] = Cell{static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(attr_)};
        }
        if (col_ <= kColumns) ++col_;
    }
    ++version_;
}

void Console::carriagereturn() {
    col_ = 1;
    // On row 25 neither branch applies, so only the column changes.
    if (row_ < kRows - 1) {
        ++row_;
    } else if (row_ == kRows - 1) {
        // Scroll rows 1-24; the new row 24 is blank in the selected colours.
        std::copy(cells_.begin() + kColumns, cells_.begin() + (kRows - 1) * kColumns, cells_.begin());
        // Row 24 is cells 1840 to 1919, from 23 * 80 up to 24 * 80.
        std::fill(cells_.begin() + (kRows - 2) * kColumns, cells_.begin() + (kRows - 1) * kColumns,
                  Cell{' ', static_cast<std::uint8_t>(attr_)});
    }
    ++version_;
}

void Console::cls() {
    cells_.fill(Cell{' ', static_cast<std::uint8_t>(attr_)});
    row_ = 1;
    col_ = 1;
    ++version_;
}

}  // namespace ttafel::platform
