/*
 * Feeds raw terminal bytes to the decoder and checks the status, the key and the number of bytes
 * consumed. decodekey works from the built-in sequences alone, while a KeyDecoder can also take a
 * terminal's description or a single-byte character set. The second argument says whether more
 * bytes may still come: with true a cut sequence stays Incomplete, with false it must be settled
 * at once. A reader drops the consumed bytes and decodes again from what is left.
 */
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/key_codes.h"

namespace ttafel::platform {
namespace {

// The prefix keeps an extended key apart from a character with the same number: extkey(16) gives
// "ext 16", charkey(16) gives "char 16".
std::string keyname(Key k) {
    return k.extended() ? "ext " + std::to_string(k.ext) : "char " + std::to_string(k.code);
}

// The terminal is a label for failure messages and never reaches the decoder, so all the rows must
// decode side by side without knowing who sent them.
struct Case {
    const char* terminal;
    std::string bytes;
    Key key;
};

TEST(KeyDecoder, DecodesTheSequencesOfEachTerminal) {
    // Some literals are split because a \x escape takes every hex digit that follows: "\x1b0"
    // would be one escape too large for a char, not Esc and then 0.
    const Case cases[] = {
        {"any", "a", charkey('a')},
        {"any", "\r", charkey(13)},
        {"any", "\t", charkey(9)},
        {"any", "\x7f", charkey(8)},
        {"any", "\x08", charkey(8)},
        {"xterm", "\x1bOP", extkey(keys::kF1)},
        {"xterm", "\x1bOS", extkey(keys::kF4)},
        {"xterm", "\x1b[15~", extkey(keys::kF5)},
        {"xterm", "\x1b[17~", extkey(keys::kF6)},
        {"xterm", "\x1b[20~", extkey(keys::kF9)},
        {"xterm", "\x1b[21~", extkey(keys::kF10)},
        {"xterm", "\x1b[H", extkey(keys::kHome)},
        {"xterm", "\x1b[F", extkey(keys::kEnd)},
        {"xterm", "\x1bOH", extkey(keys::kHome)},
        {"xterm", "\x1bOF", extkey(keys::kEnd)},
        {"xterm", "\x1b[A", extkey(keys::kUp)},
        {"xterm", "\x1bOB", extkey(keys::kDown)},
        {"xterm", "\x1b[C", extkey(keys::kRight)},
        {"xterm", "\x1b[D", extkey(keys::kLeft)},
        {"xterm", "\x1b[2~", extkey(keys::kIns)},
        {"xterm", "\x1b[3~", extkey(keys::kDel)},
        {"xterm", "\x1b[5~", extkey(keys::kPgUp)},
        {"xterm", "\x1b[6~", extkey(keys::kPgDn)},
        {"xterm", "\x1b[Z", extkey(keys::kShiftTab)},
        {"xterm", "\x1b[5;5~", extkey(keys::kCtrlPgUp)},
        {"xterm", "\x1b[6;5~", extkey(keys::kCtrlPgDn)},
        {"xterm", "\x1b[1;5H", extkey(keys::kCtrlHome)},
        {"xterm", "\x1b[1;5F", extkey(keys::kCtrlEnd)},
        {"xterm", "\x1b[1;2P", extkey(84)},  // Shift+F1
        {"xterm", "\x1bq", extkey(16)},       // Alt+Q with Alt sending Escape
        {"xterm", "\x1bM", extkey(50)},       // Alt+M, shifted
        {"xterm", "\x1bz", extkey(44)},
        {"xterm", "\x1b" "0", extkey(keys::kAlt0)},
        {"xterm", "\x1b" "3", extkey(keys::kF3)},  // Alt+3: the fallback for F3
        {"tmux", "\x1b[1~", extkey(keys::kHome)},
        {"tmux", "\x1b[4~", extkey(keys::kEnd)},
        {"tmux", "\x1b[11~", extkey(keys::kF1)},
        {"tmux", "\x1b[14~", extkey(keys::kF4)},
        {"linux", "\x1b[[A", extkey(keys::kF1)},
        {"linux", "\x1b\t", extkey(keys::kShiftTab)},
        {"linux", "\x1b[[E", extkey(keys::kF5)},
        {"linux", "\x1b[1~", extkey(keys::kHome)},
        {"rxvt", "\x1b[7~", extkey(keys::kHome)},
        {"rxvt", "\x1b[8~", extkey(keys::kEnd)},
        {"rxvt", "\x1b[5^", extkey(keys::kCtrlPgUp)},
        {"rxvt", "\x1b[6^", extkey(keys::kCtrlPgDn)},
        {"rxvt", "\x1b[7^", extkey(keys::kCtrlHome)},
        {"rxvt", "\x1b[8^", extkey(keys::kCtrlEnd)},
        {"utf-8", "\xc3\xa9", charkey(130)},       // é
        {"utf-8", "\xc3\x9c", charkey(154)},       // Ü
        {"utf-8", "\xe2\x95\x94", charkey(0xC9)},  // box corner
        {"st", "\x1b[P", extkey(keys::kDel)},          // st's Del without keypad transmit
        {"st", "\x1b[4h", extkey(keys::kIns)},
        {"st", "\x1b[J", extkey(keys::kCtrlEnd)},
        {"sun", "\x1b[224z", extkey(keys::kF1)},       // xterm's Sun function keys
        {"sun", "\x1b[228z", extkey(keys::kF5)},
        {"sun", "\x1b[233z", extkey(keys::kF10)},
        {"sun", "\x1b[2z", extkey(keys::kIns)},
        {"sun", "\x1b[3z", extkey(keys::kDel)},
        {"sun", "\x1b[214z", extkey(keys::kHome)},
        {"sun", "\x1b[220;5z", extkey(keys::kCtrlEnd)},
        {"sun", "\x1b[216z", extkey(keys::kPgUp)},
        {"sun", "\x1b[222z", extkey(keys::kPgDn)},
        {"keypad", "\x1bOt", charkey('4')},             // application keypad
        {"keypad", "\x1bOp", charkey('0')},
        {"keypad", "\x1bOn", charkey('.')},
        {"keypad", "\x1bOM", charkey(keys::kEnter)},
        // The fallback for function keys: the prefix, then the digit.
        {"any", "\x06" "1", extkey(keys::kF1)},
        {"any", "\x06" "9", extkey(keys::kF9)},
        {"any", "\x06" "0", extkey(keys::kF10)},
        // The prefix before any other key: one refused key, the prefix's code.
        {"any", "\x06x", charkey(6)},
        {"any", "\x06\x1b[A", charkey(6)},
        {"any", "\x06\x06" "2", charkey(6)},
        // Signal and flow-control keys arrive in raw mode and are keys like any other.
        {"any", "\x03", charkey(3)},
        {"any", "\x13", charkey(19)},
        {"any", "\x11", charkey(17)},
    };
    for (const auto& c : cases) {
        // Passing true shows that each sequence is known to be complete by its last byte, without
        // waiting for a pause.
        Decoded d = decodekey(c.bytes, true);
        ASSERT_EQ(d.status, Decoded::Status::Key) << c.terminal << " " << testing::PrintToString(c.bytes);
        EXPECT_EQ(keyname(d.key), keyname(c.key)) << c.terminal << " " << testing::PrintToString(c.bytes);
        // A byte left behind would be read as another key: "\x1b[15~" taken one byte short would
        // type a tilde. For a refused prefix the count covers the refused key too, so "\x06\x1b[A"
        // uses up all four bytes and the cursor does not move.
        EXPECT_EQ(d.consumed, c.bytes.size()) << testing::PrintToString(c.bytes);
    }
}

TEST(KeyDecoder, ThePrefixWaitsForTheNextKeyAtAnySpeed) {
    // Unlike a lone Esc, which becomes key 27 when no more bytes come, the prefix stays pending
    // for both values. A repeated prefix keeps waiting as well, and the key after it settles them
    // all together.
    for (bool more : {true, false}) {
        EXPECT_EQ(decodekey("\x06", more).status, Decoded::Status::AwaitingKey);
        EXPECT_EQ(decodekey("\x06\x06", more).status, Decoded::Status::AwaitingKey);
    }
    // Once the key after the prefix has begun, the answer changes from AwaitingKey to Incomplete,
    // as for any cut sequence.
    EXPECT_EQ(decodekey("\x06\x1b[", true).status, Decoded::Status::Incomplete);
    Decoded esc = decodekey("\x06\x1b", false);  // Ctrl+F, Esc: refused together
    EXPECT_EQ(esc.key, charkey(6));
    EXPECT_EQ(esc.consumed, 2u);
}

TEST(KeyDecoder, RedrawAndSuspendAreTheBackendsOwn) {
    // Ctrl+L and Ctrl+Z come back as a status of their own, not as a Key, whereas Ctrl+C, Ctrl+S
    // and Ctrl+Q are keys in the table above.
    EXPECT_EQ(decodekey("\x0c", true).status, Decoded::Status::Redraw);
    EXPECT_EQ(decodekey("\x1a", true).status, Decoded::Status::Suspend);
    EXPECT_EQ(decodekey("\x1a", true).consumed, 1u);
}

TEST(KeyDecoder, TheEscDelayIsANumberOfMillisecondsOrTheDefault) {
    // The whole text must be a number from 0 to 1000. "10ms" is not read as 10, 1001 is just out
    // of range, and a value too large for an int also gives 25 instead of wrapping round.
    const std::pair<const char*, int> cases[] = {
        {nullptr, 25}, {"", 25}, {"abc", 25}, {"10ms", 25}, {"-5", 25}, {"1001", 25},
        {"99999999999", 25}, {"0", 0}, {"10", 10}, {"1000", 1000},
    };
    // Streaming a null char pointer is undefined, so the unset case prints a word instead.
    for (const auto& [value, ms] : cases) EXPECT_EQ(escdelayms(value), ms) << (value ? value : "unset");
}

// The terminal's own description, as terminfo gives it for a few capabilities.
std::vector<TerminalKey> describedkeys(std::map<std::string, std::string> capabilities) {
    // The pointers handed out lead into capabilities, which dies when describedkeys returns, so
    // the resulting keys must not depend on them. A capability the terminal lacks is null, not an
    // empty string.
    return terminalkeys([&](const char* name) -> const char* {
        auto it = capabilities.find(name);
        return it == capabilities.end() ? nullptr : it->second.c_str();
    });
}

TEST(KeyDecoder, TheTerminalsDescriptionComesFirst) {
    // A VT100's F5-F10 are keys of its keypad.
    KeyDecoder vt100(describedkeys({{"kf5", "\x1bOt"}, {"kf6", "\x1bOu"}, {"kf7", "\x1bOv"},
                                    {"kf8", "\x1bOl"}, {"kf9", "\x1bOw"}, {"kf10", "\x1bOx"}}));
    // ESC O t is the keypad's 4 in the built-in table, but F5 here, because the described
    // sequences are matched first.
    const std::pair<std::string, int> vt100keys[] = {{"\x1bOt", keys::kF5}, {"\x1bOu", keys::kF6},
                                                    {"\x1bOv", keys::kF7}, {"\x1bOl", keys::kF8},
                                                    {"\x1bOw", keys::kF9}, {"\x1bOx", keys::kF10}};
    for (const auto& [bytes, ext] : vt100keys) {
        Decoded d = vt100.decode(bytes, true);
        EXPECT_EQ(d.key, extkey(ext)) << testing::PrintToString(bytes);
        EXPECT_EQ(d.consumed, 3u);
    }
    EXPECT_EQ(vt100.decode("\x1bO", true).status, Decoded::Status::Incomplete);
    EXPECT_EQ(vt100.decode("\x1b[A", true).key, extkey(keys::kUp)) << "the built-in table below it";
    // A terminal whose F1 is ESC [ P.
    KeyDecoder f1(describedkeys({{"kf1", "\x1b[P"}}));
    // Without the description the same bytes mean Del, as the st row above has it.
    EXPECT_EQ(f1.decode("\x1b[P", true).key, extkey(keys::kF1));
    // Single control bytes keep their meaning whatever the description says.
    KeyDecoder backspace(describedkeys({{"kcub1", "\x08"}}));
    EXPECT_EQ(backspace.decode("\x08", true).key, charkey(keys::kBackspace));
}

TEST(KeyDecoder, ASingleByteCharacterSetSendsLettersAsOneByte) {
    // Entry i stands for byte 0x80 + i, and in Latin-1 the code point equals the byte. So 0xe9
    // looks up entry 0x69, finds U+00E9 and gives 0x82, the same key as the two UTF-8 bytes c3 a9
    // in the first table.
    std::vector<char32_t> latin1(128);
    for (int i = 0; i < 128; ++i) latin1[i] = static_cast<char32_t>(0x80 + i);
    KeyDecoder decoder({}, latin1);
    EXPECT_EQ(decoder.decode("\xe9", true).key, charkey(0x82));  // é
    EXPECT_EQ(decoder.decode("\xd6", true).key, charkey(0x99));  // Ö
    Decoded none = decoder.decode("\xbe", true);                  // ¾: not in the code page
    // The byte is still consumed, or the reader would meet it again on every call.
    EXPECT_EQ(none.status, Decoded::Status::Skip);
    EXPECT_EQ(none.consumed, 1u);
    // In UTF-8 0xe9 opens a sequence of three bytes, so it has to wait.
    EXPECT_EQ(KeyDecoder().decode("\xe9", true).status, Decoded::Status::Incomplete) << "UTF-8 otherwise";
}

// One key script as four emulators send it, keypad transmit on, each with its
// own description: every key arrives as the same code.
TEST(KeyDecoder, FourEmulatorsGiveTheSameKeys) {
    constexpr int kEmulators = 4;
    // The position in this array also selects the description and the sent bytes, so the three
    // lists must keep the same order.
    const char* const names[kEmulators] = {"xterm", "urxvt", "st", "alacritty"};
    const std::map<std::string, std::string> descriptions[kEmulators] = {
        {{"kf1", "\x1bOP"}, {"khome", "\x1bOH"}, {"kend", "\x1bOF"}, {"kdch1", "\x1b[3~"}},
        {{"kf1", "\x1b[11~"}, {"khome", "\x1b[7~"}, {"kend", "\x1b[8~"}, {"kdch1", "\x1b[3~"}},
        {{"kf1", "\x1bOP"}, {"khome", "\x1b[1~"}, {"kend", "\x1b[4~"}, {"kdch1", "\x1b[3~"}},
        {{"kf1", "\x1bOP"}, {"khome", "\x1bOH"}, {"kend", "\x1bOF"}, {"kdch1", "\x1b[3~"}},
    };
    struct ScriptKey {
        Key key;
        std::string sent[kEmulators];  // by xterm, urxvt, st, alacritty
    };
    // The descriptions cover four capabilities, so the other rows rest on the built-in table:
    // urxvt's F2, "\x1b[12~", is described nowhere here.
    const ScriptKey script[] = {
        {extkey(keys::kF1), {"\x1bOP", "\x1b[11~", "\x1bOP", "\x1bOP"}},
        {extkey(keys::kF2), {"\x1bOQ", "\x1b[12~", "\x1bOQ", "\x1bOQ"}},
        {extkey(keys::kF3), {"\x1bOR", "\x1b[13~", "\x1bOR", "\x1bOR"}},
        {extkey(keys::kF4), {"\x1bOS", "\x1b[14~", "\x1bOS", "\x1bOS"}},
        {extkey(keys::kF5), {"\x1b[15~", "\x1b[15~", "\x1b[15~", "\x1b[15~"}},
        {extkey(keys::kF6), {"\x1b[17~", "\x1b[17~", "\x1b[17~", "\x1b[17~"}},
        {extkey(keys::kF9), {"\x1b[20~", "\x1b[20~", "\x1b[20~", "\x1b[20~"}},
        {extkey(keys::kF10), {"\x1b[21~", "\x1b[21~", "\x1b[21~", "\x1b[21~"}},
        {extkey(keys::kUp), {"\x1bOA", "\x1bOA", "\x1bOA", "\x1bOA"}},
        {extkey(keys::kLeft), {"\x1bOD", "\x1bOD", "\x1bOD", "\x1bOD"}},
        {extkey(keys::kHome), {"\x1bOH", "\x1b[7~", "\x1b[1~", "\x1bOH"}},
        {extkey(keys::kEnd), {"\x1bOF", "\x1b[8~", "\x1b[4~", "\x1bOF"}},
        {extkey(keys::kPgDn), {"\x1b[6~", "\x1b[6~", "\x1b[6~", "\x1b[6~"}},
        {extkey(keys::kIns), {"\x1b[2~", "\x1b[2~", "\x1b[2~", "\x1b[2~"}},
        {extkey(keys::kDel), {"\x1b[3~", "\x1b[3~", "\x1b[3~", "\x1b[3~"}},
        {extkey(keys::kShiftTab), {"\x1b[Z", "\x1b[Z", "\x1b[Z", "\x1b[Z"}},
        {extkey(keys::kCtrlPgUp), {"\x1b[5;5~", "\x1b[5^", "\x1b[5;5~", "\x1b[5;5~"}},
        {extkey(keys::kCtrlPgDn), {"\x1b[6;5~", "\x1b[6^", "\x1b[6;5~", "\x1b[6;5~"}},
        {extkey(keys::kCtrlEnd), {"\x1b[1;5F", "\x1b[8^", "\x1b[1;5F", "\x1b[1;5F"}},
        {extkey(keys::altletter('A')), {"\x1b" "a", "\x1b" "a", "\x1b" "a", "\x1b" "a"}},
        {extkey(keys::kAlt0), {"\x1b" "0", "\x1b" "0", "\x1b" "0", "\x1b" "0"}},
        {charkey(keys::kBackspace), {"\x7f", "\x7f", "\x7f", "\x7f"}},
        {charkey('x'), {"x", "x", "x", "x"}},
    };
    for (int e = 0; e < kEmulators; ++e) {
        // Each emulator gets a fresh decoder, so that no key passes by another's description.
        KeyDecoder decoder(describedkeys(descriptions[e]));
        for (const ScriptKey& k : script) {
            Decoded d = decoder.decode(k.sent[e], true);
            EXPECT_EQ(keyname(d.key), keyname(k.key)) << names[e] << " " << testing::PrintToString(k.sent[e]);
            EXPECT_EQ(d.consumed, k.sent[e].size()) << names[e] << " " << testing::PrintToString(k.sent[e]);
        }
    }
}

TEST(KeyDecoder, WaitsForTheRestOfASequenceThenTakesEscAlone) {
    // The partial inputs end at each kind of stop: after Esc, inside a sequence with or without
    // parameters, and two bytes into a three-byte character.
    for (std::string partial : {"\x1b", "\x1b[", "\x1b[6;", "\x1bO", "\x1b[[", "\xe2\x95"}) {
        EXPECT_EQ(decodekey(partial, true).status, Decoded::Status::Incomplete)
            << testing::PrintToString(partial);
    }
    Decoded lone = decodekey("\x1b", false);
    EXPECT_EQ(lone.key, charkey(27));
    // When nothing more comes, Esc is taken alone and the bytes "[6;" stay in the input to be
    // decoded next.
    Decoded cut = decodekey("\x1b[6;", false);
    EXPECT_EQ(cut.key, charkey(27));
    EXPECT_EQ(cut.consumed, 1u);
}

TEST(KeyDecoder, KeysTypedQuicklyAreTakenOneAtATime) {
    // The second Esc cannot join the first as an Alt key, so the first stands alone as 27 and the
    // second opens the Up sequence: a, b, PgDn, Esc, Up.
    std::string input = "ab\x1b[6~\x1b\x1b[A";
    std::vector<std::string> got;
    while (!input.empty()) {
        Decoded d = decodekey(input, false);
        // An answer that consumed nothing would keep this loop running for ever.
        ASSERT_GT(d.consumed, 0u);
        if (d.status == Decoded::Status::Key) got.push_back(keyname(d.key));
        input.erase(0, d.consumed);
    }
    EXPECT_EQ(got, (std::vector<std::string>{"char 97", "char 98", "ext 81", "char 27", "ext 72"}));
}

TEST(KeyDecoder, SkipsWhatNoKeyOfTheProgramMeans) {
    // A terminal's reply, a paste marker and a character outside the code page are dropped whole,
    // so that their tails, such as "1;2c", do not arrive as typed text.
    for (std::string bytes : {"\x1b[?1;2c", "\x1b[200~", "\xe4\xb8\xad"}) {
        Decoded d = decodekey(bytes, true);
        EXPECT_EQ(d.status, Decoded::Status::Skip) << testing::PrintToString(bytes);
        EXPECT_EQ(d.consumed, bytes.size());
    }
    // Esc before a key that has no Alt form: Esc, then the key.
    Decoded d = decodekey("\x1b.", true);
    EXPECT_EQ(d.key, charkey(27));
    EXPECT_EQ(d.consumed, 1u);
}

}  // namespace
}  // namespace ttafel::platform
