#include "settings/printer_setup.h"

#include <array>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "database/database_state.h"
#include "database/record_layouts.h"
#include "forms/field_editor.h"
#include "forms/form_reader.h"
#include "forms/form_state.h"
#include "forms/prompts.h"
#include "forms/status_line.h"
#include "platform/files.h"
#include "platform/handover_block.h"
#include "platform/key_codes.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "settings/settings_areas.h"
#include "settings/settings_state.h"
#include "settings/setup.h"

namespace ttafel::settings {

namespace {

namespace setuptable = database::layout::setup;

constexpr platform::Message kChangePrinter{20, "Change PRINTER Parameters, then Press F1"};

// The window over the printer parameter fields, starting on pdest.
constexpr forms::EditArea kPrinterArea = forms::fieldarea(forms::start::printerparams);

constexpr std::string_view kSetupTag = "PRINT";
constexpr int kNotInitialisedColumn = 18;
constexpr std::string_view kNotInitialisedStart = "Table for SETUP";
constexpr std::string_view kNotInitialisedEnd = " has not been initialized...";
constexpr int kDiskPromptColumn = 13;
constexpr std::string_view kDiskPromptStart = "Place diskette with ";
constexpr std::string_view kDiskPromptEnd = " in default drive...";
using SetupRecord = std::array<std::uint8_t, setuptable::kRecordLength>;

// Asks for the diskette that holds the setup table, in the colours in force.
// True when the user wants the failed step tried again, false on Esc.
bool diskprompt(const Setup& setup, std::unique_ptr<platform::RecordFile>& table) {
    if (table) table->close();
    table.reset();
    database::closefiles(setup.db);
    const std::string& name = setup.block.fname[fnames::kSetupTable];
    forms::statusmessage(setup, kDiskPromptColumn,
                         std::string(kDiskPromptStart) + name + std::string(kDiskPromptEnd));
    const int key = forms::waitkey(setup);
    forms::clearstatus(setup);
    return key != keys::kEsc;
}

// Reads the record of setup psetup, going through the disk prompt for every
// step that fails. False when the user gave up.
bool readsetuprecord(const Setup& setup, SetupRecord& record) {
    const std::string& name = setup.block.fname[fnames::kSetupTable];
    auto& files = setup.files;
    std::unique_ptr<platform::RecordFile> table;
    bool found = false;
    for (;;) {
        if (!found) {
            found = files.exists(name);
            if (!found) {
                if (!diskprompt(setup, table)) return false;
                continue;
            }
        }
        if (!table) {
            table = files.openrecords(name, setuptable::kRecordLength, platform::Access::ReadOnly);
            if (!table) {
                if (!diskprompt(setup, table)) return false;
                continue;
            }
        }
        // A record beyond the end of the table reads as zeros: not initialised.
        if (table->read(setup.printer.psetup + 2, record) < 0) {
            // The prompt closes the table, so trying the read again opens it anew.
            if (!diskprompt(setup, table)) return false;
            continue;
        }
        table->close();
        return true;
    }
}

std::string slotbytes(const SetupRecord& record, setuptable::Slot slot) {
    return std::string(reinterpret_cast<const char*>(record.data()) + slot.offset,
                       static_cast<std::size_t>(slot.length));
}

void takesetup(const Setup& setup, const SetupRecord& record, HandoverBlock& handed) {
    auto& pstring = handed.pstring;
    std::string& packed = pstring[0];
    packed[pstring0::kSetup] = static_cast<char>(setup.printer.psetup & 255);
    packed[pstring0::kPrinterByte] = static_cast<char>(record[setuptable::kPrinterByte]);
    packed[pstring0::kWidth] = static_cast<char>(record[setuptable::kWidth]);
    packed[pstring0::kLength] = static_cast<char>(record[setuptable::kLength]);
    const std::size_t count = std::size(setuptable::kControlStrings);
    for (std::size_t i = 0; i < count; ++i) {
        std::string control = slotbytes(record, setuptable::kControlStrings[i]);
        // A short control string is padded with filler bytes; the last one is
        // taken whole, filler included.
        if (i + 1 < count)
            control = control.substr(0, control.find(static_cast<char>(setuptable::kFiller)));
        pstring[i + 1] = control;
    }
}

int packedbyte(const std::string& packed, int index) {
    return static_cast<unsigned char>(packed[static_cast<std::size_t>(index)]);
}

// Reads the next printer parameter field as a number.
double readnumber(const forms::Screen& screen) {
    forms::readfield(screen);
    return forms::numberfromtext(screen.form.fieldvalue);
}

// Reads a forms width or length; a positive number other than the one shown
// before the edit is stored, as one byte.
void takeformsize(const forms::Screen& screen, int shown, char& stored) {
    const double typed = readnumber(screen);
    if (typed > 0 && typed != shown) stored = static_cast<char>(forms::roundednumber(typed) & 255);
}

}  // namespace

void takeblockprinter(PrinterParams& printer, const HandoverBlock& block) {
    const std::string& packed = block.pstring[0];
    printer.psetup = packedbyte(packed, pstring0::kSetup);
    printer.fwidth = packedbyte(packed, pstring0::kWidth);
    printer.flength = packedbyte(packed, pstring0::kLength);
}

void loadsetup(const Setup& setup, HandoverBlock& handed) {
    SetupRecord record{};
    if (!readsetuprecord(setup, record)) return;
    const std::string_view tag(reinterpret_cast<const char*>(record.data()) + setuptable::kTag,
                               setuptable::kTagLength);
    if (tag != kSetupTag) {
        forms::colorpair(setup, 1);
        forms::statusmessage(setup, kNotInitialisedColumn,
                             std::string(kNotInitialisedStart) + numberout(setup.printer.psetup) +
                                 std::string(kNotInitialisedEnd));
        forms::waitkey(setup);
        forms::clearstatus(setup);
        return;
    }
    takesetup(setup, record, handed);
}

void changeprinter(const Setup& setup, HandoverBlock& handed) {
    forms::statusmessage(setup, kChangePrinter);
    forms::editwindow(setup, kPrinterArea);
    if (setup.form.exitkey == keys::kEsc) {
        settings::showprinter(setup);
        return;
    }

    forms::positionform(setup, forms::start::printerparams);
    forms::colorpair(setup, 1);
    forms::clearstatus(setup);
    auto& printer = setup.printer;
    std::string& packed = handed.pstring[0];

    forms::readfield(setup);
    std::string& dest = handed.fname[fnames::kPrinterDest];
    dest = fitted(setup.form.fieldvalue, dest.size());

    printer.psetup = forms::roundednumber(readnumber(setup));
    if (printer.psetup > 0 && printer.psetup != packedbyte(packed, pstring0::kSetup)) {
        loadsetup(setup, handed);
    }
    // Read after a setup is loaded, so a width or length typed in the same edit wins
    // over the setup's own.
    takeformsize(setup, printer.fwidth, packed[pstring0::kWidth]);
    takeformsize(setup, printer.flength, packed[pstring0::kLength]);
    printer.fmargin = forms::roundednumber(readnumber(setup));
    printer.foffset = forms::roundednumber(readnumber(setup));

    // A setup number that was not loaded falls back to the setup in force.
    printer.psetup = packedbyte(packed, pstring0::kSetup);
    printer.fwidth = packedbyte(packed, pstring0::kWidth);
    printer.flength = packedbyte(packed, pstring0::kLength);
    settings::showprinter(setup);
}

}  // namespace ttafel::settings
