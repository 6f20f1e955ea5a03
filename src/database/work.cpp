#include "database/work.h"

#include "database/database_state.h"
#include "forms/form_state.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/handover_block.h"
#include "platform/keyboard.h"
#include "platform/tone.h"

namespace ttafel::database {

void closefiles(DatabaseFiles& db) {
    for (auto* file : {&db.namefile, &db.miscfile, &db.indexfile, &db.relfile, &db.selectfile}) {
        if (*file) (*file)->close();
        file->reset();
    }
}

}  // namespace ttafel::database
