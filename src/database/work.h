#pragma once
// The view of the database routines: the screen they report on, the files
// and the clock, the open database and the selection built from it.
#include <cstddef>

#include "forms/screen.h"

namespace ttafel::platform {
class FileSystem;
class Clock;
}  // namespace ttafel::platform

namespace ttafel::database {

struct DatabaseFiles;
struct Selection;

// The width of the relative work file's name on the main screen, where the
// full-screen program takes the name from.
inline constexpr std::size_t kRelFieldWidth = 14;

// The database's file names are those of the screen's block.
struct Work : forms::Screen {
    platform::FileSystem& files;
    platform::Clock& clock;
    DatabaseFiles& db;
    Selection& sel;
    // The relative work file's name is taken cut or padded to this width, as
    // the full-screen program takes it; 0 takes it whole, as a command line
    // that names the file by its path does.
    std::size_t relnamewidth = 0;
};

// Closes every open database and work file.
void closefiles(DatabaseFiles& db);

}  // namespace ttafel::database
