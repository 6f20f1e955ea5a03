#pragma once
// The view of the database routines: the files and the clock, the open
// database and the selection built from it, and what they show and ask.
#include <cstddef>
#include <string>
#include <vector>

#include "database/display.h"
#include "database/failure.h"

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

struct Work {
    const std::vector<std::string>& fname;  // the hand-over block's file names
    platform::FileSystem& files;
    platform::Clock& clock;
    DatabaseFiles& db;
    Selection& sel;
    // The relative work file's name is taken cut or padded to this width, as
    // the full-screen program takes it; 0 takes it whole, as a command line
    // that names the file by its path does.
    std::size_t relnamewidth = 0;
    Display& display = nodisplay();
};

// Tells `failure` through the work's display and gives it back.
Result fail(const Work& work, Failure failure);

// Closes every open database and work file.
void closefiles(DatabaseFiles& db);

}  // namespace ttafel::database
