// The GEDCOM import over any bytes (after one byte of options): it either
// refuses the file or gives a database whose every value fits its record, and
// that database's files can be made.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "database/record_layouts.h"
#include "gedcom/database_writer.h"
#include "gedcom/import.h"

// Byte 0 carries the choices: bits 0 to 3 go to the import, bit 4 picks the MISC layout
// afterwards. The model's numbers are checked before any output bytes are built from them.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ttafel;
    using namespace ttafel::gedcom;
    if (size < 1) return 0;
    ImportOptions options;
    options.stoponmalformed = (data[0] & 1) != 0;
    options.marriedindex = (data[0] & 2) != 0;
    // The individual is named bare here and between @ signs below, so both spellings reach the
    // import.
    if (data[0] & 4) options.lists = {{RelativeChoice::Kind::Ancestors, "I1"}};
    if (data[0] & 8) options.select = {{RelativeChoice::Kind::Descendants, "@I1@"}};
    std::string file(reinterpret_cast<const char*>(data + 1), size - 1);

    DatabaseModel model;
    ImportResult result = importgedcom(file, options, model);
    // A refusal without an error text aborts, and so does a success with one.
    if (result.ok != result.error.empty()) std::abort();
    if (!result.ok) {
        if (!model.individuals.empty()) std::abort();
        return 0;
    }
    const int count = static_cast<int>(model.individuals.size());
    if (count > kMaxIndividuals || result.summary.individuals != count) std::abort();
    for (const Individual& ind : model.individuals) {
        // As a signed char, a byte from 0x80 up could be negative and wrongly count as below 0x20.
        for (unsigned char c : ind.surname + ind.given + ind.birthplace)
            if (c < 0x20 || c == 0x7F) std::abort();
        if (ind.surname.find("  ") != std::string::npos) std::abort();
        if (ind.birthplace.size() > static_cast<std::size_t>(database::layout::misc::kPlaceLength))
            std::abort();
        if (ind.year < 0 || ind.year > 9999) std::abort();
        if (ind.marriage < 0 || ind.marriage > static_cast<int>(model.marriages.size())) std::abort();
    }
    for (const Marriage& m : model.marriages) {
        // Individuals are numbered from 1: with a count of 3, both 0 and 4 abort.
        if (m.spouse1 < 1 || m.spouse1 > count || m.spouse2 < 1 || m.spouse2 > count) std::abort();
        if (m.spouse1 == m.spouse2) std::abort();
    }
    if (model.lists) {
        for (int n : (*model.lists)[0])
            if (n < 1 || n > count) std::abort();
    }
    if (model.selection && static_cast<int>(model.selection->size()) != count) std::abort();
    // This has to come before miscplan, which takes the layout from the model.
    if (data[0] & 16) model.misclayout = MiscLayout::Shared;
    const MiscPlan misc = miscplan(model);
    if (misc.records.size() > static_cast<std::size_t>(kMaxMiscPointer)) std::abort();
    if (model.misclayout == MiscLayout::Shared && misc.unkeptmarriages + misc.unkeptplaces != 0) std::abort();
    // No result is compared from here on; these calls fail the run only by crashing, aborting or
    // throwing.
    namefilebytes(model);
    miscfilebytes(model);
    indexfilebytes(model);
    selectfilebytes(model);
    relfilebytes(model);
    return 0;
}
