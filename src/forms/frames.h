#pragma once

namespace ttafel {
struct Program;
}

namespace ttafel::forms {

// Top-left corners of the program's two boxes; every box ends at row 24, column 79.
struct BoxCorner {
    int row;
    int col;
};
inline constexpr BoxCorner kFullScreenBox{1, 1};
inline constexpr BoxCorner kHeaderBox{13, 43};

// Draws the frame of the box in the colours selected.
void drawframe(Program& prog, BoxCorner box);
// Blanks the inside of the box in colour pair 1.
void clearframe(Program& prog, BoxCorner box);

}  // namespace ttafel::forms
