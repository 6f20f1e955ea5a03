/*
 * Supplies databases to tests and gives access to the files they become. A model comes either from
 * the demo description in the source tree or from five people set up in code; writemodel turns it
 * into database files in a TestProgram's folder, which must happen before a test reads or alters
 * their bytes there. A last helper builds the padded line that a status text is compared with.
 */
#include "database/database_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "description.h"
#include "folder_writer.h"
#include "platform/text.h"

namespace ttafel::testing {

gedcom::DatabaseModel demomodel() {
    std::ifstream in(std::string(TTAFEL_SOURCE_DIR) + "/demo/demo.txt");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    dbtool::DescriptionError error;
    auto model = dbtool::parsedescription(text, error);
    // EXPECT and not ASSERT, which cannot be used in a function that returns a value. After a
    // failure the caller gets an empty model.
    EXPECT_TRUE(model) << error.line << ": " << error.message;
    return model ? *model : gedcom::DatabaseModel{};
}

gedcom::DatabaseModel smallmodel() {
    gedcom::DatabaseModel m;
    auto add = [&](std::string surname, std::string given, char sex, int year, std::string place) {
        gedcom::Individual ind;
        ind.surname = std::move(surname);
        ind.given = std::move(given);
        ind.sex = sex;
        ind.year = static_cast<std::int16_t>(year);
        ind.birthplace = std::move(place);
        m.individuals.push_back(ind);
    };
    add("SMITH", "John", 'M', 1850, "Boston");
    add("JONES", "Mary", 'F', 1862, "");
    add("SMITH", "Anna", 'F', 0, "Salem");
    add("BAKER", "Tom", 'M', 1901, "");
    add("WARD", "Ellen", 'F', 1855, "Lynn");
    // People are numbered from 1, so this joins John and Ellen, who are elements 0 and 4 below.
    m.marriages.push_back({1, 5});
    m.individuals[0].marriage = 1;
    m.individuals[4].marriage = 1;
    m.individuals[0].intflags = 0x06;  // AIL 1, DIL 2
    return m;
}

void writemodel(TestProgram& t, const gedcom::DatabaseModel& model) {
    std::string error;
    // A failed ASSERT leaves only this function; the calling test goes on.
    ASSERT_TRUE(dbtool::writedatabase(model, t.dir.string(), error)) << error;
}

gedcom::Bytes readbytes(const TestProgram& t, std::string_view name) {
    std::ifstream in(t.path(name), std::ios::binary);
    return gedcom::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writebytes(const TestProgram& t, std::string_view name, const gedcom::Bytes& bytes) {
    std::ofstream out(t.path(name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string statusof(int column, std::string_view text) {
    // Columns count from 1, so column 5 puts 4 blanks before the text. A column of 0 would turn
    // into an enormous length.
    return fitted(std::string(static_cast<std::size_t>(column - 1), ' ') + std::string(text), 78);
}

}  // namespace ttafel::testing
