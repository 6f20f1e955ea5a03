/*
 * Checks how the NAME, MISC, INDEX, REL and SELECT files are opened, from good files to missing,
 * cut short, wrongly signed or mismatched ones. Each case builds a fresh OpenCase, which writes
 * the small database and records the status line at the first key wait, then damages or replaces
 * one file before opening it. Opens report through the shared state in prog.db, chiefly openok,
 * and through the status line. The MISC, INDEX and REL tests open the NAME file first, because
 * those files are matched against it.
 */
#include "database/open_files.h"

#include <gtest/gtest.h>

#include <functional>

#include "database/database_fixture.h"
#include "database/records.h"
#include "database/record_layouts.h"

namespace ttafel {
namespace {

using gedcom::Bytes;
using testing::readbytes;
using testing::smallmodel;
using testing::statusof;
using testing::TestProgram;
using testing::writebytes;
using testing::writemodel;
namespace layout = database::layout;

// A test program with the small database written, and the status line as it
// was at the first key wait.
struct OpenCase {
    TestProgram t;
    std::string atwait;
    // Counts every key wait, so a test can tell an open that went through silently (0) from one
    // that stopped once for a message or question (1).
    int waits = 0;
    OpenCase() {
        writemodel(t, smallmodel());
        // The handler captures this, so an OpenCase has to stay where it was built; a copy would
        // still write to the first object. Only the first wait is kept, while later ones still add
        // to the count.
        t.keyboard.onwait = [this] {
            if (waits++ == 0) atwait = t.statusline();
        };
    }
    // Rewrites a file the constructor has already written, so it has to run before the open under
    // test. The change may also alter the length, which is how the cut-short cases are made.
    void patch(std::string_view file, const std::function<void(Bytes&)>& change) {
        Bytes bytes = readbytes(t, file);
        change(bytes);
        writebytes(t, file, bytes);
    }
};

// A cleared status line reads as 78 spaces, not as an empty string.
const std::string kBlank(78, ' ');

TEST(OpenNameFile, ReadsTheHeaderOfAGoodFile) {
    OpenCase c;
    database::opennamefile(c.t.prog);
    EXPECT_TRUE(c.t.prog.db.openok);
    EXPECT_EQ(c.t.prog.db.indivcount, 5);
    EXPECT_EQ(c.waits, 0);
    EXPECT_TRUE(c.t.prog.db.namefile->writable());
}

// Writing the empty model replaces the small database's NAME file. A count of zero is valid,
// unlike the negative count among the failures below.
TEST(OpenNameFile, AHeaderWithNoIndividualsOpens) {
    OpenCase c;
    gedcom::DatabaseModel empty;
    writemodel(c.t, empty);
    database::opennamefile(c.t.prog);
    EXPECT_TRUE(c.t.prog.db.openok);
    EXPECT_EQ(c.t.prog.db.indivcount, 0);
}

struct NameFailure {
    const char* what;
    // Null stands for a missing file: the loop removes it instead of patching it.
    std::function<void(Bytes&)> change;
    std::string status;  // while waiting, and after the key
};

TEST(OpenNameFile, ReportsEveryFailureAndWaitsForAKey) {
    const std::string unable = statusof(25, "Unable to open file DEMO.NAM      ...");
    const std::string invalid = statusof(30, "Invalid NAME File...");
    // The negative count sets the top bit of the count's high byte, so 5 becomes 0x8005, or -32763
    // as a signed 16-bit number. A file too short for its header gets the same message as a
    // missing one, while a readable header with bad contents is called invalid.
    const NameFailure cases[] = {
        {"missing", nullptr, unable},
        {"empty", [](Bytes& b) { b.clear(); }, unable},
        {"header cut short", [](Bytes& b) { b.resize(60); }, unable},
        {"lower-case signature", [](Bytes& b) { b[0] = 'n'; }, invalid},
        {"negative count", [](Bytes& b) { b[layout::name::kIndivCount + 1] = 0x80; }, invalid},
    };
    for (const NameFailure& f : cases) {
        SCOPED_TRACE(f.what);
        OpenCase c;
        if (f.change) {
            c.patch("DEMO.NAM", f.change);
        } else {
            std::filesystem::remove(c.t.path("DEMO.NAM"));
        }
        database::opennamefile(c.t.prog);
        EXPECT_FALSE(c.t.prog.db.openok);
        // The count has to be 0 even where the header was read and held a negative one.
        EXPECT_EQ(c.t.prog.db.indivcount, 0);
        EXPECT_EQ(c.waits, 1);
        EXPECT_EQ(c.atwait, f.status);
        EXPECT_EQ(c.t.statusline(), f.status);
    }
}

TEST(OpenNameFile, AWriteProtectedFileOpensForReading) {
    OpenCase c;
    std::filesystem::permissions(c.t.path("DEMO.NAM"), std::filesystem::perms::owner_read);
    database::opennamefile(c.t.prog);
    EXPECT_TRUE(c.t.prog.db.openok);
    // Root may write to a file whatever its permission bits say, so the read-only result can be
    // checked only for other users.
    if (geteuid() != 0) {
        EXPECT_FALSE(c.t.prog.db.namefile->writable());
    }
}

struct MiscFailure {
    const char* what;
    std::function<void(Bytes&)> change;
    // Kept apart from the text after the key, because a wrong signature clears its message while
    // the other failures leave theirs standing.
    std::string atwait;
    std::string after;
};

TEST(OpenMiscFile, ReportsEveryFailure) {
    const std::string unable = statusof(22, "Unable to open file DEMO.MSC      ...");
    const std::string invalid = statusof(30, "Invalid MISC File...");
    const std::string unmatched = statusof(25, "Unmatched NAME & MISC Files...");
    const MiscFailure cases[] = {
        {"missing", nullptr, unable, unable},
        {"empty", [](Bytes& b) { b.clear(); }, unable, unable},
        {"wrong signature, cleared after the key", [](Bytes& b) { b[0] = 'N'; }, invalid, kBlank},
        {"stamp differs in its last byte", [](Bytes& b) { b[layout::misc::kStamp + 5] ^= 1; }, unmatched, unmatched},
    };
    for (const MiscFailure& f : cases) {
        SCOPED_TRACE(f.what);
        OpenCase c;
        if (f.change) {
            c.patch("DEMO.MSC", f.change);
        } else {
            std::filesystem::remove(c.t.path("DEMO.MSC"));
        }
        database::opennamefile(c.t.prog);
        // Stops here if the NAME file did not open, so that the false openok below can only come
        // from the MISC file.
        ASSERT_TRUE(c.t.prog.db.openok);
        database::openmiscfile(c.t.prog);
        EXPECT_FALSE(c.t.prog.db.openok);
        EXPECT_EQ(c.waits, 1);
        EXPECT_EQ(c.atwait, f.atwait);
        EXPECT_EQ(c.t.statusline(), f.after);
    }
}

// An INDEX header of `length` bytes (hdrbyte `hdrbyte`), sort-key codes `codes`,
// `entries` entries.
Bytes indexfile(int hdrbyte, std::vector<int> codes, std::vector<int> entries, int length) {
    Bytes b(static_cast<std::size_t>(length), 0);
    b[0] = 'X';
    b[1] = static_cast<std::uint8_t>(hdrbyte);
    // A default model supplies the stamp. The good cases depend on its being the one smallmodel()
    // writes to the NAME file, since a differing stamp is refused.
    gedcom::DatabaseModel m;
    std::copy(m.stamp.begin(), m.stamp.end(), b.begin() + 2);
    putint16(b.data() + layout::index::kEntryCount, static_cast<std::int16_t>(entries.size()));
    for (std::size_t k = 0; k < codes.size(); ++k) {
        // Code k, counted from 0, sits at byte 15 + 2k, so the header needs 16 + 2k bytes. A
        // header of 15 bytes with one code grows to 16 here, while its length byte still says 15.
        if (b.size() < 16 + 2 * k) b.resize(16 + 2 * k);  // a code past a short header
        b[15 + 2 * k] = static_cast<std::uint8_t>(codes[k]);
    }
    // Each entry takes two bytes, low byte first, with the high byte fixed at 0, so only
    // individuals up to 255 can be given.
    for (int e : entries) {
        b.push_back(static_cast<std::uint8_t>(e));
        b.push_back(0);
    }
    return b;
}

TEST(OpenIndexFile, ReadsTheHeaderAndTheEntries) {
    struct Case {
        const char* what;
        Bytes file;
        bool married;
        bool surnamefirst;
        int idxhdrrecs;
    };
    // The first byte after the signature holds the married-names flag in its top bit and the
    // header length in the other seven: 142 is 128 + 14. Each sort key adds two bytes beyond 14,
    // so 28 means seven keys. The expected idxhdrrecs is half the length, as 14 gives 7 and 18
    // gives 9.
    const Case cases[] = {
        {"married names, no sort keys", indexfile(142, {}, {4, 3, 2, 1, 5}, 14), true, true, 7},
        {"one key, surname", indexfile(16, {1}, {4, 3, 2, 1, 5}, 16), false, true, 8},
        {"code 0 counts as surname", indexfile(16, {0}, {4, 3, 2, 1, 5}, 16), false, true, 8},
        {"given names first", indexfile(18, {2, 1}, {4, 3, 2, 1, 5}, 18), false, false, 9},
        {"seven keys", indexfile(28, {1, 2, 3, 4, 5, 6, 7}, {4, 3, 2, 1, 5}, 28), false, true, 14},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        OpenCase c;
        writebytes(c.t, "DEMO.IDX", k.file);
        bool haskeys = (k.file[1] & 127) > 14;
        if (haskeys) c.t.prog.db.surnamefirst = !k.surnamefirst;  // so the open must set it
        database::opennamefile(c.t.prog);
        database::openindexfile(c.t.prog);
        ASSERT_TRUE(c.t.prog.db.openok);
        EXPECT_EQ(c.waits, 0);
        EXPECT_EQ(c.t.prog.db.marriedidx, k.married);
        EXPECT_EQ(c.t.prog.db.surnamefirst, k.surnamefirst);
        EXPECT_EQ(c.t.prog.db.idxhdrrecs, k.idxhdrrecs);
        EXPECT_EQ(c.t.prog.db.entrycount, 5);
        std::vector<int> entries;
        // Goes one past the five entries, so the comparison also fails if a sixth entry can be
        // read.
        for (int j = 1; j <= 6; ++j) {
            if (auto n = database::readindexentry(c.t.prog.db, j)) entries.push_back(*n);
        }
        EXPECT_EQ(entries, (std::vector<int>{4, 3, 2, 1, 5}));
    }
}

TEST(OpenIndexFile, NoSortKeysKeepsSurnameFirstAsItWas) {
    OpenCase c;
    writebytes(c.t, "DEMO.IDX", indexfile(14, {}, {1, 2, 3, 4, 5}, 14));
    // Set to false beforehand, since an index without sort keys has nothing to set it from and
    // must leave it alone.
    c.t.prog.db.surnamefirst = false;
    database::opennamefile(c.t.prog);
    database::openindexfile(c.t.prog);
    EXPECT_TRUE(c.t.prog.db.openok);
    EXPECT_FALSE(c.t.prog.db.surnamefirst);
}

TEST(OpenIndexFile, ReportsEveryFailure) {
    const std::string unable = statusof(23, "Unable to Open File DEMO.IDX      ...");
    const std::string invalid = statusof(30, "Invalid INDEX File...");
    const std::string unmatched = statusof(25, "Unmatched NAME & INDEX Files...");
    struct Case {
        const char* what;
        std::optional<Bytes> file;  // nullopt: no file
        std::string status;
    };
    // The stamp starts at byte 2, so this changes its first character and leaves the signature
    // valid.
    Bytes wrongstamp = indexfile(16, {1}, {1, 2, 3, 4, 5}, 16);
    wrongstamp[2] ^= 0x20;
    Bytes wrongsig = indexfile(16, {1}, {1, 2, 3, 4, 5}, 16);
    wrongsig[0] = 'x';
    Bytes tooshort = indexfile(14, {}, {}, 14);
    tooshort.resize(13);
    // The case with header length 24 has no entries, so its file is only 16 bytes; five entries
    // would make it 26, long enough to hold the header. Length 30 means (30 - 14) / 2 = 8 keys,
    // one more than the seven accepted above.
    const Case cases[] = {
        {"missing", std::nullopt, unable},
        {"shorter than 14 bytes", tooshort, unable},
        {"shorter than its header length", indexfile(24, {1}, {}, 16), unable},
        {"lower-case signature", wrongsig, invalid},
        {"stamp differs", wrongstamp, unmatched},
        {"header length below 14", indexfile(12, {}, {1, 2, 3, 4, 5}, 14), invalid},
        {"header length 30: eight sort keys", indexfile(30, {1}, {1, 2, 3, 4, 5}, 30), invalid},
        {"odd header length", indexfile(15, {1}, {1, 2, 3, 4, 5}, 15), invalid},
        {"field code 128 in the first key", indexfile(16, {128}, {1, 2, 3, 4, 5}, 16), invalid},
        {"field code 200 in a later key", indexfile(18, {1, 200}, {1, 2, 3, 4, 5}, 18), invalid},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        OpenCase c;
        if (k.file) {
            writebytes(c.t, "DEMO.IDX", *k.file);
        } else {
            std::filesystem::remove(c.t.path("DEMO.IDX"));
        }
        database::opennamefile(c.t.prog);
        database::openindexfile(c.t.prog);
        EXPECT_FALSE(c.t.prog.db.openok);
        EXPECT_FALSE(c.t.prog.db.marriedidx);
        EXPECT_EQ(c.waits, 1);
        EXPECT_EQ(c.atwait, k.status);
        EXPECT_EQ(c.t.statusline(), k.status);
    }
}

TEST(OpenIndexFile, ASmallIndexShorterThan28BytesIsReadNormally) {
    OpenCase c;
    gedcom::DatabaseModel m = smallmodel();
    m.individuals.resize(3);
    m.marriages.clear();
    // Cleared along with the marriages, so that no individual still refers to one that is gone.
    for (auto& ind : m.individuals) ind.marriage = 0;
    writemodel(c.t, m);
    // The file is 14 + 3 * 2 = 20 bytes. The model was cut to three individuals so that three
    // entries are complete and no question is asked.
    writebytes(c.t, "DEMO.IDX", indexfile(14, {}, {3, 1, 2}, 14));
    database::opennamefile(c.t.prog);
    database::openindexfile(c.t.prog);
    EXPECT_TRUE(c.t.prog.db.openok);
    EXPECT_EQ(database::readindexentry(c.t.prog.db, 3), 2);
    EXPECT_EQ(database::readindexentry(c.t.prog.db, 4), std::nullopt);
}

TEST(OpenIndexFile, AnIncompleteIndexAsksWhetherToGoOn) {
    const std::string question = statusof(14, "INDEX File is incomplete...Continue (Y/N)?");
    struct Case {
        const char* key;
        bool goeson;
    };
    // Only Y in either case goes on; Enter and Esc count as a no.
    const Case cases[] = {{"Y", true}, {"y", true}, {"N", false}, {"Enter", false}, {"Esc", false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.key);
        OpenCase c;
        // Three entries against the five individuals of the NAME file make the index incomplete
        // without making it invalid.
        writebytes(c.t, "DEMO.IDX", indexfile(16, {1}, {1, 2, 3}, 16));
        c.t.typekeys({k.key});
        database::opennamefile(c.t.prog);
        database::openindexfile(c.t.prog);
        EXPECT_EQ(c.t.prog.db.openok, k.goeson);
        EXPECT_EQ(c.waits, 1);
        EXPECT_EQ(c.atwait, question);
        EXPECT_EQ(c.t.statusline(), question);  // stays either way
    }
}

// The small database has 5 individuals: records 2 to 6 of 100 bytes.
TEST(OpenNameFile, AFileShorterThanItsHeaderSaysAsksWhetherToGoOn) {
    const std::string question =
        statusof(8, "NAME File is incomplete...3 of 5 Individuals...Continue (Y/N)?");
    struct Case {
        std::size_t bytes;  // the file cut to this length
        const char* key;
        bool goeson;
        std::string shown;  // at the wait; empty for none
    };
    // Whole individuals are counted as (length - 100) / 100, rounded down: 400 and 450 both give
    // 3, and 100 gives 0. The two files that are long enough have N waiting, so going on shows
    // that nothing was asked.
    const Case cases[] = {
        {600, "N", true, ""},
        {650, "N", true, ""},  // more than the header counts
        {400, "Y", true, question},
        {450, "y", true, question},  // half a fourth record holds no individual
        {400, "N", false, question},
        {400, "Esc", false, question},
        {100, "Y", true,
         statusof(8, "NAME File is incomplete...0 of 5 Individuals...Continue (Y/N)?")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.bytes) + " " + k.key);
        OpenCase c;
        c.patch("DEMO.NAM", [&](Bytes& bytes) { bytes.resize(k.bytes, ' '); });
        c.t.typekeys({k.key});
        database::opennamefile(c.t.prog);
        // Opening alone accepts a short file, since the header is intact; the question comes from
        // namefilewhole, which needs the file already open.
        ASSERT_TRUE(c.t.prog.db.openok);
        EXPECT_EQ(static_cast<bool>(database::namefilewhole(c.t.prog)), k.goeson);
        EXPECT_EQ(c.waits, k.shown.empty() ? 0 : 1);
        EXPECT_EQ(c.atwait, k.shown);
        // A "no" leaves the question; a "yes" clears it for the next, shorter one.
        EXPECT_EQ(c.t.statusline(), k.goeson ? kBlank : k.shown);
    }
}

TEST(OpenRelFile, ReadsTheListCount) {
    OpenCase c;
    gedcom::DatabaseModel m = smallmodel();
    m.lists = std::vector<gedcom::RelList>{{1, 2}};
    writemodel(c.t, m);
    database::opennamefile(c.t.prog);
    database::openrelfile(c.t.prog);
    EXPECT_TRUE(c.t.prog.db.openok);
    // With one list in the file the value is 0, so this is the number of the last list counted
    // from 0, not how many there are.
    EXPECT_EQ(c.t.prog.db.lastlist, 0);
    auto head = database::readrelrecord(c.t.prog.db, 3);
    ASSERT_TRUE(head);
    EXPECT_GT(head->int16at(layout::rel::kFirstBlock), 0);
}

TEST(OpenRelFile, ReportsEveryFailure) {
    const std::string unable = statusof(25, "Unable to open file DEMO.REL      ...");
    const std::string invalid = statusof(29, "Invalid Work File...");
    const std::string unmatched = statusof(25, "Unmatched NAME & WORK Files...");
    struct Case {
        const char* what;
        std::function<void(Bytes&)> change;
        std::string status;
    };
    // Twelve bytes keep the signature and stamp but lose record 2, which counts as unable to open,
    // not as invalid. The second byte matters as well as the first: a changed one is refused as
    // invalid.
    const Case cases[] = {
        {"missing", nullptr, unable},
        {"empty", [](Bytes& b) { b.clear(); }, unable},
        {"no record 2", [](Bytes& b) { b.resize(12); }, unable},
        {"a select work file", [](Bytes& b) { b[1] = 5; }, invalid},
        {"wrong signature", [](Bytes& b) { b[0] = 'w'; }, invalid},
        {"stamp differs", [](Bytes& b) { b[2] = '?'; }, unmatched},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        OpenCase c;
        gedcom::DatabaseModel m = smallmodel();
        // Gives the model a list, so that there is a REL file to patch or remove.
        m.lists = std::vector<gedcom::RelList>{{1, 2}};
        writemodel(c.t, m);
        if (k.change) {
            c.patch("DEMO.REL", k.change);
        } else {
            std::filesystem::remove(c.t.path("DEMO.REL"));
        }
        database::opennamefile(c.t.prog);
        database::openrelfile(c.t.prog);
        EXPECT_FALSE(c.t.prog.db.openok);
        EXPECT_EQ(c.waits, 1);
        EXPECT_EQ(c.t.statusline(), k.status);
    }
}

TEST(OpenRelFile, TheNameIsPaddedTo14Characters) {
    OpenCase c;
    // Changed in the block before the open, which takes the file name from there. NONE.REL has 8
    // characters, so 6 spaces follow it in the message.
    c.t.prog.block.fname[fnames::kRelFile] = "NONE.REL";
    database::opennamefile(c.t.prog);
    database::openrelfile(c.t.prog);
    EXPECT_EQ(c.t.statusline(), statusof(25, "Unable to open file NONE.REL      ..."));
}

TEST(OpenSelectFile, AMissingFileIsReportedClearedAndNotCreated) {
    OpenCase c;
    database::openselectfile(c.t.prog);
    EXPECT_FALSE(c.t.prog.db.openok);
    EXPECT_EQ(c.atwait, statusof(25, "Unable to open file DEMO.SEL      ..."));
    EXPECT_EQ(c.t.statusline(), kBlank);
    // Guards against an open mode that creates the file, which would turn a missing select file
    // into an empty one that opens.
    EXPECT_FALSE(std::filesystem::exists(c.t.path("DEMO.SEL")));
}

TEST(OpenSelectFile, OpensAnyExistingFile) {
    OpenCase c;
    // No bytes at all are enough here: unlike the other files, this one is opened without a check
    // of signature, stamp or length.
    writebytes(c.t, "DEMO.SEL", {});
    database::openselectfile(c.t.prog);
    EXPECT_TRUE(c.t.prog.db.openok);
}

}  // namespace
}  // namespace ttafel
