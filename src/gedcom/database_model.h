#pragma once
// A whole suite database held in memory: what the GEDCOM import (and the
// database tool's description file and generator) produce, and what the writer
// turns into files.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database/record_layouts.h"
#include "gedcom/writer_layout.h"

namespace ttafel::gedcom {

// A suite database numbers its individuals with 16-bit integers.
inline constexpr int kMaxIndividuals = 32767;
// MISC pointers, too, are 16-bit numbers: marriages and places share 32767
// records. So do the record numbers of a relative work file's block chains.
inline constexpr int kMaxMiscPointer = 32767;
inline constexpr int kMaxRelRecords = 32767;

// How the MISC file's records are given out.
enum class MiscLayout {
    // A record for each marriage, then one for each birth place in individual
    // order: a database the suite's other programs may edit, each record
    // belonging to one marriage or one individual. What lies past the last
    // pointer is not kept.
    Separate,
    // As few records as a database only this program reads needs, so that
    // every one fits: individuals with the same place text share its record,
    // and individuals married to the same person share a record naming that
    // person as the first spouse. One record serves as both: the place text
    // covers the second spouse's field, which is read only by an individual
    // who stands in the first.
    Shared,
};

struct Individual {
    std::string surname;        // code page 437, cut to 20 characters when written
    std::string given;          // kept in the unread span; sorts the INDEX after the surname
    char sex = 'M';             // 'F' female, anything else not
    std::int16_t year = 0;      // birth year; 0 unknown
    std::uint8_t intflags = 0;  // bits 0-1 DIL, 2-3 AIL, 7 keep own surname
    std::string birthplace;     // empty: no place record
    int marriage = 0;           // 1-based index into `marriages` of this individual's marriage; 0 none
};

struct Marriage {
    int spouse1 = 0;  // individual numbers
    int spouse2 = 0;
};

// A list of the relative work file: individual numbers in order.
using RelList = std::vector<int>;

// One setup of the printer setup table (setups 1 to 9).
struct PrinterSetup {
    int number = 1;
    std::uint8_t printer = 0;
    std::uint8_t width = 80;
    std::uint8_t length = 66;
    std::array<std::string, 5> control;  // cut to their slots; shorter ones end in byte 255
};

// The names the files are written under.
struct FileNames {
    std::string setup = "PRINTER.TBL";
    std::string name = "DEMO.NAM";
    std::string misc = "DEMO.MSC";
    std::string index = "DEMO.IDX";
    std::string select = "DEMO.SEL";
    std::string rel = "DEMO.REL";
};

struct DatabaseModel {
    std::array<std::uint8_t, 6> stamp{'V', 'E', 'L', 'D', 'B', '1'};
    std::vector<Individual> individuals;  // individual n is individuals[n - 1]
    std::vector<Marriage> marriages;
    MiscLayout misclayout = MiscLayout::Separate;
    bool marriedindex = false;            // INDEX groups married women under the spouse's name
    std::vector<int> sortkeys{database::layout::index::kSurnameField,  // INDEX sort-key field codes
                              writerlayout::kSortGiven};
    std::optional<std::vector<std::uint8_t>> selection;  // select work file bytes, one per individual
    int selectextrahdr = 0;                              // further select header records
    std::optional<std::vector<RelList>> lists;           // relative work file lists 0..lastlist
    int relblocksize = 8;                                // entries per block of a relative list
    std::vector<PrinterSetup> setups;                    // empty: no printer setup table
    FileNames files;
};

}  // namespace ttafel::gedcom
