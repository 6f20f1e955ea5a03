/*
 * Closes the database files and the report output together.
 */
#include "shell/program.h"

namespace ttafel {

void closeallfiles(Program& prog) {
    database::closefiles(prog.db);
    tinytafel::closeoutput(prog.report);
}

}  // namespace ttafel
