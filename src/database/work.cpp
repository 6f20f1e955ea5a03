#include "database/work.h"

#include "database/database_state.h"

namespace ttafel::database {

Display& nodisplay() {
    static Display none;  // it holds no state: every caller may share it
    return none;
}

Result fail(const Work& work, Failure failure) {
    work.display.tell(failure);
    return failure;
}

void closefiles(DatabaseFiles& db) {
    for (auto* file : {&db.namefile, &db.miscfile, &db.indexfile, &db.relfile, &db.selectfile}) {
        if (*file) (*file)->close();
        file->reset();
    }
}

}  // namespace ttafel::database
