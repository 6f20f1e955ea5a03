/*
 * Turns the front of a buffer of terminal bytes into one result: a key, bytes to drop, a redraw or
 * suspend request, or a reason to wait. KeyDecoder::decode tries the single-byte character table
 * and the terminal's own strings first, then falls back on decodekey, which picks a reader by the
 * first byte or two. The readers map sequences to extended codes, with 0 standing for no key.
 * Nothing is remembered between calls, so the caller keeps unconsumed bytes in front and passes
 * them again with whatever arrives later.
 */
#include "platform/key_decoder.h"


#include "platform/cp437.h"
#include "platform/key_codes.h"

namespace ttafel::platform {

namespace {

using Status = Decoded::Status;

Decoded keyof(Key k, std::size_t consumed) { return {Status::Key, k, consumed}; }
Decoded skip(std::size_t consumed) { return {Status::Skip, {}, consumed}; }
// Zero consumed leaves the bytes in the caller's buffer, so the next call reads the sequence again
// from its start.
Decoded incomplete() { return {Status::Incomplete, {}, 0}; }

// Extended codes of F1..F10 with no modifier, Shift, Ctrl, Alt.
int functionkey(int n, int modifier) {
    if (n < 1 || n > 12) return 0;
    // F11 and F12 lie outside the runs of ten below and go in pairs per modifier: Shift+F11 is 133
    // + 2 = 135, Ctrl+F12 is 134 + 4 = 138.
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

// xterm's Sun function-key mode: ESC [ n z.
int sunkey(int n, bool ctrl) {
    if (n >= 224 && n <= 233) return keys::kF1 + (n - 224);
    switch (n) {
        case 2: return keys::kIns;
        case 3: return keys::kDel;
        case 214: return ctrl ? keys::kCtrlHome : keys::kHome;
        case 220: return ctrl ? keys::kCtrlEnd : keys::kEnd;
        case 216: return ctrl ? keys::kCtrlPgUp : keys::kPgUp;
        case 222: return ctrl ? keys::kCtrlPgDn : keys::kPgDn;
        default: return 0;
    }
}

// The character of a keypad key in application mode, ESC O x; 0 for other x.
int keypadchar(char x) {
    if (x >= 'p' && x <= 'y') return '0' + (x - 'p');
    switch (x) {
        case 'M': return keys::kEnter;
        case 'j': return '*';
        case 'k': return '+';
        case 'l': return ',';
        case 'm': return '-';
        case 'n': return '.';
        case 'o': return '/';
        case 'X': return '=';
        default: return 0;
    }
}

// The key of a finished CSI sequence ESC [ params final, or 0.
int csikey(const std::vector<int>& params, char final) {
    int first = params.empty() ? 1 : params[0];
    int modifier = params.size() > 1 ? params[1] : 1;
    // The test looks at bit 4 of the parameter minus 1: 5 gives 4 and 6 gives 5, both with Ctrl,
    // while 3 gives 2, without it.
    bool ctrl = ctrlmodifier(modifier);
    switch (final) {
        case 'A': return keys::kUp;
        case 'B': return keys::kDown;
        case 'C': return keys::kRight;
        case 'D': return keys::kLeft;
        case 'H': return ctrl ? keys::kCtrlHome : keys::kHome;
        case 'F': return ctrl ? keys::kCtrlEnd : keys::kEnd;
        case 'Z': return keys::kShiftTab;
        // Any parameter at all makes this F1: ESC [ 1 ; 5 P gives functionkey(1, 5) = 94.
        case 'P': return params.empty() ? keys::kDel : functionkey(1, modifier);  // st's Del: ESC [ P
        case 'Q': return functionkey(2, modifier);
        case 'R': return functionkey(3, modifier);
        case 'S': return functionkey(4, modifier);
        case 'J': return params.empty() ? keys::kCtrlEnd : 0;  // st's Ctrl+End
        case 'h': return first == 4 && params.size() == 1 ? keys::kIns : 0;  // st's Ins: ESC [ 4 h
        case 'z': return sunkey(first, ctrl);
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
                // The numbers have gaps after 15 and 21, so each run subtracts its own offset: 15
                // is F5, 17 is F6, 23 is F11. ESC [ 15 ; 5 ~ and ESC [ 15 ^ both become
                // functionkey(5, 5) = 98.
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
        // After the delay just the Esc is consumed; the two brackets stay in the buffer and are
        // read as ordinary characters by later calls.
        if (bytes.size() < 4) return more_may_follow ? incomplete() : keyof(charkey(keys::kEsc), 1);
        char c = bytes[3];
        if (c >= 'A' && c <= 'E') return keyof(extkey(keys::kF1 + (c - 'A')), 4);
        return skip(4);
    }
    std::vector<int> params;
    // -1 marks a parameter without digits. It lets ESC [ P reach csikey with an empty list, and in
    // ESC [ ; 5 H the missing first parameter is stored as 1, giving {1, 5} and so Ctrl+Home.
    int value = -1;
    for (std::size_t i = 2; i < bytes.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        // Digits and separators also lie within 0x20-0x3F, so they must be tested before that
        // wider range.
        if (c >= '0' && c <= '9') {
            value = (value < 0 ? 0 : value) * 10 + (c - '0');
            // Capping after every digit keeps a long run of digits from overflowing the int.
            if (value > 9999) value = 9999;
        } else if (c == ';' || c == ':') {
            params.push_back(value < 0 ? 1 : value);
            value = -1;
        } else if (c >= 0x20 && c <= 0x3F) {
            // other parameter or intermediate bytes (such as '?'): part of a sequence we skip
        } else if (c >= 0x40 && c <= 0x7E) {
            if (value >= 0) params.push_back(value);
            int ext = csikey(params, static_cast<char>(c));
            // The count runs from the Esc through the final byte, so a finished sequence without a
            // key is dropped whole and its tail does not show up as typed text.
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
    if (int c = keypadchar(bytes[i])) return keyof(charkey(c), i + 1);
    // Two parameters are always passed, so a final P means F1 here and not Del. ESC O 5 P gives
    // {1, 5}, code 94 and 4 bytes consumed.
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
    // A continuation byte without a lead, or a lead of 0xF8 and above, is dropped alone so that
    // decoding resumes at the very next byte.
    if (length == 1 || lead >= 0xF8) return skip(1);
    if (bytes.size() < length) return more_may_follow ? incomplete() : skip(bytes.size());
    // The shift leaves just the payload bits of the lead: 0x1F for two bytes, 0x0F for three, 0x07
    // for four. C3 84 gives 3, then 3 * 64 + 4 = 0xC4.
    char32_t ch = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        // The byte that breaks the character is not consumed, since it may start a key of its own:
        // C3 41 skips one byte and the next call returns A.
        if ((c & 0xC0) != 0x80) return skip(i);
        ch = (ch << 6) | (c & 0x3F);
    }
    auto byte = unicodetocp437(ch);
    return byte ? keyof(charkey(*byte), length) : skip(length);
}

// The key after the function-key prefix: a digit gives its function key; any
// other key is refused together with the prefix, as the prefix's own code.
Decoded decodeprefixed(std::string_view rest, bool more_may_follow) {
    // The prefix itself is not consumed. It must still be at the front when the next key arrives,
    // because nothing else records that it was pressed.
    if (rest.empty()) return {Status::AwaitingKey, {}, 0};
    unsigned char c = static_cast<unsigned char>(rest[0]);
    if (c >= '1' && c <= '9') return keyof(extkey(keys::kF1 + (c - '1')), 2);
    if (c == '0') return keyof(extkey(keys::kF10), 2);
    Decoded next = decodekey(rest, more_may_follow);
    // Both results consume nothing, so prefix and partial key are read together again later.
    if (next.status == Status::Incomplete || next.status == Status::AwaitingKey) return next;
    // The refused key's whole length is dropped with the prefix: before ESC [ A that makes 1 + 3 =
    // 4 bytes for a single key.
    return keyof(charkey(kFunctionKeyPrefix), 1 + next.consumed);
}

// The terminfo capabilities of the keys this program uses.
struct CapabilityKey {
    const char* name;
    Key key;
};
// If a terminal gives two names the same string, the earlier row wins, because decode replaces a
// match by a longer one only.
const CapabilityKey kCapabilityKeys[] = {
    {"kf1", extkey(keys::kF1)},   {"kf2", extkey(keys::kF2)},       {"kf3", extkey(keys::kF3)},
    {"kf4", extkey(keys::kF4)},   {"kf5", extkey(keys::kF5)},       {"kf6", extkey(keys::kF6)},
    {"kf7", extkey(keys::kF7)},   {"kf8", extkey(keys::kF8)},       {"kf9", extkey(keys::kF9)},
    {"kf10", extkey(keys::kF10)}, {"kcuu1", extkey(keys::kUp)},     {"kcud1", extkey(keys::kDown)},
    {"kcub1", extkey(keys::kLeft)}, {"kcuf1", extkey(keys::kRight)}, {"khome", extkey(keys::kHome)},
    {"kend", extkey(keys::kEnd)}, {"kpp", extkey(keys::kPgUp)},     {"knp", extkey(keys::kPgDn)},
    {"kich1", extkey(keys::kIns)}, {"kdch1", extkey(keys::kDel)},   {"kcbt", extkey(keys::kShiftTab)},
    {"kHOM5", extkey(keys::kCtrlHome)}, {"kEND5", extkey(keys::kCtrlEnd)},
    {"kPRV5", extkey(keys::kCtrlPgUp)}, {"kNXT5", extkey(keys::kCtrlPgDn)},
};

}  // namespace

int escdelayms(const char* value) {
    if (!value || !*value) return kDefaultEscDelayMs;
    int ms = 0;
    for (const char* p = value; *p; ++p) {
        if (*p < '0' || *p > '9') return kDefaultEscDelayMs;
        ms = ms * 10 + (*p - '0');
        // Checked inside the loop, so ms stays far from overflow however long the string is.
        // "1000" is accepted, while "1001", "-5" and "25ms" give the default.
        if (ms > 1000) return kDefaultEscDelayMs;
    }
    return ms;
}

Decoded decodekey(std::string_view bytes, bool more_may_follow) {
    if (bytes.empty()) return incomplete();
    unsigned char c = static_cast<unsigned char>(bytes[0]);
    // These three control codes must be caught before the general case below, which would return
    // them as characters.
    if (c == kFunctionKeyPrefix) return decodeprefixed(bytes.substr(1), more_may_follow);
    if (c == kRedrawKey) return {Status::Redraw, {}, 1};
    if (c == kSuspendKey) return {Status::Suspend, {}, 1};
    if (c == keys::kEsc) {
        if (bytes.size() == 1) return more_may_follow ? incomplete() : keyof(charkey(keys::kEsc), 1);
        unsigned char next = static_cast<unsigned char>(bytes[1]);
        if (next == '[') return decodecsi(bytes, more_may_follow);
        if (next == 'O') return decodess3(bytes, more_may_follow);
        return decodealt(next);
    }
    if (c == 0x7F) return keyof(charkey(keys::kBackspace), 1);  // the Backspace key of most terminals
    // A Key with code 0 counts as extended, so a NUL byte cannot be passed on as a character.
    if (c == 0) return skip(1);
    if (c < 0x80) return keyof(charkey(c), 1);
    return decodeutf8(bytes, more_may_follow);
}

std::vector<TerminalKey> terminalkeys(const std::function<const char*(const char*)>& capability) {
    std::vector<TerminalKey> found;
    for (const CapabilityKey& c : kCapabilityKeys) {
        const char* bytes = capability(c.name);
        // A bare Esc is refused because it would match the start of every escape sequence. The
        // string is copied, so the callback's pointer need not outlive this step.
        if (bytes && bytes[0] == keys::kEsc && bytes[1] != 0) found.push_back({bytes, c.key});
    }
    return found;
}

Decoded KeyDecoder::decode(std::string_view bytes, bool more_may_follow) const {
    const unsigned char first = bytes.empty() ? 0 : static_cast<unsigned char>(bytes[0]);
    // A table of any other size than 128 is ignored. With a full one, byte 0xC4 looks up entry 68
    // and is decided at once, without reaching the key strings or the UTF-8 reader.
    if (first >= 0x80 && highbytes_.size() == 128) {
        const char32_t ch = highbytes_[first - 0x80];
        const auto byte = ch ? unicodetocp437(ch) : std::nullopt;
        return byte ? keyof(charkey(*byte), 1) : skip(1);
    }
    // The longest complete match is kept, and separately whether the input is still a proper
    // beginning of some other string.
    const TerminalKey* match = nullptr;
    bool longerpossible = false;
    for (const TerminalKey& k : keys_) {
        if (bytes.starts_with(k.bytes)) {
            if (!match || k.bytes.size() > match->bytes.size()) match = &k;
        } else if (std::string_view(k.bytes).starts_with(bytes)) {
            longerpossible = true;
        }
    }
    // Waiting comes before a match already found, since a short string can begin a longer one.
    // Once the delay has passed, the match is taken, or the built-in reading if there is none.
    if (longerpossible && more_may_follow) return incomplete();
    if (match) return keyof(match->key, match->bytes.size());
    return decodekey(bytes, more_may_follow);
}

}  // namespace ttafel::platform
