#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include "platform/key_codes.h"

namespace ttafel::platform {
namespace {

std::string keyname(Key k) {
    return k.extended() ? "ext " + std::to_string(k.ext) : "char " + std::to_string(k.code);
}

struct Case {
    const char* terminal;
    std::string bytes;
    Key key;
};

TEST(KeyDecoder, DecodesTheSequencesOfEachTerminal) {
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
    };
    for (const auto& c : cases) {
        Decoded d = decodekey(c.bytes, true);
        ASSERT_EQ(d.status, Decoded::Status::Key) << c.terminal << " " << testing::PrintToString(c.bytes);
        EXPECT_EQ(keyname(d.key), keyname(c.key)) << c.terminal << " " << testing::PrintToString(c.bytes);
        EXPECT_EQ(d.consumed, c.bytes.size()) << testing::PrintToString(c.bytes);
    }
}

TEST(KeyDecoder, WaitsForTheRestOfASequenceThenTakesEscAlone) {
    for (std::string partial : {"\x1b", "\x1b[", "\x1b[6;", "\x1bO", "\x1b[[", "\xe2\x95"}) {
        EXPECT_EQ(decodekey(partial, true).status, Decoded::Status::Incomplete)
            << testing::PrintToString(partial);
    }
    Decoded lone = decodekey("\x1b", false);
    EXPECT_EQ(lone.key, charkey(27));
    Decoded cut = decodekey("\x1b[6;", false);
    EXPECT_EQ(cut.key, charkey(27));
    EXPECT_EQ(cut.consumed, 1u);
}

TEST(KeyDecoder, KeysTypedQuicklyAreTakenOneAtATime) {
    std::string input = "ab\x1b[6~\x1b\x1b[A";
    std::vector<std::string> got;
    while (!input.empty()) {
        Decoded d = decodekey(input, false);
        ASSERT_GT(d.consumed, 0u);
        if (d.status == Decoded::Status::Key) got.push_back(keyname(d.key));
        input.erase(0, d.consumed);
    }
    EXPECT_EQ(got, (std::vector<std::string>{"char 97", "char 98", "ext 81", "char 27", "ext 72"}));
}

TEST(KeyDecoder, SkipsWhatNoKeyOfTheProgramMeans) {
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
