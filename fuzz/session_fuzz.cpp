// Whole sessions over fuzzed database files: F2 loading a printer setup, F4
// typing into the header information, F3 builds for the three export bases,
// F5 reports to the printer and to a file and an F6 visit with a write-back,
// with some of the answers and keys taken from the input, and possibly one
// file operation failing. The input is a few choice bytes, then the NAME,
// MISC, INDEX, select and relative work files and the printer setup table,
// each ended by kSplit. Every session must come back to the main loop, leave
// every file but the NAME file as it was, and change the NAME file only in the
// interest-level bits of its individuals' records.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "database/record_layouts.h"
#include "fuzz_program.h"
#include "platform/key_codes.h"
#include "shell/startup.h"

namespace {

using namespace ttafel;
using platform::charkey;
using platform::extkey;
namespace name = database::layout::name;

constexpr std::string_view kSplit = "\n@@\n";
constexpr int kDatabaseFiles[] = {fnames::kNameFile,   fnames::kMiscFile, fnames::kIndexFile,
                                  fnames::kSelectFile, fnames::kRelFile,  fnames::kSetupTable};
// Polls that find no key while a build walks the INDEX or a report is written,
// so that the key after them answers the message that ends the function.
constexpr int kIdlePolls = 40000;
// The failing file operation is one of the first kFaultRange - 1, or none (0).
constexpr int kFaultRange = 1024;

// Keys of the browse screen worth pressing.
const platform::Key kBrowseKeys[] = {charkey(keys::kTab),
                                     extkey(keys::kDown),
                                     extkey(keys::kUp),
                                     extkey(keys::kPgDn),
                                     extkey(keys::kPgUp),
                                     charkey('*'),
                                     charkey('.'),
                                     charkey(':'),
                                     charkey(' '),
                                     charkey('x'),
                                     extkey(keys::kAlt0),
                                     extkey(keys::kCtrlPgDn),
                                     extkey(keys::kShiftTab),
                                     extkey(keys::altletter('S')),
                                     extkey(keys::kRight),
                                     charkey('3')};

// A key typed into the header information: an ordinary character (1-239), or
// one of the editing keys.
platform::Key headerkey(int b) {
    static const platform::Key editing[] = {
        charkey(keys::kTab),     extkey(keys::kShiftTab),   extkey(keys::kDown),
        extkey(keys::kUp),       extkey(keys::kLeft),       extkey(keys::kRight),
        extkey(keys::kHome),     extkey(keys::kEnd),        extkey(keys::kDel),
        extkey(keys::kIns),      charkey(keys::kBackspace), extkey(keys::kCtrlEnd),
        extkey(keys::kCtrlHome), charkey(keys::kEnter),     extkey(keys::kPgDn),
        extkey(keys::kPgUp)};
    return b >= 240 ? editing[b - 240] : charkey(b == 0 ? ' ' : b);
}

constexpr std::string_view kBaseOrders[] = {"ABC", "ACB", "BAC", "BCA", "CAB", "CBA"};

// The NAME file may differ from `before` only in bits 0-3 of the interest
// flags of individual records.
bool onlylevelschanged(const std::vector<std::uint8_t>& before,
                       const std::vector<std::uint8_t>& after) {
    if (before.size() != after.size()) return false;
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (before[i] == after[i]) continue;
        const bool levelbyte =
            i >= name::kRecordLength && i % name::kRecordLength == name::kIntFlags;
        if (!levelbyte || ((before[i] ^ after[i]) & ~0x0F) != 0) return false;
    }
    return true;
}

// SESSION_TRACE=1 follows a failing input: the status line at every key wait,
// then the file operations (counted only when one of them is made to fail).
void tracewaits(fuzzing::FuzzProgram& fp) {
    fp.keyboard.onwait = [&fp, next = fp.keyboard.onwait] {
        std::string status;
        for (int c = 1; c <= 78; ++c) {
            status += static_cast<char>(fp.prog.console.charat(platform::kStatusRow, c));
        }
        std::fprintf(stderr, "[%s]\n", status.c_str());
        next();
    };
}

void traceoperations(const fuzzing::FuzzProgram& fp, std::int64_t failat) {
    const auto& log = fp.faulty.log();
    for (std::size_t i = 0; i < log.size(); ++i) {
        const bool failed = static_cast<std::int64_t>(i) + 1 == failat;
        std::fprintf(stderr, "%s%zu %s\n", failed ? "FAILED " : "", i + 1, log[i].c_str());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::InputReader in(data, size);
    const char setup = static_cast<char>('0' + in.byte() % 10);
    std::array<int, 8> header{};
    for (int& b : header) b = in.byte();
    const std::string_view bases = kBaseOrders[in.byte() % 6];
    const char buildlevel = static_cast<char>('0' + in.byte() % 4);
    const char sequence = in.byte() % 2 ? '2' : '1';
    std::array<int, 6> browse{};
    for (int& b : browse) b = in.byte();
    const char answer = in.byte() % 4 == 0 ? 'N' : 'Y';
    const int low = in.byte();
    const std::int64_t failat = (low | in.byte() << 8) % kFaultRange;

    fuzzing::FuzzProgram fp(failat);
    std::string_view rest = in.rest();
    for (int f : kDatabaseFiles) {
        const std::size_t end = rest.find(kSplit);
        fp.putfile(f, rest.substr(0, end));
        rest =
            end == std::string_view::npos ? std::string_view() : rest.substr(end + kSplit.size());
    }
    const auto namebefore = fp.file(fnames::kNameFile);
    std::vector<std::vector<std::uint8_t>> othersbefore;
    for (int f : kDatabaseFiles) othersbefore.push_back(fp.file(f));

    auto& k = fp.keyboard;
    k.type(extkey(keys::kF2));
    k.type(charkey(keys::kTab));
    k.typetext(std::string(1, setup));
    k.type(extkey(keys::kF1));
    k.type(extkey(keys::kF4));
    for (int b : header) k.type(headerkey(b));
    k.type(extkey(keys::kF1));
    for (char base : bases) {
        k.type(extkey(keys::kF3));
        k.typetext(std::string(1, base));
        k.type(charkey(keys::kEnter));
        k.typetext(std::string(1, buildlevel));
        k.type(charkey(keys::kEnter));
        k.idle(kIdlePolls);
        k.typetext("x");
    }
    for (const char* destination : {"2", "3"}) {
        k.type(extkey(keys::kF5));
        k.typetext(std::string(1, sequence) + "0");
        k.type(charkey(keys::kEnter));
        k.typetext(destination);
        k.idle(kIdlePolls);
        k.typetext("x");
    }
    k.type(extkey(keys::kF6));
    for (int b : browse) k.type(kBrowseKeys[b % std::size(kBrowseKeys)]);
    k.type(extkey(keys::kF1));
    k.typetext(std::string(1, answer));

    const bool tracing = std::getenv("SESSION_TRACE") != nullptr;
    if (tracing) tracewaits(fp);
    // The main loop ends the run once every key is used, and only there.
    if (shell::runprogram(fp.prog) != 1 || !k.closed()) std::abort();
    if (tracing) traceoperations(fp, failat);
    if (!onlylevelschanged(namebefore, fp.file(fnames::kNameFile))) std::abort();
    for (std::size_t i = 1; i < std::size(kDatabaseFiles); ++i) {
        if (fp.file(kDatabaseFiles[i]) != othersbefore[i]) std::abort();
    }
    return 0;
}
