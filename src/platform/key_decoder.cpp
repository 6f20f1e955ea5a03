#include "platform/key_decoder.h"

#include <cstdlib>
#include <vector>

#include "platform/cp437.h"
#include "platform/key_codes.h"

namespace ttafel::platform {

namespace {

using Status = Decoded::Status;

Decoded keyof(Key k, std::size_t consumed) { return {Status::Key, k, consumed}; }
Decoded skip(std::size_t consumed) { return {Status::Skip, {}, consumed}; }
Decoded incomplete() { return {Status::Incomplete, {}, 0}; }

// Extended codes of F1..F10 with no modifier, Shift, Ctrl, Alt.
int functionkey(int n, int modifier) {
    if (n < 1 || n > 12) return 0;
    if (n > 10) return (n == 11 ? 133 : 134) + (modifier == 2 ? 2 : modifier == 5 ? 4 : modifier == 3 ? 6 : 0);
    switch (modifier) {
        case 2: return 84 + n - 1;   // Shift+F1..F10
        case 5: return 94 + n - 1;   // Ctrl+F1..F10
        case 3: return 104 + n - 1;  // Alt+F1..F10
        default: return keys::kF1 + n - 1;
    }
}

// Modifier parameter of xterm's sequences: 1 none, 2 Shift, 3 Alt, 5 Ctrl, ...
bool ctrlmodifier(int modifier) { return modifier >= 5 && ((modifier - 1) & 4); }

// The key of a finished CSI sequence ESC [ params final, or 0.
int csikey(const std::vector<int>& params, char final) {
    int first = params.empty() ? 1 : params[0];
    int modifier = params.size() > 1 ? params[1] : 1;
    bool ctrl = ctrlmodifier(modifier);
    switch (final) {
        case 'A': return keys::kUp;
        case 'B': return keys::kDown;
        case 'C': return keys::kRight;
        case 'D': return keys::kLeft;
        case 'H': return ctrl ? keys::kCtrlHome : keys::kHome;
        case 'F': return ctrl ? keys::kCtrlEnd : keys::kEnd;
        case 'Z': return keys::kShiftTab;
        case 'P': return functionkey(1, modifier);
        case 'Q': return functionkey(2, modifier);
        case 'R': return functionkey(3, modifier);
        case 'S': return functionkey(4, modifier);
        case '^':  // rxvt: Ctrl+ keys end in '^'
            ctrl = true;
            [[fallthrough]];
        case '~':
            switch (first) {
                case 1: case 7: return ctrl ? keys::kCtrlHome : keys::kHome;
                case 2: return keys::kIns;
                case 3: return keys::kDel;
                case 4: case 8: return ctrl ? keys::kCtrlEnd : keys::kEnd;
                case 5: return ctrl ? keys::kCtrlPgUp : keys::kPgUp;
                case 6: return ctrl ? keys::kCtrlPgDn : keys::kPgDn;
                case 11: case 12: case 13: case 14: case 15:
                    return functionkey(first - 10, final == '^' ? 5 : modifier);
                case 17: case 18: case 19: case 20: case 21:
                    return functionkey(first - 11, final == '^' ? 5 : modifier);
                case 23: case 24:
                    return functionkey(first - 12, final == '^' ? 5 : modifier);
                default: return 0;
            }
        default: return 0;
    }
}

// ESC [ ... : CSI. `bytes` starts with ESC [.
Decoded decodecsi(std::string_view bytes, bool more_may_follow) {
    // Linux console F1-F5: ESC [ [ A..E
    if (bytes.size() >= 3 && bytes[2] == '[') {
        if (bytes.size() < 4) return more_may_follow ? incomplete() : keyof(charkey(keys::kEsc), 1);
        char c = bytes[3];
        if (c >= 'A' && c <= 'E') return keyof(extkey(keys::kF1 + (c - 'A')), 4);
        return skip(4);
    }
    std::vector<int> params;
    int value = -1;
    for (std::size_t i = 2; i < bytes.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c >= '0' && c <= '9') {
            value = (value < 0 ? 0 : value) * 10 + (c - '0');
            if (value > 9999) value = 9999;
        } else if (c == ';' || c == ':') {
            params.push_back(value < 0 ? 1 : value);
            value = -1;
        } else if (c >= 0x20 && c <= 0x3F) {
            // other parameter or intermediate bytes (such as '?'): part of a sequence we skip
        } else if (c >= 0x40 && c <= 0x7E) {
            if (value >= 0) params.push_back(value);
            int ext = csikey(params, static_cast<char>(c));
            return ext ? keyof(extkey(ext), i + 1) : skip(i + 1);
        } else {
            // not a sequence after all: the Esc stands alone
            return keyof(charkey(keys::kEsc), 1);
        }
    }
    return more_may_follow ? incomplete() : keyof(charkey(keys::kEsc), 1);
}

// ESC O x : SS3, sent by keypads in application mode.
Decoded decodess3(std::string_view bytes, bool more_may_follow) {
    std::size_t i = 2;
    int modifier = 1;
    while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9') {
        modifier = bytes[i] - '0';
        ++i;
    }
    if (i >= bytes.size()) return more_may_follow ? incomplete() : keyof(charkey(keys::kEsc), 1);
    int ext = csikey({1, modifier}, bytes[i]);
    return ext ? keyof(extkey(ext), i + 1) : skip(i + 1);
}

// Alt+key, sent as ESC followed by the key.
Decoded decodealt(unsigned char c) {
    if (c == keys::kTab) return keyof(extkey(keys::kShiftTab), 2);  // the Linux console's Shift+Tab
    if (c == '0') return keyof(extkey(keys::kAlt0), 2);
    if (c >= '1' && c <= '9') return keyof(extkey(keys::kF1 + (c - '1')), 2);
    if (int ext = keys::altletter(static_cast<char>(c))) return keyof(extkey(ext), 2);
    return keyof(charkey(keys::kEsc), 1);  // Esc, then the key on its own
}

// A UTF-8 character starting at bytes[0] (>= 0x80).
Decoded decodeutf8(std::string_view bytes, bool more_may_follow) {
    unsigned char lead = static_cast<unsigned char>(bytes[0]);
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (length == 1 || lead >= 0xF8) return skip(1);
    if (bytes.size() < length) return more_may_follow ? incomplete() : skip(bytes.size());
    char32_t ch = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if ((c & 0xC0) != 0x80) return skip(i);
        ch = (ch << 6) | (c & 0x3F);
    }
    auto byte = unicodetocp437(ch);
    return byte ? keyof(charkey(*byte), length) : skip(length);
}

}  // namespace

int escdelayms() {
    const char* env = std::getenv("ESCDELAY");
    if (env && *env) {
        int v = std::atoi(env);
        if (v >= 0 && v <= 1000) return v;
    }
    return 25;
}

Decoded decodekey(std::string_view bytes, bool more_may_follow) {
    if (bytes.empty()) return incomplete();
    unsigned char c = static_cast<unsigned char>(bytes[0]);
    if (c == keys::kEsc) {
        if (bytes.size() == 1) return more_may_follow ? incomplete() : keyof(charkey(keys::kEsc), 1);
        unsigned char next = static_cast<unsigned char>(bytes[1]);
        if (next == '[') return decodecsi(bytes, more_may_follow);
        if (next == 'O') return decodess3(bytes, more_may_follow);
        return decodealt(next);
    }
    if (c == 0x7F) return keyof(charkey(keys::kBackspace), 1);  // the Backspace key of most terminals
    if (c == 0) return skip(1);
    if (c < 0x80) return keyof(charkey(c), 1);
    return decodeutf8(bytes, more_may_follow);
}

}  // namespace ttafel::platform
