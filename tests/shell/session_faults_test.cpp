// Whole sessions with one file operation failing (every operation of a session
// in turn, and the failures that once went unreported), or with the terminal
// gone after any key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "database/database_fixture.h"
#include "database/record_layouts.h"
#include "platform/doubles/fault_injection.h"
#include "platform/default_block.h"
#include "shell/program.h"
#include "shell/startup.h"
#include "test_program.h"

namespace ttafel {
namespace {

using gedcom::Bytes;
using testing::readbytes;
using testing::TestProgram;
namespace name = database::layout::name;

// Key waits answered with Esc after the last key, beyond which a prompt is
// taken to ask for ever.
constexpr int kMaxWaitsAfterEnd = 50;

struct Hang : std::runtime_error {
    Hang() : std::runtime_error("a prompt keeps asking after the last key") {}
};

constexpr std::string_view kDatabaseFiles[] = {"DEMO.NAM", "DEMO.MSC", "DEMO.IDX",
                                               "DEMO.SEL", "DEMO.REL", "PRINTER.TBL"};

using Keys = std::vector<std::string_view>;

Keys operator+(Keys a, const Keys& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The idle polls let a build's walk and a report's lines pass without a key.
Keys build(std::string_view base) {
    return {"F3", base, "Enter", "0", "Enter", "idle:100", "x"};
}
Keys report(std::string_view destination) {
    return {"F5", "1", "0", "Enter", destination, "idle:100", "x"};
}
const Keys kLoadSetup3 = {"F2", "Tab", "3", "F1"};
// Changes both levels of the first entry and writes them back.
const Keys kBrowseAndWriteBack = {"F6", "Tab", "*", "Tab", ":", "F1", "Y"};

const Keys kWholeSession = kLoadSetup3 + build("A") + build("B") + build("C") + report("2") +
                           report("3") + kBrowseAndWriteBack;

// The small database with a selection and two relative lists, and a program
// on it whose file operation `failat` fails (0: none). The test program lends
// its keyboard, directory and other services.
struct Session {
    Session(std::int64_t failat, const Keys& keys)
        : faulty(t.files, failat),
          prog(Services{t.keyboard, t.tone, t.clock, faulty, t.handoff}, defaultblock()) {
        auto model = testing::smallmodel();
        model.selection = std::vector<std::uint8_t>{1, 0, 1, 0, 1};
        model.lists = std::vector<gedcom::RelList>{{1, 2, 3}, {4, 5}};
        gedcom::PrinterSetup setup;
        setup.number = 3;
        setup.control = {"\x1b@", "", "\r\n", "\f", ""};
        model.setups = {setup};
        testing::writemodel(t, model);
        t.files.devices().lpt1.path = t.path("LPT1.OUT");
        for (std::string_view f : kDatabaseFiles) before.push_back(readbytes(t, f));
        t.keyboard.onwait = [this] {
            shown.push_back(statusline());
            if (t.keyboard.waitsafterend() >= kMaxWaitsAfterEnd) throw Hang();
        };
        for (std::string_view key : keys) t.typekeys({key});
    }

    // The main loop's result: 1 once it found every key used.
    int run() { return shell::runprogram(prog); }

    std::string statusline() const {
        std::string s;
        for (int c = 1; c <= 78; ++c) {
            s += static_cast<char>(prog.console.charat(platform::kStatusRow, c));
        }
        return s;
    }
    // The first status line shown at a key wait that `clean` never showed; "" if none.
    std::string firstnew(const Session& clean) const {
        for (const std::string& line : shown) {
            if (std::find(clean.shown.begin(), clean.shown.end(), line) == clean.shown.end()) {
                return line;
            }
        }
        return "";
    }
    // The number of the n-th operation (from 1) described as `what`, in a clean run.
    std::int64_t operation(std::string_view what, int n) const {
        const auto& log = faulty.log();
        for (std::size_t i = 0; i < log.size(); ++i) {
            if (log[i] == what && --n == 0) return static_cast<std::int64_t>(i) + 1;
        }
        return 0;
    }

    TestProgram t;
    platform::FaultyFileSystem faulty;
    Program prog;
    std::vector<Bytes> before;       // the database files as written
    std::vector<std::string> shown;  // the status line at every key wait
};

// Whether the NAME file differs from `before` only in the interest-level bits
// (0-3 of the flags byte) of individual records.
::testing::AssertionResult onlylevelschanged(const Bytes& before, const Bytes& after) {
    if (before.size() != after.size()) return ::testing::AssertionFailure() << "size changed";
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (before[i] == after[i]) continue;
        const bool flagsbyte =
            i >= name::kRecordLength && i % name::kRecordLength == name::kIntFlags;
        if (!flagsbyte || ((before[i] ^ after[i]) & 0xF0) != 0) {
            return ::testing::AssertionFailure() << "byte " << i << " changed";
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(SessionFaults, EveryFileOperationOfAWholeSessionCanFail) {
    Session clean(0, kWholeSession);
    ASSERT_EQ(clean.run(), 1);
    ASSERT_EQ(clean.t.keyboard.waitsafterend(), 0);
    ASSERT_EQ(clean.prog.block.pstring[0][0], 3) << "the session loads printer setup 3";
    ASSERT_FALSE(readbytes(clean.t, "LPT1.OUT").empty());
    ASSERT_FALSE(readbytes(clean.t, "DEMO.TT").empty());
    ASSERT_NE(readbytes(clean.t, "DEMO.NAM"), clean.before[0]) << "the session writes levels back";
    const std::int64_t operations = clean.faulty.operations();
    ASSERT_GT(operations, 100);

    for (std::int64_t k = 1; k <= operations; ++k) {
        const std::string what = clean.faulty.log()[static_cast<std::size_t>(k - 1)];
        SCOPED_TRACE("failing operation " + std::to_string(k) + ": " + what);
        Session s(k, kWholeSession);
        int result = -1;
        EXPECT_NO_THROW(result = s.run());
        EXPECT_EQ(result, 1) << "the main loop takes the last key";
        ASSERT_TRUE(s.faulty.failed());
        ASSERT_EQ(s.faulty.log()[static_cast<std::size_t>(k - 1)], what);

        // A database file loses nothing when its close fails: its records
        // were read, or written through, before. Every other failure, a report
        // output's close included, is told, naming the file.
        const std::string file = what.substr(what.find(' ') + 1);
        const auto& log = clean.faulty.log();
        const bool output = std::find(log.begin(), log.end(), "create " + file) != log.end();
        if (what.starts_with("close ") && !output) {
            EXPECT_EQ(s.shown, clean.shown);
        } else {
            const std::string told = s.firstnew(clean);
            const bool names = told.find(file) != std::string::npos ||
                               (file == "DEMO.NAM" && told.find("NAME File") != std::string::npos);
            EXPECT_TRUE(names) << "first new message: [" << told << "]";
        }

        EXPECT_TRUE(onlylevelschanged(s.before[0], readbytes(s.t, "DEMO.NAM")));
        for (std::size_t f = 1; f < std::size(kDatabaseFiles); ++f) {
            EXPECT_EQ(readbytes(s.t, kDatabaseFiles[f]), s.before[f]) << kDatabaseFiles[f];
        }
    }
}

// The terminal gone after any key of the session: every prompt then gets Esc
// and the program must still come back to the main loop and end there.
TEST(SessionFaults, TheTerminalCanGoAwayAfterAnyKeyOfAWholeSession) {
    for (std::size_t n = 0; n < kWholeSession.size(); ++n) {
        SCOPED_TRACE("keys typed: " + std::to_string(n));
        Session s(0, Keys(kWholeSession.begin(), kWholeSession.begin() + static_cast<long>(n)));
        int result = -1;
        EXPECT_NO_THROW(result = s.run());
        EXPECT_EQ(result, 1);
        EXPECT_TRUE(onlylevelschanged(s.before[0], readbytes(s.t, "DEMO.NAM")));
    }
}

// Failures of reads after a file's open, which went by unreported: a table,
// report or browse page made from what could be read.
struct ReadFault {
    const char* name;
    Keys keys;
    const char* operation;  // the failing one, as the log describes it
    int occurrence;         // which of the operations so described
    const char* message;    // shown at the first key wait after the failure
    std::function<void(Session&)> check;
};

void PrintTo(const ReadFault& c, std::ostream* os) {
    *os << c.name;
}

class SessionReadFaults : public ::testing::TestWithParam<ReadFault> {};

TEST_P(SessionReadFaults, AreToldAndWhatWasBeingMadeIsGivenUp) {
    const ReadFault& c = GetParam();
    Session clean(0, c.keys);
    ASSERT_EQ(clean.run(), 1);
    const std::int64_t k = clean.operation(c.operation, c.occurrence);
    ASSERT_GT(k, 0) << c.operation;

    Session s(k, c.keys);
    EXPECT_EQ(s.run(), 1);
    EXPECT_EQ(s.firstnew(clean), testing::statusof(28, c.message));
    c.check(s);
}

void tableisempty(Session& s) {
    EXPECT_EQ(s.prog.table.NS, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SessionReadFaults,
    ::testing::Values(
        // The second INDEX read is the first entry's.
        ReadFault{"IndexEntryInTheBuild", build("A"), "read DEMO.IDX", 2,
                  "Error reading DEMO.IDX      ...", tableisempty},
        // The NAME header is the first read; then the first individual of the walk.
        ReadFault{"IndividualInTheBuild", build("A"), "read DEMO.NAM", 3,
                  "Error reading DEMO.NAM      ...", tableisempty},
        ReadFault{"RelativeListInTheSelection",
                  {"F3", "C", "x"},
                  "read DEMO.REL",
                  3,
                  "Error reading DEMO.REL      ...",
                  [](Session& s) { EXPECT_EQ(s.prog.sel.exportbase, 3); }},
        ReadFault{"PlaceInTheReport", build("A") + report("3"), "read DEMO.MSC", 5,
                  "Error reading DEMO.MSC      ...",
                  [](Session& s) {
                      // Given up before the line whose place was missing: no W line.
                      const Bytes file = readbytes(s.t, "DEMO.TT");
                      const std::string text(file.begin(), file.end());
                      EXPECT_EQ(text.find("\r\nW "), std::string::npos) << text;
                      EXPECT_TRUE(s.prog.report.abandoned);
                  }},
        ReadFault{"IndividualOnTheBrowsePage", build("A") + Keys{"F6", "x"}, "read DEMO.NAM", 10,
                  "Error reading DEMO.NAM      ...",
                  [](Session& s) {
                      // The visit ended before the page was offered for editing.
                      for (const std::string& line : s.shown) {
                          EXPECT_EQ(line.find("Browse Table"), std::string::npos);
                      }
                      EXPECT_EQ(s.statusline(), std::string(78, ' '));
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ttafel
