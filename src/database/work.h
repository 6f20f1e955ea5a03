#pragma once
// The view of the database routines: the screen they report on, the files
// and the clock, the open database and the selection built from it.
#include "forms/screen.h"

namespace ttafel::platform {
class FileSystem;
class Clock;
}  // namespace ttafel::platform

namespace ttafel::database {

struct DatabaseFiles;
struct Selection;

// The database's file names are those of the screen's block.
struct Work : forms::Screen {
    platform::FileSystem& files;
    platform::Clock& clock;
    DatabaseFiles& db;
    Selection& sel;
};

// Closes every open database and work file.
void closefiles(DatabaseFiles& db);

}  // namespace ttafel::database
