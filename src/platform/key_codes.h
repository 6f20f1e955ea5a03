#pragma once
// Key codes as the program sees them: an ordinary character is one code 1-255,
// an extended key is the code 0 followed by one of the extended codes below.

namespace ttafel::keys {

// Ordinary characters the program acts on.
inline constexpr int kBackspace = 8;
inline constexpr int kTab = 9;
inline constexpr int kEnter = 13;
inline constexpr int kEsc = 27;
inline constexpr int kCursorRightChar = 28;  // the old keyboard's cursor-right control code
inline constexpr int kCursorLeftChar = 29;   // and its cursor-left control code

// Extended codes.
inline constexpr int kShiftTab = 15;
inline constexpr int kF1 = 59;
inline constexpr int kF2 = 60;
inline constexpr int kF3 = 61;
inline constexpr int kF4 = 62;
inline constexpr int kF5 = 63;
inline constexpr int kF6 = 64;
inline constexpr int kF7 = 65;
inline constexpr int kF8 = 66;
inline constexpr int kF9 = 67;
inline constexpr int kF10 = 68;
inline constexpr int kHome = 71;
inline constexpr int kUp = 72;
inline constexpr int kPgUp = 73;
inline constexpr int kLeft = 75;
inline constexpr int kRight = 77;
inline constexpr int kEnd = 79;
inline constexpr int kDown = 80;
inline constexpr int kPgDn = 81;
inline constexpr int kIns = 82;
inline constexpr int kDel = 83;
inline constexpr int kCtrlEnd = 117;
inline constexpr int kCtrlPgDn = 118;
inline constexpr int kCtrlHome = 119;
inline constexpr int kAlt0 = 129;
inline constexpr int kCtrlPgUp = 132;

// Alt+letter: the extended code is the letter's place on the keyboard's letter rows.
inline constexpr char kAltLetterRows[] = "QWERTYUIOPASDFGHJKLZXCVBNM";

// Extended code of Alt+letter for 'A'..'Z' (either case); 0 for anything else.
constexpr int altletter(char letter) {
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
    for (int p = 0; p < 26; ++p) {
        if (kAltLetterRows[p] != letter) continue;
        if (p < 10) return 16 + p;   // Q..P: 16-25
        if (p < 19) return 30 + (p - 10);  // A..L: 30-38
        return 44 + (p - 19);        // Z..M: 44-50
    }
    return 0;
}

// The letter of an Alt+letter extended code (16-25, 30-38, 44-50); 0 for any other code.
constexpr char letterofalt(int code) {
    if (code >= 16 && code <= 25) return kAltLetterRows[code - 16];
    if (code >= 30 && code <= 38) return kAltLetterRows[code - 30 + 10];
    if (code >= 44 && code <= 50) return kAltLetterRows[code - 44 + 19];
    return 0;
}

}  // namespace ttafel::keys
