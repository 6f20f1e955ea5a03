#pragma once
#include "forms/screen.h"

namespace ttafel::forms {

// Top-left corners of the program's two boxes; every box ends at row 24, column 79.
struct BoxCorner {
    int row;
    int col;
};
inline constexpr BoxCorner kFullScreenBox{1, 1};
inline constexpr BoxCorner kHeaderBox{13, 43};

// Colour pairs of the frames: the box being worked in, and the other one.
inline constexpr int kWorkedFramePair = 11;
inline constexpr int kOtherFramePair = 10;

// Draws the frame of the box in the colours selected.
void drawframe(const Screen& screen, BoxCorner box);

// Frames both boxes, the full-screen box first so that the header box's frame
// wins where they meet; the box being worked in gets kWorkedFramePair.
void frameboxes(const Screen& screen, bool headerworked);
// Blanks the inside of the box in colour pair 1.
void clearframe(const Screen& screen, BoxCorner box);

}  // namespace ttafel::forms
