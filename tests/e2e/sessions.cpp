/*
 * Puts a session's files in place, drives the program through its terminal pane and reads back
 * what it leaves. The hand-over block and any database are written to the pane's directory before
 * the program starts; from then on keys go in, and each wait holds until the captured pane shows
 * the expected text. SessionTest ties this together around one block and one terminal, and its
 * block is read back from disk only after the menu has appeared.
 */
#include "sessions.h"

#include <fstream>
#include <iterator>
#include <variant>

#include "platform/default_block.h"

namespace ttafel::e2e {

int terminalcolour(int blockcolour) {
    // The block counts colours in the old video order, in which red and blue
    // have each other's places.
    int c = blockcolour & 15;
    // Bits 0 and 2 trade places, while bits 1 and 3 stay: block colour 12 (binary 1100) becomes 8
    // + 1 = 9, and 1 becomes 4.
    return (c & 8) | ((c & 1) << 2) | (c & 2) | ((c & 4) >> 2);
}

PairColours shownpair(const HandoverBlock& block, int pair) {
    // The mask drops the background's bright bit, so a background is 0-7 while a foreground may
    // reach 15.
    return {terminalcolour(block.fgcolor[pair]), terminalcolour(block.bgcolor[pair] & 7)};
}

::testing::AssertionResult inpair(const PaneCapture& pane, int row, int col, const HandoverBlock& block,
                                  int pair) {
    PairColours want = shownpair(block, pair);
    const ShownCell& cell = pane.cell(row, col);
    // A blank shows only its background; terminals erase with the background alone.
    bool fgshown = cell.ch != " ";
    if ((!fgshown || cell.fg == want.fg) && cell.bg == want.bg) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "row " << row << " column " << col << " \"" << cell.ch
                                         << "\" is colour " << cell.fg << " on " << cell.bg << ", pair "
                                         << pair << " is " << want.fg << " on " << want.bg;
}

Launch ttafel(std::string term) { return Launch{{TmuxTerminal::built("ttafel")}, std::move(term), {}}; }

void writeblock(const TmuxTerminal& terminal, const HandoverBlock& block) {
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // caller starts the program.
    std::ofstream(terminal.dir() / "velmora.blk", std::ios::binary) << formatblock(block);
}

HandoverBlock readblock(const TmuxTerminal& terminal) {
    auto parsed = parseblock(readfile(terminal.dir() / "velmora.blk"));
    if (auto* block = std::get_if<HandoverBlock>(&parsed)) return *block;
    ADD_FAILURE() << "the hand-over block cannot be read: " << std::get<BlockError>(parsed).message;
    // ADD_FAILURE does not end the test, so the caller goes on with a default-constructed block.
    return {};
}

void createdatabase(const TmuxTerminal& terminal, std::string_view description) {
    // The description lies one level above the pane's directory, out of the way of the files the
    // program works with.
    std::filesystem::path file = terminal.dir().parent_path() / "database.txt";
    std::ofstream(file, std::ios::binary) << description;
    ASSERT_EQ(runprogram({TmuxTerminal::built("velmora-db"), "create", file.string(), "--dir", terminal.dir().string()},
                         terminal.dir()),
              0);
}

::testing::AssertionResult waitforstatus(TmuxTerminal& terminal, int col, std::string_view text) {
    return terminal.waituntil(
        [&](const PaneCapture& pane) { return pane.textat(25, col, static_cast<int>(text.size())) == text; },
        "\"" + std::string(text) + "\" on the status line");
}

std::string namefiledump(const TmuxTerminal& terminal) {
    std::filesystem::path dump = terminal.dir().parent_path() / "name.dump";
    // The shell receives both paths as $0 and $1, so blanks or quotes in them need no escaping.
    EXPECT_EQ(runprogram({"sh", "-c", "exec \"$0\" dump DEMO.NAM > \"$1\"", TmuxTerminal::built("velmora-db"),
                          dump.string()},
                         terminal.dir()),
              0);
    return readfile(dump);
}

::testing::AssertionResult waitformainloop(TmuxTerminal& terminal) {
    // A status line that is blank already satisfies this at once, so call it after a question or
    // message has been seen there.
    return terminal.waituntil(
        [](const PaneCapture& pane) { return pane.textat(25, 1, 78) == std::string(78, ' '); },
        "a blank status line");
}

::testing::AssertionResult waitformainscreen(TmuxTerminal& terminal) {
    return terminal.waituntil(
        [](const PaneCapture& pane) {
            return pane.textat(1, 1, 1) == "╔" && pane.textat(13, 43, 1) == "╔" &&
                   pane.textat(24, 79, 1) == "╝";
        },
        "the main screen");
}

::testing::AssertionResult waitformenu(TmuxTerminal& terminal) { return terminal.waitfor("Choice:"); }

::testing::AssertionResult waitforexit(TmuxTerminal& terminal, int status) {
    // The closing bracket keeps status 1 from matching "[exit 12]".
    return terminal.waitfor("[exit " + std::to_string(status) + "]");
}

void SessionTest::SetUp() {
    TTAFEL_REQUIRE_TMUX();
    block = defaultblock();
}

void SessionTest::startprogram(Launch launch) {
    writeblock(terminal, block);
    terminal.start(launch);
    ASSERT_TRUE(waitformainscreen(terminal));
}

void SessionTest::reply(int col, std::string_view question, std::initializer_list<std::string_view> keys) {
    ASSERT_TRUE(waitforstatus(terminal, col, question));
    terminal.keys(keys);
}

HandoverBlock SessionTest::returntomenu() {
    terminal.keys({"F9"});
    // Waiting for the menu first keeps readblock from picking up the block as startprogram wrote
    // it.
    EXPECT_TRUE(waitformenu(terminal));
    return readblock(terminal);
}

std::string repeated(std::string_view text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

std::string readfile(const std::filesystem::path& path) {
    // A file that cannot be opened yields an empty string, not a failure; binary mode keeps
    // carriage returns for exact comparisons.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace ttafel::e2e
