#include "settings/printer_setup.h"

#include <array>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "database/record_layouts.h"
#include "forms/field_editor.h"
#include "forms/form_reader.h"
#include "forms/prompts.h"
#include "forms/status_line.h"
#include "platform/key_codes.h"
#include "platform/text.h"
#include "settings/settings_areas.h"
#include "shell/program.h"

namespace ttafel::settings {

namespace {

namespace setup = database::layout::setup;

constexpr forms::Message kChangePrinter{20, "Change PRINTER Parameters, then Press F1"};

// The window over the printer parameter fields, starting on pdest.
constexpr forms::EditArea kPrinterArea{6, 8, 53, 73, 6, 54};

constexpr std::string_view kSetupTag = "PRINT";
constexpr int kNotInitialisedColumn = 18;
constexpr std::string_view kNotInitialisedStart = "Table for SETUP";
constexpr std::string_view kNotInitialisedEnd = " has not been initialized...";
constexpr int kDiskPromptColumn = 13;
constexpr std::string_view kDiskPromptStart = "Place diskette with ";
constexpr std::string_view kDiskPromptEnd = " in default drive...";
using SetupRecord = std::array<std::uint8_t, setup::kRecordLength>;

// Asks for the diskette that holds the setup table, in the colours in force.
// True when the user wants the failed step tried again, false on Esc.
bool diskprompt(Program& prog, std::unique_ptr<platform::RecordFile>& table) {
    if (table) table->close();
    table.reset();
    closeallfiles(prog);
    const std::string& name = prog.block.fname[fnames::kSetupTable];
    forms::statusmessage(prog, kDiskPromptColumn,
                         std::string(kDiskPromptStart) + name + std::string(kDiskPromptEnd));
    const int key = forms::waitkey(prog);
    forms::clearstatus(prog);
    return key != keys::kEsc;
}

// Reads the record of setup psetup, going through the disk prompt for every
// step that fails. False when the user gave up.
bool readsetuprecord(Program& prog, SetupRecord& record) {
    const std::string& name = prog.block.fname[fnames::kSetupTable];
    auto& files = prog.io.files;
    std::unique_ptr<platform::RecordFile> table;
    bool found = false;
    for (;;) {
        if (!found) {
            found = files.exists(name);
            if (!found) {
                if (!diskprompt(prog, table)) return false;
                continue;
            }
        }
        if (!table) {
            table = files.openrecords(name, setup::kRecordLength, platform::Access::ReadOnly);
            if (!table) {
                if (!diskprompt(prog, table)) return false;
                continue;
            }
        }
        // A record beyond the end of the table reads as zeros: not initialised.
        if (table->read(prog.printer.psetup + 2, record) < 0) {
            // The prompt closes the table, so trying the read again opens it anew.
            if (!diskprompt(prog, table)) return false;
            continue;
        }
        table->close();
        return true;
    }
}

std::string slotbytes(const SetupRecord& record, setup::Slot slot) {
    return std::string(reinterpret_cast<const char*>(record.data()) + slot.offset,
                       static_cast<std::size_t>(slot.length));
}

void takesetup(Program& prog, const SetupRecord& record) {
    auto& pstring = prog.block.pstring;
    std::string& packed = pstring[0];
    packed[pstring0::kSetup] = static_cast<char>(prog.printer.psetup & 255);
    packed[pstring0::kPrinterByte] = static_cast<char>(record[setup::kPrinterByte]);
    packed[pstring0::kWidth] = static_cast<char>(record[setup::kWidth]);
    packed[pstring0::kLength] = static_cast<char>(record[setup::kLength]);
    const std::size_t count = std::size(setup::kControlStrings);
    for (std::size_t i = 0; i < count; ++i) {
        std::string control = slotbytes(record, setup::kControlStrings[i]);
        // A short control string is padded with filler bytes; the last one is
        // taken whole, filler included.
        if (i + 1 < count)
            control = control.substr(0, control.find(static_cast<char>(setup::kFiller)));
        pstring[i + 1] = control;
    }
}

int packedbyte(const std::string& packed, int index) {
    return static_cast<unsigned char>(packed[static_cast<std::size_t>(index)]);
}

// Reads the next printer parameter field as a number.
double readnumber(Program& prog) {
    forms::readfield(prog);
    return forms::numberfromtext(prog.form.fieldvalue);
}

// Reads a forms width or length; a positive number other than the one shown
// before the edit is stored, as one byte.
void takeformsize(Program& prog, int shown, char& stored) {
    const double typed = readnumber(prog);
    if (typed > 0 && typed != shown) stored = static_cast<char>(forms::roundednumber(typed) & 255);
}

}  // namespace

void loadsetup(Program& prog) {
    SetupRecord record{};
    if (!readsetuprecord(prog, record)) return;
    const std::string_view tag(reinterpret_cast<const char*>(record.data()) + setup::kTag,
                               setup::kTagLength);
    if (tag != kSetupTag) {
        colorpair(prog, 1);
        forms::statusmessage(prog, kNotInitialisedColumn,
                             std::string(kNotInitialisedStart) + numberout(prog.printer.psetup) +
                                 std::string(kNotInitialisedEnd));
        forms::waitkey(prog);
        forms::clearstatus(prog);
        return;
    }
    takesetup(prog, record);
}

void changeprinter(Program& prog) {
    forms::statusmessage(prog, kChangePrinter);
    forms::editwindow(prog, kPrinterArea);
    if (prog.form.exitkey == keys::kEsc) {
        settings::showprinter(prog);
        return;
    }

    forms::positionform(prog, forms::start::printerparams);
    colorpair(prog, 1);
    forms::clearstatus(prog);
    auto& printer = prog.printer;
    std::string& packed = prog.block.pstring[0];

    forms::readfield(prog);
    std::string& dest = prog.block.fname[fnames::kPrinterDest];
    dest = fitted(prog.form.fieldvalue, dest.size());

    printer.psetup = forms::roundednumber(readnumber(prog));
    if (printer.psetup > 0 && printer.psetup != packedbyte(packed, pstring0::kSetup)) {
        loadsetup(prog);
    }
    // Read after a setup is loaded, so a width or length typed in the same edit wins
    // over the setup's own.
    takeformsize(prog, printer.fwidth, packed[pstring0::kWidth]);
    takeformsize(prog, printer.flength, packed[pstring0::kLength]);
    printer.fmargin = forms::roundednumber(readnumber(prog));
    printer.foffset = forms::roundednumber(readnumber(prog));

    // A setup number that was not loaded falls back to the setup in force.
    printer.psetup = packedbyte(packed, pstring0::kSetup);
    printer.fwidth = packedbyte(packed, pstring0::kWidth);
    printer.flength = packedbyte(packed, pstring0::kLength);
    settings::showprinter(prog);
}

}  // namespace ttafel::settings
