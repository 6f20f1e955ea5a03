// The whole program started on any hand-over block: the default block with
// values from the input (any numbers, texts of any bytes and widths), over the
// small database: every function key once, a build, reports to the screen and
// the printer, a browse visit, then F9, possibly with one file operation
// failing (the first two input bytes). What the program hands back to the
// menu must read as a block again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "gedcom/database_writer.h"
#include "fuzz_program.h"
#include "platform/key_codes.h"
#include "shell/startup.h"

namespace {

using namespace ttafel;
using platform::charkey;
using platform::extkey;

// Five individuals of three surnames, two of them married.
gedcom::DatabaseModel smalldatabase() {
    gedcom::DatabaseModel m;
    const char* surnames[] = {"SMITH", "JONES", "SMITH", "BAKER", "WARD"};
    for (int i = 0; i < 5; ++i) {
        gedcom::Individual ind;
        ind.surname = surnames[i];
        ind.sex = i % 2 ? 'F' : 'M';
        ind.year = static_cast<std::int16_t>(1850 + 10 * i);
        ind.birthplace = i % 2 ? "" : "Boston";
        m.individuals.push_back(ind);
    }
    m.marriages.push_back({1, 2});
    m.individuals[0].marriage = 1;
    m.individuals[1].marriage = 1;
    m.marriedindex = true;
    return m;
}

// The failing file operation is one of the first 255, or none (0).
constexpr int kFaultRange = 255;

void typesession(platform::ScriptedKeyboard& k) {
    for (int f : {keys::kF1, keys::kF2, keys::kF4}) {
        k.type(extkey(f));
        k.type(charkey(keys::kEsc));
    }
    k.type(extkey(keys::kF3));
    k.typetext("A");
    k.type(charkey(keys::kEnter));
    k.typetext("0");
    k.type(charkey(keys::kEnter));
    k.idle(100);
    k.typetext("x");
    for (const char* destination : {"1", "2"}) {
        k.type(extkey(keys::kF5));
        k.typetext("10");
        k.type(charkey(keys::kEnter));
        k.typetext(destination);
        k.idle(100);
        k.typetext("x");
    }
    k.type(extkey(keys::kF6));
    k.type(charkey(keys::kTab));
    k.typetext("*");
    k.type(extkey(keys::kF1));
    k.typetext("Y");
    k.idle(100);  // the write-back finds no key
    k.type(extkey(keys::kF9));
}

// The default block with the values the input gives. A file name is taken
// from the input only when its choice byte says so, so that most runs still
// find the database.
HandoverBlock blockfrom(fuzzing::InputReader& in) {
    HandoverBlock b = defaultblock();
    b.tonefreq = static_cast<std::int16_t>(in.int16());
    b.tonedur = static_cast<std::int16_t>(in.int16());
    b.framechars = in.text(12);
    if (b.framechars.size() < kFrameChars) b.framechars.resize(kFrameChars, '*');
    for (auto* colours : {&b.fgcolor, &b.bgcolor}) {
        for (auto& c : *colours) c = static_cast<std::int16_t>(in.int16());
    }
    for (auto& p : b.pstring) p = in.text(16);
    if (b.pstring[0].size() < 4) b.pstring[0].resize(4, '\0');
    for (auto& name : b.fname) {
        if (in.byte() >= 224) name = in.text(30);
    }
    return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::InputReader in(data, size);
    const std::int64_t failat = in.int16() & kFaultRange;
    fuzzing::FuzzProgram fp(failat, blockfrom(in));
    static const gedcom::DatabaseModel model = smalldatabase();
    fp.putfile(fnames::kNameFile, gedcom::namefilebytes(model));
    fp.putfile(fnames::kMiscFile, gedcom::miscfilebytes(model));
    fp.putfile(fnames::kIndexFile, gedcom::indexfilebytes(model));
    typesession(fp.keyboard);

    const int status = shell::runprogram(fp.prog);
    if (status != 0 && status != 1) std::abort();
    for (const auto& start : fp.handoff.starts) {
        if (!std::holds_alternative<HandoverBlock>(parseblock(start.block))) std::abort();
    }
    return 0;
}
