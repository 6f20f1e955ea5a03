/*
 * Builds the sample database, header and surname table, and holds the exact report text that the
 * writer must produce from them. The two functions belong together: a change to a name, year, flag
 * or count in the first needs the matching change in the second.
 */
#include "tinytafel/report_fixture.h"

#include <gtest/gtest.h>

#include "database/database_fixture.h"
#include "platform/text.h"
#include "surnames/browse_fixture.h"
#include "surnames/soundex.h"

namespace ttafel::testing {

void setupexample(TestProgram& t) {
    gedcom::DatabaseModel m;
    auto add = [&](std::string surname, int year, std::string place) {
        gedcom::Individual ind;
        ind.surname = std::move(surname);
        ind.year = static_cast<std::int16_t>(year);
        ind.birthplace = std::move(place);
        m.individuals.push_back(ind);
    };
    // The order of these calls fixes the record numbers that the table below refers to: JONES gets
    // 1 and 2, SMITH 3 and 4. The filler records that follow only bring the file up to the 1234 of
    // the F line.
    add("JONES", 0, "");
    add("JONES", 0, "");
    add("SMITH", 1750, "Boston, MA");
    add("SMITH", 1920, "Chicago, IL");
    while (m.individuals.size() < 1234) add("OTHER", 1800, "");
    m.files.name = "MYTREE.NAM";
    writemodel(t, m);

    // Padding to 14 characters shows in the report as four blanks before the closing bracket.
    t.prog.block.fname[fnames::kNameFile] = fitted("MYTREE.NAM", 14);
    auto& h = t.prog.header;
    h.NAME = fitted("Pat Example", 29);
    h.ADDR1 = fitted("12 Elm Street", 26);
    h.ADDR2 = fitted("Springfield, IL", 26);
    h.PHONE = "(217)555-0123";
    h.REM1 = fitted("Researching Illinois lines", 26);
    // The group sizes 12 and 45 are simply stated, not counted from the two records each surname
    // has; their sum is the 57 of the Z line.
    settable(t, {{1, 2, 12, (1 << 2) | 2, surnames::soundexkey("J520")},
                 {3, 4, 45, (3 << 2) | 1, surnames::soundexkey("S530")}});
}

std::string examplereport() {
    return "N Pat Example  \r\n"
           "A 12 Elm Street\r\n"
           "A Springfield, IL\r\n"
           "T (217)555-0123\r\n"
           "R Researching Illinois lines\r\n"
           "F Velmora Lineage Suite (MYTREE.NAM    )\r\n"
           "Z 2     T=57  F=1234\r\n"
           "J520     .    :JONES\r\n"
           "S530 1750*1920.SMITH\\Boston, MA/Chicago, IL\r\n"
           "W 21 Dec 1993  \r\n";
}

}  // namespace ttafel::testing
