#pragma once
// Fixture databases for tests: a model written by the database tool's writer into
// a test program's directory, under the default block's file names.
#include <string>
#include <string_view>

#include "gedcom/database_model.h"
#include "gedcom/database_writer.h"
#include "test_program.h"

namespace ttafel::testing {

// Five individuals of three surnames; individual 5 (SMITH, born WARD) is married to 1.
gedcom::DatabaseModel smallmodel();

// The demo database, from its description in demo/.
gedcom::DatabaseModel demomodel();

// Writes every file the model has.
void writemodel(TestProgram& t, const gedcom::DatabaseModel& model);

gedcom::Bytes readbytes(const TestProgram& t, std::string_view name);
void writebytes(const TestProgram& t, std::string_view name, const gedcom::Bytes& bytes);

// The status line as a message at `column` leaves it.
std::string statusof(int column, std::string_view text);

}  // namespace ttafel::testing
