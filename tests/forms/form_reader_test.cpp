/*
 * Checks how the form tables are walked and how field values are read back from the screen.
 * positionform chooses a first item and a number of items; nextfield and readfield then go on to
 * the next field, passing over plain texts, and an empty fieldname means that none is left. Values
 * come from the screen cells, so the tests print into them first. Position and results stay in the
 * form state between calls, which makes the order of the calls matter.
 */
#include "forms/form_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "forms/form_tables.h"
#include "shell/startup.h"
#include "test_program.h"

namespace ttafel {
namespace {

using testing::TestProgram;

class FormReader : public ::testing::Test {
protected:
    void SetUp() override { shell::startup(t.prog); }
    void printat(int pair, int row, int col, std::string_view text) {
        forms::colorpair(t.prog, pair);
        t.prog.console.locate(row, col);
        t.prog.console.print(text);
    }
    TestProgram t;
    // Must be declared after t, since members are initialised in order and this refers into t.
    forms::FormState& form = t.prog.form;
};

TEST_F(FormReader, NextfieldWithNothingLeftChangesNothing) {
    forms::positionform(t.prog, forms::start::printerparams);
    // With no items left, nextfield may only clear the name. The cursor at 4, 4, pair 3 and the
    // name "pdest" are set first so that a change to them would show.
    form.formleft = 0;
    forms::colorpair(t.prog, 3);
    t.prog.console.locate(4, 4);
    form.fieldname = "pdest";
    forms::nextfield(t.prog);
    EXPECT_EQ(form.fieldname, "");
    EXPECT_EQ(t.prog.console.cursorrow(), 4);
    EXPECT_EQ(t.prog.console.cursorcol(), 4);
    EXPECT_EQ(t.prog.console.attribute(),
              platform::attrof(t.prog.block.fgcolor[3], t.prog.block.bgcolor[3]));
}

TEST_F(FormReader, NextfieldStopsAtTheEndOfTheAllowedItems) {
    // Items 32-41 of the main table are texts only.
    forms::positionform(t.prog, {forms::mainitems + 31, 10});
    // One call passes over all ten texts, taking formleft from 10 to 0.
    forms::nextfield(t.prog);
    EXPECT_EQ(form.fieldname, "");
    EXPECT_EQ(form.formleft, 0);

    // The export base counts: two fields, then nothing, however far the table goes on.
    forms::positionform(t.prog, forms::start::exportcounts);
    forms::nextfield(t.prog);
    EXPECT_EQ(form.fieldname, "slctcnt");
    forms::nextfield(t.prog);
    EXPECT_EQ(form.fieldname, "filecnt");
    forms::nextfield(t.prog);
    EXPECT_EQ(form.fieldname, "");
}

TEST_F(FormReader, NextfieldPutsTheCursorOnTheFieldInItsColours) {
    forms::positionform(t.prog, forms::start::printerparams);
    forms::nextfield(t.prog);
    EXPECT_EQ(form.fieldname, "pdest");
    EXPECT_EQ(form.formleft, 10);  // "Printer DEST:" and pdest read
    EXPECT_EQ(form.fldstart, 54);
    EXPECT_EQ(form.fldlen, 5);
    EXPECT_EQ(t.prog.console.cursorrow(), 6);
    EXPECT_EQ(t.prog.console.cursorcol(), 54);
    EXPECT_FALSE(t.prog.console.cursorvisible());
    EXPECT_EQ(t.prog.console.attribute(),
              platform::attrof(t.prog.block.fgcolor[8], t.prog.block.bgcolor[8]));
}

TEST_F(FormReader, ReadfieldKeepsTrailingBlanksAndCutsToTheTemplate) {
    printat(8, 6, 19, "ABC           ");
    // 18 characters for a field of 14 cells, so the last four, "HARS", are not read.
    printat(8, 7, 19, "LONGER.THAN14CHARS");
    forms::positionform(t.prog, forms::start::mainwhole);
    forms::readfield(t.prog);
    EXPECT_EQ(form.fieldname, "NFS");
    EXPECT_EQ(form.fieldvalue, "ABC           ");
    forms::readfield(t.prog);
    EXPECT_EQ(form.fieldvalue, "LONGER.THAN14C");
}

TEST_F(FormReader, FieldtextNeverShrinks) {
    printat(8, 6, 19, "FOURTEENCHARS!");
    forms::positionform(t.prog, forms::start::mainwhole);
    forms::readfield(t.prog);
    // The check below only means something if the text is already 14 long, so the test stops here
    // otherwise.
    ASSERT_EQ(form.fieldtext, "FOURTEENCHARS!");
    printat(9, 25, 10, "1234");
    // grabfield takes its place from these three values and needs no table. The four cells read
    // replace the start of fieldtext, and ten blanks fill it up to its old length.
    form.currow = 25, form.fldstart = 10, form.fldlen = 4;
    forms::grabfield(t.prog);
    EXPECT_EQ(form.fieldtext, "1234" + std::string(10, ' '));
}

TEST_F(FormReader, BrowseTablesAreReadOnTheRowOfTheLine) {
    printat(8, 17, 45, "D");
    printat(8, 17, 56, ":");
    printat(8, 17, 61, "*");
    // The items of these tables have row 0, so the offset alone puts them on row 17.
    form.rowoffset = 17;
    forms::positionform(t.prog, forms::start::browseedit);
    std::string values;
    // The first read is in the loop's start, so the end is noticed before an empty result is
    // added.
    for (forms::readfield(t.prog); !form.fieldname.empty(); forms::readfield(t.prog)) {
        values += form.fieldvalue;
        EXPECT_EQ(form.currow, 0);  // the item's own row; the offset is added when reading
    }
    EXPECT_EQ(values, "D:*");

    // The row offset is still 17 and applies to this table as well.
    forms::positionform(t.prog, forms::start::browseline);
    forms::nextfield(t.prog);
    EXPECT_EQ(t.prog.console.cursorrow(), 17);
    EXPECT_EQ(t.prog.console.cursorcol(), 45);
}

TEST_F(FormReader, ShowformLeavesTheLastItemsValues) {
    forms::showform(t.prog, forms::start::browseheading);
    EXPECT_EQ(t.textat(14, 44, 19), "DEL  #     AIL  DIL");
    EXPECT_EQ(t.pairat(23, 44), 5);
    // Row, column and value are those of the last item drawn, and the name is empty because that
    // item is a plain text.
    EXPECT_EQ(form.currow, 23);
    EXPECT_EQ(form.curcol, 44);
    EXPECT_EQ(form.fieldname, "");
    EXPECT_EQ(form.fieldvalue, " Interest Levels: 0=  1=. 2=: 3=*  ");
}

TEST(FormTables, EveryHeaderItemLiesInsideTheHeaderBox) {
    for (const forms::FormItem& item : forms::headeritems) {
        EXPECT_GE(item.row, 14);
        EXPECT_LE(item.row, 23);
        EXPECT_GE(item.column, 45);
        // An item's last column is its first plus its length minus 1: 29 characters from column 50
        // end exactly at 78.
        EXPECT_LE(item.column + static_cast<int>(item.templ.size()) - 1, 78) << item.templ;
    }
}

}  // namespace
}  // namespace ttafel
