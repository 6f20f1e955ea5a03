// The printer setup table loader over any table, with any one file operation
// failing and the disk prompt answered with a retry or Esc. The printer setup
// must end as it was or as the setup's record gives it, never anything else.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "database/record_layouts.h"
#include "fuzz_program.h"
#include "platform/key_codes.h"
#include "settings/printer_setup.h"

namespace {

using namespace ttafel;
namespace setup = database::layout::setup;

// pstring as loading `record` for setup `number` must leave it.
std::vector<std::string> loaded(std::vector<std::string> pstring, int number,
                                const std::string& record) {
    pstring[0][pstring0::kSetup] = static_cast<char>(number);
    pstring[0][pstring0::kPrinterByte] = record[setup::kPrinterByte];
    pstring[0][pstring0::kWidth] = record[setup::kWidth];
    pstring[0][pstring0::kLength] = record[setup::kLength];
    for (int i = 0; i < 5; ++i) {
        const setup::Slot slot = setup::kControlStrings[i];
        std::string control = record.substr(static_cast<std::size_t>(slot.offset),
                                            static_cast<std::size_t>(slot.length));
        if (i < 4) control = control.substr(0, control.find(static_cast<char>(setup::kFiller)));
        pstring[static_cast<std::size_t>(i) + 1] = control;
    }
    return pstring;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::InputReader in(data, size);
    const int number = 1 + in.byte() % 9;
    const int failat = in.byte() % 8;
    const bool retry = in.byte() % 2 == 1;
    fuzzing::FuzzProgram fp(failat);
    fp.putfile(fnames::kSetupTable, in.rest());
    if (retry) fp.keyboard.type(platform::charkey('R'));
    fp.prog.printer.psetup = number;
    const auto before = fp.prog.block.pstring;

    settings::loadsetup(fp.prog, fp.prog.block);

    // The record is read unless a step before the close failed and the user gave up.
    const std::string table(in.rest());
    const auto& log = fp.faulty.log();
    const bool faultbeforeclose = fp.faulty.failed() && log[failat - 1].rfind("close", 0) != 0;
    // Setup s is record s + 2; a record past the end of the table reads as zeros.
    const std::size_t start = static_cast<std::size_t>(number + 1) * setup::kRecordLength;
    std::string record = table.substr(std::min(table.size(), start), setup::kRecordLength);
    record.resize(setup::kRecordLength, '\0');
    const bool read = !faultbeforeclose || retry;
    const bool tagged = record.compare(setup::kTag, setup::kTagLength, "PRINT") == 0;
    const auto& after = fp.prog.block.pstring;
    if (after != (read && tagged ? loaded(before, number, record) : before)) std::abort();
    if (fp.keyboard.waitsafterend() > 1) std::abort();  // a prompt that asks for ever
    return 0;
}
