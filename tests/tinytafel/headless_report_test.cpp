// The surname build, the Soundex sort and the report writer without a
// terminal or a Program: a buffer console nobody shows, a keyboard that never
// has a key and a silent tone. The report comes out byte for byte as F3 and
// F5 to FILE write it with the same answers.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "database/database_fixture.h"
#include "database/database_state.h"
#include "database/export_base.h"
#include "forms/form_state.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/text.h"
#include "platform/tone.h"
#include "settings/printer_setup.h"
#include "settings/settings_state.h"
#include "surnames/surname_table.h"
#include "surnames/table_build.h"
#include "test_program.h"
#include "tinytafel/report_session.h"
#include "tinytafel/report_options.h"
#include "tinytafel/report_state.h"

namespace ttafel {
namespace {

using testing::Answers;
using testing::reportbytes;
using testing::sessionkeys;
using testing::TestProgram;

// Every value a headless caller owns, and the views it builds from them.
struct Headless {
    explicit Headless(TestProgram& over)
        : files(over.files), clock(over.clock), block(over.prog.block) {
        settings::takeblockprinter(printer, block);
        const platform::Date date = clock.today();
        today = makedate(date.year, date.month * 100 + date.day);
    }

    tinytafel::ReportJob job() {
        const forms::Screen screen{console, keyboard, tone, block, form, normalattr};
        const database::Work work{block.fname, files, clock, db, sel};
        const settings::Setup setup{screen, work, printer, header};
        return {{setup, table}, report, today, blockpath};
    }

    platform::Console console;
    platform::NullKeyboard keyboard;
    platform::NullTone tone;
    platform::FileSystem& files;
    platform::Clock& clock;
    HandoverBlock block;
    forms::FormState form;
    int normalattr = 0;
    database::DatabaseFiles db;
    database::Selection sel;
    settings::PrinterParams printer;
    settings::HeaderInfo header;
    surnames::SurnameTable table;
    tinytafel::ReportState report;
    std::string today;
    std::string blockpath = "velmora.blk";
};

TEST(HeadlessCore, WritesTheBytesOfTheFullScreenPathForTheSameAnswers) {
    const Answers cases[] = {
        {'A', {1000, 0, 1}, {2, 0, 1, tinytafel::dest::kFile}},
        {'A', {1000, 0, 2}, {1, 0, 3, tinytafel::dest::kFile}},
        {'B', {1000, 0, 1}, {2, 1, 1, tinytafel::dest::kFile}},
        {'C', {1000, 1, 1}, {2, 2, 1, tinytafel::dest::kFile}},
        {'A', {5, 0, 1}, {2, 0, 1, tinytafel::dest::kFile}, true},
    };
    for (const Answers& a : cases) {
        SCOPED_TRACE(std::string(1, a.base) + " max " + std::to_string(a.limits.maxsurnames));
        TestProgram screen;
        testing::writemodel(screen, testing::demomodel());
        for (const std::string& key : sessionkeys(a)) screen.typekeys({key});
        ASSERT_EQ(screen.run(), 1);
        ASSERT_EQ(screen.keyboard.waitsafterend(), 0);
        const std::string expected = reportbytes(screen);
        ASSERT_FALSE(expected.empty());

        TestProgram files;  // only its directory, files, clock and block are used
        testing::writemodel(files, testing::demomodel());
        Headless headless(files);
        const tinytafel::ReportJob job = headless.job();
        headless.sel.exportbase = a.base - 'A' + database::base::kFullFile;
        database::setupselection(job);
        ASSERT_TRUE(headless.db.openok) << headless.console.charat(platform::kStatusRow, 1);
        ASSERT_TRUE(surnames::buildtable(job, a.limits));
        EXPECT_EQ(headless.table.NS, screen.prog.table.NS);
        ASSERT_TRUE(tinytafel::createreport(job, a.report));
        EXPECT_EQ(reportbytes(files), expected);
        EXPECT_EQ(headless.table.seq, screen.prog.table.seq);
    }
}

}  // namespace
}  // namespace ttafel
