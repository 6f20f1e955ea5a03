/*
 * Checks which surname an individual is grouped under, with the married index on and off. One
 * fixture database is written to disk, opened and read back record by record, so the lookup
 * follows real marriage and spouse records. The results come back in individual order and are
 * compared as whole lists.
 */
#include "surnames/group_surname.h"

#include <gtest/gtest.h>

#include "database/open_files.h"
#include "database/records.h"
#include "name_fixture.h"
#include "platform/text.h"

namespace ttafel::surnames {
namespace {

using testing::NameFixture;
using testing::TestProgram;

NameFixture marriedwomen(bool marriedindex) {
    NameFixture f;
    f.marriedindex = marriedindex;
    f.people = {
        {"JONES", 0, 0, 'F', 1},    // 1: married to 2
        {"SMITH", 0, 0, 'M', 1},    // 2
        {"JONES", 0, 128, 'F', 1},  // 3: keeps her own surname
        {"JONES", 0, 0, 'F', 0},    // 4: no marriage record
        {"JONES", 0, 0, 'F', 2},    // 5: no spouse
        {"JONES", 0, 0, 'F', 3},    // 6: her number in spouse2
        {"BAKER", 0, 0, 'M', 3},    // 7
        {"JONES", 0, 0, 'F', 9},    // 8: marriage pointer past the MISC file
        {"JONES", 0, 0, 'F', 4},    // 9: spouse past the NAME file
        {"JONES", 0, 0, 'F', -1},   // 10: negative marriage pointer
    };
    // Pointers count from 1: individual 6 has pointer 3, hence {7, 6}, where the spouse is the
    // first number, so she groups under BAKER.
    f.marriages = {{1, 2}, {5, 0}, {7, 6}, {9, 99}};
    return f;
}

std::vector<std::string> groupsurnames(const NameFixture& f) {
    TestProgram tp;
    f.write(tp);
    database::opennamefile(tp.prog);
    database::openmiscfile(tp.prog);
    database::openindexfile(tp.prog);
    // EXPECT, because ASSERT needs a function returning void.
    EXPECT_TRUE(tp.prog.db.openok);
    std::vector<std::string> out;
    for (int n = 1; n <= static_cast<int>(f.people.size()); ++n) {
        const auto rec = database::readindividual(tp.prog.db, n);
        // An unreadable record still adds an element, keeping element n - 1 for individual n.
        out.push_back(rec ? groupsurname(tp.prog.db, n, *rec) : "(unreadable)");
    }
    return out;
}

TEST(GroupSurname, MarriedWomenTakeTheirSpousesSurname) {
    const std::string jones = fitted("JONES", 20), smith = fitted("SMITH", 20),
                      baker = fitted("BAKER", 20);
    EXPECT_EQ(groupsurnames(marriedwomen(true)),
              (std::vector<std::string>{smith, smith, jones, jones, jones, baker, baker, jones,
                                        jones, jones}));
    // With the flag off, individuals 1 and 6 fall back to JONES; the others match the first list.
    EXPECT_EQ(groupsurnames(marriedwomen(false)),
              (std::vector<std::string>{jones, smith, jones, jones, jones, jones, baker, jones,
                                        jones, jones}));
}

}  // namespace
}  // namespace ttafel::surnames
