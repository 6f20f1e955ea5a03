#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace ttafel::platform {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;
inline constexpr int kStatusRow = 25;

// Attribute byte of a foreground (0-15, or 16-31 for the same colours blinking)
// and a background (0-7): low four bits the foreground, bits 4-6 the background,
// bit 7 blinking.
constexpr int attrof(int fg, int bg) { return (fg & 15) + 128 * ((fg / 16) & 1) + 16 * (bg & 7); }

struct Cell {
    std::uint8_t ch = ' ';
    std::uint8_t attr = 7;
    bool operator==(const Cell&) const = default;
};

// The 80x25 text screen. This buffer is the truth: routines write into it, the
// field editor reads cells back, and a display backend only mirrors it.
// Rows and columns count from 1.
class Console {
public:
    Console();

    void color(int fg, int bg);
    int attribute() const { return attr_; }
    void locate(int row, int col);
    void showcursor(bool visible) { cursorvisible_ = visible; }
    bool cursorvisible() const { return cursorvisible_; }
    // Writes at the cursor in the selected colours. Nothing wraps: characters that
    // would fall beyond column 80 are dropped.
    void print(std::string_view text);
    // Column 1 of the next row; on row 24 rows 1-24 scroll up one. Row 25 never scrolls.
    void carriagereturn();
    int cursorrow() const { return row_; }
    int cursorcol() const { return col_; }
    std::uint8_t charat(int row, int col) const { return cell(row, col).ch; }
    std::uint8_t attrat(int row, int col) const { return cell(row, col).attr; }
    const Cell& cell(int row, int col) const { return cells_[index(row, col)]; }
    // Blanks every cell in the selected colours and homes the cursor.
    void cls();

    // Grows with every change to cells or cursor, so a display can skip unchanged frames.
    std::uint64_t version() const { return version_; }

private:
    static int index(int row, int col) { return (row - 1) * kColumns + (col - 1); }
    std::array<Cell, kRows * kColumns> cells_;
    int row_ = 1;
    int col_ = 1;
    int attr_ = 7;
    bool cursorvisible_ = false;
    std::uint64_t version_ = 0;
};

}  // namespace ttafel::platform
